#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Tarnwick as installed, seen by a desktop: staged under /usr in a folder of the test's own and
# named by XDG_DATA_DIRS and PATH, its icon is found by name in the hicolor theme by GTK's lookup,
# and its desktop entry, launched as a desktop's application list launches it, starts the
# installed program, which shows its window and puts its icon in the tray; it quits from there.
#   desktop_entry.sh BUILD_DIR
# Runs inside scripts/with-xvfb, scripts/with-secret-service and scripts/with-avahi.
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: desktop_entry.sh BUILD_DIR" >&2; exit 2; }
build=$1
test_name=desktop_entry
tarnwick=/usr/bin/tarnwick # replaced by the staged one below
source "$(dirname "${BASH_SOURCE[0]}")/desktop.bash"

application_id=org.tarnwick.Tarnwick

step "the needed programs are there"
command -v gio >/dev/null || fail "gio is missing (libglib2.0-bin; scripts/install-deps installs it)"
/usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0")' 2>/dev/null ||
    fail "GTK's introspection data is missing (gir1.2-gtk-3.0; scripts/install-deps installs it)"
[ -f /usr/share/icons/hicolor/index.theme ] ||
    fail "the hicolor theme is missing (hicolor-icon-theme; scripts/install-deps installs it)"

step "installed into a staging folder"
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 || fail "cmake --install failed"
tarnwick=$root/usr/bin/tarnwick
export XDG_DATA_DIRS=$root/usr/share:/usr/share
export PATH=$root/usr/bin:$PATH

step "the icon is found by name in the hicolor theme"
/usr/bin/python3 - "$application_id" "$root" <<'PYTHON' || fail "GTK did not find the icon among the installed ones"
import sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk

name, root = sys.argv[1], sys.argv[2]
theme = Gtk.IconTheme.get_default()
for icon, size in ((name, 16), (name, 48), (name, 512), (name + "-symbolic", 16)):
    found = theme.lookup_icon(icon, size, 0)
    path = found.get_filename() if found else None
    if not path or not path.startswith(root):
        sys.exit(f"{icon} at {size} px: {path}")
PYTHON

step "the desktop entry starts the installed program"
start_tray
start launch.log /usr/bin/python3 "$e2e_dir/subreaper.py" env QT_QPA_PLATFORM=xcb \
    gio launch "$root/usr/share/applications/$application_id.desktop"
launcher=${started[-1]}
launched() {
    tarnwick_pid=$(cat /proc/"$launcher"/task/*/children 2>/dev/null | tr ' ' '\n' | grep . | head -n 1)
    [ -n "$tarnwick_pid" ] && [ "$(readlink "/proc/$tarnwick_pid/exe")" = "$tarnwick" ]
}
eventually 20 launched || fail "the desktop entry did not start $tarnwick: $(cat "$work/launch.log")"

step "the window comes up and the icon is in the tray"
eventually 20 window_shown || fail "no window titled “Tarnwick” appeared"
tray_icon() {
    tarnwick_running
    tray item >/dev/null 2>&1
}
eventually 20 tray_icon || fail "no icon was registered: $(tray item 2>&1)"

step "“Quit Tarnwick” ends it"
tray click "Quit Tarnwick" || fail "could not choose “Quit Tarnwick”"
finish "$launcher" 15 || fail "tarnwick was still running 15 s after “Quit Tarnwick”"
[ "$ended_status" -eq 0 ] || fail "the launch ended with status $ended_status"

passed

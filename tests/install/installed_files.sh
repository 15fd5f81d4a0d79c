#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The install rules put exactly the expected files in place, under a staging folder (DESTDIR) with
# the prefix /usr: each icon is drawn at its folder's size, the desktop entry's icon name is one the
# hicolor theme holds, and AppStream finds the metainfo and the desktop entry it launches.
#   installed_files.sh BUILD_DIR EXPECTED_LIST
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: installed_files.sh BUILD_DIR EXPECTED_LIST" >&2; exit 2; }
build=$1
expected=$2

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for program in appstreamcli file; do
    command -v "$program" >/dev/null || fail "$program is missing (scripts/install-deps installs it)"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
staging=$work/root

DESTDIR=$staging cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
    fail "cmake --install failed:"$'\n'"$(cat "$work/install.log")"

installed=$(cd "$staging" && find . ! -type d | sed 's|^\./|/|' | sort)
differences=$(diff <(sort "$expected") <(echo "$installed")) ||
    fail "the installed files differ from $expected (< expected, > installed):"$'\n'"$differences"

while read -r icon; do
    size=$(basename "$(dirname "$(dirname "$icon")")")
    described=$(file -b "$staging$icon")
    [[ $described == "PNG image data, ${size/x/ x }, "* ]] || fail "$icon is not a $size PNG: $described"
done < <(grep '/icons/hicolor/[0-9]*x[0-9]*/apps/.*\.png$' <<<"$installed")

[ -x "$staging/usr/bin/tarnwick" ] && [ -x "$staging/usr/bin/tarnwick-connect" ] || fail "a program is not executable"

applications=$staging/usr/share/applications
icon=$(sed -n 's/^Icon=//p' "$applications"/*.desktop)
for file in scalable/apps/"$icon".svg 48x48/apps/"$icon".png symbolic/apps/"$icon"-symbolic.svg; do
    [ -f "$staging/usr/share/icons/hicolor/$file" ] || fail "the desktop entry's icon “$icon” has no hicolor/$file"
done

report=$(appstreamcli validate-tree --no-net "$staging/usr" 2>&1) ||
    fail "appstreamcli validate-tree found faults in the installed tree:"$'\n'"$report"

echo "PASS: the installed files are the expected ones"

#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Runs COMMAND where tarnwick may share through the desktop portal with nobody at the desk:
#   portal_grant.sh portal-gnome|portal-wlr COMMAND [ARG...]
# portal-wlr: the portal is asked once for a screen cast it is to remember, and the keyring keeps
# its restore token where tarnwick finds it, as after a first start. portal-gnome, which asks each
# time sharing starts: a tray of our own, and once tarnwick's icon is in it, “Start sharing”
# chosen there and the portal's dialog answered Share, remote interaction allowed, as a person
# would, while COMMAND runs. Runs inside scripts/with-secret-service and scripts/with-wayland of
# that stack. Exits with COMMAND's status, or 1 when the grant could not be had.
set -euo pipefail
[ $# -gt 1 ] || { echo "usage: portal_grant.sh portal-gnome|portal-wlr COMMAND [ARG...]" >&2; exit 2; }
stack=$1
shift
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
as_desktop_user=$repo/tests/platform/as_desktop_user.sh
tray=(/usr/bin/python3 "$repo/tests/e2e/status_notifier_item.py")
[ -n "${TARNWICK_TEST_WAYLAND_USER:-}" ] || { echo "portal_grant.sh: not inside scripts/with-wayland" >&2; exit 2; }

case $stack in
portal-wlr)
    token=$("$as_desktop_user" "$repo/tests/e2e/portal_screencast_token.py") ||
        { echo "portal_grant.sh: the portal handed out no restore token" >&2; exit 1; }
    printf '%s' "\"$token\"" | secret-tool store --label="Tarnwick screen sharing" \
        service org.tarnwick.Tarnwick.pairing account portal-restore-token ||
        { echo "portal_grant.sh: the keyring did not keep the restore token" >&2; exit 1; }
    exec "$@"
    ;;
portal-gnome) ;;
*) echo "portal_grant.sh: the stack is portal-gnome or portal-wlr" >&2; exit 2 ;;
esac

pids=()
# Newest first, each by its PID, only while not yet reaped.
stop_all() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
}
trap stop_all EXIT

/usr/bin/python3 "$repo/tests/e2e/status_notifier_watcher.py" >/dev/null &
pids+=($!)
tray_up() {
    dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
        string:IsStatusNotifierHostRegistered 2>/dev/null | grep -q 'boolean true'
}
for ((tries = 0; tries < 100; tries++)); do
    tray_up && break
    sleep 0.1
done
tray_up || { echo "portal_grant.sh: our StatusNotifier tray did not come up" >&2; exit 1; }

# What the person does each time a tarnwick is in the tray, ready to be asked: the benchmark
# starts one for each number of cores, and this portal keeps no grant from one to the next.
grant() {
    local tries
    for ((tries = 0; tries < 300; tries++)); do
        "${tray[@]}" rows 2>/dev/null | grep -qxF "Start sharing" && break
        sleep 0.1
    done
    "$as_desktop_user" "$repo/tests/support/portal_dialog.py" share --remote-interaction &
    local answerer=$!
    "${tray[@]}" click "Start sharing" || { wait "$answerer" || true; return 1; }
    wait "$answerer"
}
# The tray's items as its watcher lists them: asking the watcher, not tarnwick, keeps the wait
# out of tarnwick's figures.
tray_items() {
    dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
        string:RegisteredStatusNotifierItems 2>/dev/null | grep -o 'string "[^"]*"' || true
}
grant_each() {
    local granted current
    grant || exit 1
    granted=$(tray_items)
    while :; do
        sleep 0.2
        # The next tarnwick registers an item of its own.
        current=$(tray_items)
        if [ -n "$current" ] && [ "$current" != "$granted" ]; then
            granted=$current
            grant || exit 1
        fi
    done
}
grant_each &
pids+=($!)
granting=${pids[-1]}

status=0
"$@" || status=$?
answered=0
if ! kill -0 "$granting" 2>/dev/null; then
    wait "$granting" || answered=$?
fi
if [ "$answered" -ne 0 ]; then
    echo "portal_grant.sh: sharing was not granted through the tray and the portal's dialog" >&2
    [ "$status" -ne 0 ] || status=1
fi
exit "$status"

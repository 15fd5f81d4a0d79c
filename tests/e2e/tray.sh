#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The tray icon and its menu, read and clicked through a StatusNotifier tray of our own, with the
# real tarnwick twice: opened by a person (the window comes up, sharing starts by itself, a phone
# connects, sharing is stopped, quitting while not sharing), then at login once the window has
# been seen (sharing from the tray alone until "Start sharing" opens the window; quitting while
# sharing).
#   tray.sh TARNWICK TARNWICK_CONNECT
# Runs inside scripts/with-xvfb, scripts/with-secret-service and scripts/with-avahi.
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: tray.sh TARNWICK TARNWICK_CONNECT" >&2; exit 2; }
tarnwick=$1
connect=$2
test_name=tray
source "$(dirname "${BASH_SOURCE[0]}")/desktop.bash"

not_sharing='Sharing is off
--
Open Tarnwick
Start sharing
--
Quit Tarnwick'

# The menu while sharing, with STATUS as its first row and CODE in the second.
sharing_menu() {
    printf '%s\n' "$1" "Pairing code: $2" -- "Open Tarnwick" "Stop sharing" -- "Quit Tarnwick"
}

icon_registered() {
    tarnwick_running
    tray item >/dev/null 2>&1
}

icon_digest() {
    tray item | jq -r .iconDigest
}

icon_gone() {
    [ -z "$(tray items)" ]
}

# Quits through the menu and sees tarnwick end well: status 0, its icon gone from the tray, and
# none of its processes left.
quit_from_menu() {
    local processes process
    processes=$(descendants "$tarnwick_pid")
    tray click "Quit Tarnwick" || fail "could not choose “Quit Tarnwick”"
    finish "$tarnwick_pid" 15 || fail "tarnwick was still running 15 s after “Quit Tarnwick”"
    [ "$ended_status" -eq 0 ] || fail "tarnwick exited with status $ended_status"
    eventually 5 icon_gone || fail "the icon stayed in the tray: $(tray items)"
    for process in $processes; do
        exited "$process" || fail "process $process of tarnwick outlived it: $(tr '\0' ' ' <"/proc/$process/cmdline")"
    done
}

step "our tray is up before tarnwick starts"
start_tray

step "tarnwick, opened by a person, puts its icon in the tray"
start_tarnwick
eventually 20 icon_registered || fail "no icon was registered: $(tray item 2>&1)"
item=$(tray item)
[ "$(jq -r .toolTip.title <<<"$item")" = Tarnwick ] || fail "the tool tip is not “Tarnwick”: $item"
jq -e '(.iconPixmaps | map(select(.painted and .width > 0 and .height > 0)) | length > 0) or .iconName != ""' \
    <<<"$item" >/dev/null || fail "the icon has neither a painted pixmap nor an icon name: $item"
[ "$(jq -r .status <<<"$item")" = Active ] || fail "the icon is not active: $item"
idle_icon=$(jq -r .iconDigest <<<"$item")

step "the window of a person's launch"
eventually 10 window_shown || fail "no window titled “Tarnwick” appeared"

step "sharing starts by itself, as the startup setting says by default"
eventually 15 menu_has_code || fail "no pairing code in the menu: $(tray rows 2>&1)"
code=$(menu_code)
is_pairing_code "$code" || fail "“$code” is not a pairing code"
expect_menu "$(sharing_menu "Ready for your iPhone" "$code")"

step "a phone connects: the menu names it and the icon changes"
read_service
phone="Tom & Jerry’s iPhone"
"$connect" --host 127.0.0.1 --port "$service_port" --code - --name "$phone" <<<"$code" >"$work/phone.log" 2>&1 &
started+=($!)
phone_pid=$!
connected_menu=$(sharing_menu "Connected to $phone" "$code")
eventually 10 menu_reads "$connected_menu" || flunk "$(menu_difference "$connected_menu")"
[ "$(icon_digest)" != "$idle_icon" ] || flunk "the icon is the same with a phone connected"

step "“Stop sharing” ends the phone's session and sharing"
tray click "Stop sharing" || fail "could not choose “Stop sharing”"
expect_menu "$not_sharing"
finish "$phone_pid" 10 || fail "the phone's session went on after “Stop sharing”"
[ "$ended_status" -eq 0 ] || fail "tarnwick-connect exited $ended_status once the host ended the session"
eventually 10 service_withdrawn || fail "the service was still advertised after “Stop sharing”"
[ "$(icon_digest)" = "$idle_icon" ] || flunk "the icon did not go back once the phone had left"

step "“Quit Tarnwick” while sharing is off"
quit_from_menu

step "at login, tarnwick shares from the tray without a window"
start_tarnwick --login-item
eventually 20 icon_registered || fail "no icon was registered: $(tray item 2>&1)"
expect_menu "$(sharing_menu "Ready for your iPhone" "$code")"
# A window is asked for before sharing starts by itself, so by now it would be there.
! window_shown || fail "a window came up at login"

step "“Start sharing” opens the window and starts sharing"
tray click "Stop sharing" || fail "could not choose “Stop sharing”"
expect_menu "$not_sharing"
tray click "Start sharing" || fail "could not choose “Start sharing”"
eventually 10 window_shown || fail "no window titled “Tarnwick” appeared"
expect_menu "$(sharing_menu "Ready for your iPhone" "$code")"

step "“Quit Tarnwick” while sharing"
quit_from_menu
eventually 10 service_withdrawn || fail "the service was still advertised after “Quit Tarnwick”"

passed

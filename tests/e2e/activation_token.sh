#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# A second launch while tarnwick runs, as a launcher starts it with an activation token: the
# second one hands over and ends with status 0, and the running one puts the token on its window
# as _NET_STARTUP_ID, so a window manager lets the window come forward. Both ways a launcher
# passes a token are tried.
#   activation_token.sh TARNWICK
# Runs inside scripts/with-xvfb, scripts/with-secret-service and scripts/with-avahi.
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: activation_token.sh TARNWICK" >&2; exit 2; }
tarnwick=$1
test_name=activation_token
source "$(dirname "${BASH_SOURCE[0]}")/desktop.bash"

step "the first launch shows its window and its tray icon"
start_tray
start_tarnwick
eventually 20 window_shown || fail "no window titled “Tarnwick” appeared"
window=$(tarnwick_window)
one_icon() {
    tray item >/dev/null 2>&1
}
eventually 10 one_icon || fail "expected one tray icon: $(tray item 2>&1)"

startup_id() {
    xprop -id "$window" _NET_STARTUP_ID
}

while read -r variable token; do
    step "a second launch with $variable hands its token to the window"
    status=0
    env QT_QPA_PLATFORM=xcb "$variable=$token" timeout 20 "$tarnwick" </dev/null >"$work/second.log" 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "the second launch exited with status $status: $(cat "$work/second.log")"
    expected="_NET_STARTUP_ID(UTF8_STRING) = \"$token\""
    token_set() {
        [ "$(startup_id 2>&1)" = "$expected" ]
    }
    # Each way of passing a token is told on its own.
    eventually 10 token_set || flunk "the window's _NET_STARTUP_ID is “$(startup_id 2>&1)”, not the token $token"
    [ "$(xdotool search --onlyvisible --name '^Tarnwick$' | wc -l)" -eq 1 ] || fail "there is more than one window"
    one_icon || fail "expected one tray icon: $(tray item 2>&1)"
done <<'LAUNCHES'
DESKTOP_STARTUP_ID tarnwick-test_TIME1234
XDG_ACTIVATION_TOKEN tarnwick-test_TIME5678
LAUNCHES

passed

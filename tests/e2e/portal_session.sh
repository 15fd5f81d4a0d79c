#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The real tarnwick on a Wayland desktop reached only through the desktop portal, paired with a
# known code by tarnwick-connect. On portal-wlr (a screen cast alone, which the portal remembers)
# a restore token the keyring holds starts sharing without asking, also after a restart, and the
# token is kept; frames decode at the display's size, none come while the screen is still and
# they come again once it changes; input is not allowed; the portal going away ends the session
# with its sentence, and sharing with it.
#   portal_session.sh portal-wlr TARNWICK TARNWICK_CONNECT WAYLAND_INPUT_LOG
# Runs inside scripts/with-secret-service, scripts/with-wayland portal-wlr and scripts/with-avahi,
# in that order. tarnwick runs as the desktop's user, as the portal serves no one else.
set -euo pipefail

[ $# -eq 4 ] || { echo "usage: portal_session.sh portal-wlr TARNWICK TARNWICK_CONNECT WAYLAND_INPUT_LOG" >&2; exit 2; }
stack=$1
tarnwick=$2
connect=$3
input_log=$4
test_name=portal_session_$stack
source "$(dirname "${BASH_SOURCE[0]}")/desktop.bash"

[ -n "${TARNWICK_TEST_PORTAL_PID:-}" ] || fail "not inside scripts/with-wayland $stack"
[ -n "${DBUS_SYSTEM_BUS_ADDRESS:-}" ] || fail "not inside scripts/with-avahi"
code=ABCD-EFGH-JK23
keyring_service=org.tarnwick.Tarnwick.pairing
source "$e2e_dir/portal_host.bash"
cp "$e2e_dir/portal_screencast_token.py" "$work/bin/"

step "the screen shows our own client"
start client.log "$input_log"
client_pid=${started[-1]}
eventually 10 grep -sqxF "ready 1920 1080" "$work/client.log" || fail "no “ready 1920 1080” from the client"

step "the portal was allowed once, and the keyring keeps its token beside the code"
printf '%s' "\"$code\"" | secret-tool store --label="Tarnwick pairing" service "$keyring_service" account host-code ||
    fail "could not pre-store the pairing code"
token=$("${as_desktop_user[@]}" /usr/bin/python3 "$work/bin/portal_screencast_token.py") ||
    fail "the portal handed out no restore token"
printf '%s' "\"$token\"" | secret-tool store --label="Tarnwick screen sharing" service "$keyring_service" \
    account portal-restore-token || fail "could not pre-store the restore token"

step "tarnwick chooses the portal and starts sharing without asking"
start_host
eventually 10 shows "Backend: portal (as TARNWICK_BACKEND asks)" || fail "tarnwick did not choose the portal"
eventually 10 host_port >/dev/null || fail "sharing did not start with the restored grant"
port=$(host_port)
eventually 5 shows "Scan the QR in Tarnwick on your iPhone, or enter the code below." ||
    fail "the ready sentence is not the plain one of a desktop that remembers"
[ -n "$(restore_token)" ] || fail "the keyring holds no restore token after the start"

step "after a restart the kept token starts sharing again without asking"
# Before any phone: xdg-desktop-portal-wlr 0.7 never ends a cast whose stream a reader has left,
# and then serves the output's next cast no frames.
stop_host
start_host
eventually 10 host_port >/dev/null || fail "sharing did not start again after the restart"
port=$(host_port)
[ -n "$(restore_token)" ] || fail "the keyring holds no restore token after the second start"

step "frames: one at once, none while the screen is still, more once it changes"
phone_sees_frames client-1 false

step "the desktop's portal going away ends the session with its sentence, and sharing"
"$connect" --host 127.0.0.1 --port "$port" --code "$code" >"$work/client-3.out" 2>"$work/client-3.err" &
phone_pid=$!
eventually 10 at_least_shown 2 "Your desktop is being shared." || fail "the last phone's session did not stream"
kill -USR1 "$client_pid"
kill -TERM "$TARNWICK_TEST_PORTAL_PID"
eventually 10 sharing_stopped_by_capture ||
    fail "sharing did not stop with “Screen capture stopped: …” once the portal went away: $(last_status)"
eventually 10 exited "$phone_pid" || fail "the phone's session did not end"
echo "--- $test_name: $(last_status)"
wait "$phone_pid" 2>/dev/null || true

stop_host
passed

#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The real tarnwick on GNOME reached only through its desktop portal (a remote-desktop session
# with its screen cast, on headless mutter), paired with a known code by tarnwick-connect. One
# press of Start sharing brings up the portal's dialog, and allowing it starts sharing; the
# portal cannot remember the grant, which the status says, and nothing goes to the keyring.
# Frames decode at the display's size, none come while the screen is still and they come again
# once it changes; the phone's pointer, clicks, drag, scroll and keys reach a fullscreen client
# of ours. The portal's session ending with no phone connected stops sharing with its sentence,
# and the next start asks again; the portal going away ends the phone's session with its sentence,
# and sharing with it.
#   portal_gnome_session.sh TARNWICK TARNWICK_CONNECT WAYLAND_INPUT_LOG
# Runs inside scripts/with-secret-service, scripts/with-wayland portal-gnome and scripts/with-avahi,
# in that order. tarnwick runs as the desktop's user, as the portal serves no one else, with its
# window on the compositor and its icon in a StatusNotifier tray of our own, whose menu starts sharing.
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: portal_gnome_session.sh TARNWICK TARNWICK_CONNECT WAYLAND_INPUT_LOG" >&2; exit 2; }
tarnwick=$1
connect=$2
input_log=$3
test_name=portal_gnome_session
source "$(dirname "${BASH_SOURCE[0]}")/desktop.bash"

[ -n "${TARNWICK_TEST_PORTAL_PID:-}" ] && [ -n "${AT_SPI_BUS_ADDRESS:-}" ] ||
    fail "not inside scripts/with-wayland portal-gnome"
[ -n "${DBUS_SYSTEM_BUS_ADDRESS:-}" ] || fail "not inside scripts/with-avahi"
code=ABCD-EFGH-JK23
keyring_service=org.tarnwick.Tarnwick.pairing
source "$e2e_dir/portal_host.bash"
cp "$e2e_dir/../support/portal_dialog.py" "$work/bin/"
asks_each_time="Scan the QR in Tarnwick on your iPhone, or enter the code below. Your desktop will ask to allow screen sharing each time sharing starts."

not_sharing=$(printf '%s\n' "Sharing is off" -- "Open Tarnwick" "Start sharing" -- "Quit Tarnwick")

# Chooses Start sharing in the tray's menu once, the portal's dialog then answered as a person would.
start_sharing_once() {
    eventually 10 menu_reads "$not_sharing" || fail "the menu offers no “Start sharing”: $(tray rows 2>&1)"
    tray click "Start sharing" || fail "could not choose “Start sharing”"
    "${as_desktop_user[@]}" /usr/bin/python3 "$work/bin/portal_dialog.py" share --remote-interaction ||
        fail "the portal's dialog could not be answered"
}

logged() {
    grep -sqxF -- "$1" "$work/client.log"
}

step "tarnwick chooses the portal and waits for the person"
printf '%s' "\"$code\"" | secret-tool store --label="Tarnwick pairing" service "$keyring_service" account host-code ||
    fail "could not pre-store the pairing code"
start_tray
# On the compositor, not off screen: Qt's offscreen platform has no StatusNotifier tray icon.
start_host QT_QPA_PLATFORM=wayland QT_QUICK_BACKEND=software GSETTINGS_BACKEND=memory
eventually 10 shows "Backend: portal (as TARNWICK_BACKEND asks)" || fail "tarnwick did not choose the portal"
eventually 10 shows "Enable device control, then Screen Recording to finish setup." ||
    fail "the automatic start did not wait for the person"

step "one press of Start sharing and the portal's grant start sharing"
start_sharing_once
eventually 10 host_port >/dev/null || fail "sharing did not start after one press and the grant"
port=$(host_port)
eventually 5 shows "$asks_each_time" || fail "the ready sentence does not say the desktop asks each time"
[ -z "$(restore_token 2>/dev/null)" ] || fail "a restore token went to the keyring, which this portal cannot use"

step "the screen shows our own client"
# Mapped last, so it has the focus over tarnwick's window.
start client.log "$input_log"
client_pid=${started[-1]}
eventually 10 logged "ready 1920 1080" || fail "no “ready 1920 1080” from the client"

step "frames: one at once, none while the screen is still, more once it changes"
phone_sees_frames phone-1 true

step "the phone's pointer, clicks, drag, scroll and keys reach the client"
# From the display's centre, 1.7 pixels a point. 50 pixels make a wheel step, and the Mac's
# negative wheel scrolls down. Left shift 42, a 30, by position.
"$connect" --host 127.0.0.1 --port "$port" --code "$code" --input move:10,-5 --input leftClick \
    --input rightClick --input buttonDown --input move:100,20 --input buttonUp --input scroll:0,-60 \
    --input scroll:0,-40 --input key:0:shift >"$work/phone-2.out" 2>&1 || fail "tarnwick-connect --input failed"
received=("motion 977 532" "button 272 pressed" "button 273 released" "motion 1147 566" "button 272 released"
    "key 42 pressed" "key 30 pressed" "key 30 released" "key 42 released")
arrived() {
    local line
    for line in "${received[@]}"; do
        logged "$line" || return 1
    done
    [ "$(grep -cxF "axis_discrete vertical 1" "$work/client.log")" -eq 2 ]
}
eventually 10 arrived || fail "the client did not see all of: ${received[*]}, two steps down"

step "the portal's session ending with no phone connected stops sharing with its sentence"
# Without its PipeWire daemon GNOME ends the session's screen cast, and the portal then closes
# the session.
kill -TERM "$TARNWICK_TEST_PIPEWIRE_PID"
eventually 10 last_status_is "Screen capture stopped: The desktop ended screen sharing." ||
    fail "sharing did not stop with its sentence: $(last_status)"
expect_menu "$not_sharing"

step "the next start asks again"
start pipewire-2.log "${as_desktop_user[@]}" pipewire
eventually 10 test -S "$TARNWICK_TEST_WAYLAND_RUNTIME_DIR/pipewire-0" || fail "PipeWire did not come back"
start wireplumber-2.log "${as_desktop_user[@]}" wireplumber
wireplumber_running() {
    pw-cli ls Client 2>/dev/null | grep -q 'application.name = "WirePlumber"'
}
# Started again while the portal is on the bus, PipeWire asks it for realtime threads, which
# there is no one to grant: each ask waits out its D-Bus timeout of ten seconds first.
eventually 30 wireplumber_running || fail "WirePlumber did not come back"
start_sharing_once
eventually 10 at_least_shown 2 "$asks_each_time" || fail "sharing did not start again: $(last_status)"
port=$(host_port)

step "the desktop's portal going away ends the phone's session with its sentence, and sharing"
"$connect" --host 127.0.0.1 --port "$port" --code "$code" >"$work/phone-3.out" 2>"$work/phone-3.err" &
phone_pid=$!
eventually 10 at_least_shown 3 "Your desktop is being shared." || fail "the last phone's session did not stream"
kill -TERM "$TARNWICK_TEST_PORTAL_PID"
eventually 10 sharing_stopped_by_capture ||
    fail "sharing did not stop with “Screen capture stopped: …” once the portal went away: $(last_status)"
eventually 10 exited "$phone_pid" || fail "the phone's session did not end"
echo "--- $test_name: $(last_status)"
wait "$phone_pid" 2>/dev/null || true
expect_menu "$not_sharing"

stop_host
passed

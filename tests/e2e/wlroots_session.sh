#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The real tarnwick on headless sway: it takes the wlroots backend by itself, says so on its
# terminal and in --version, streams the output at the phone's frame size, and the phone's
# pointer and keys reach a fullscreen client of ours, typed in the person's layout (German here).
#   wlroots_session.sh TARNWICK TARNWICK_CONNECT WAYLAND_INPUT_LOG
# Runs inside scripts/with-secret-service, scripts/with-wayland sway and scripts/with-avahi (in
# that order: the stack joins the keyring's session bus, and the system bus comes last).
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: wlroots_session.sh TARNWICK TARNWICK_CONNECT WAYLAND_INPUT_LOG" >&2; exit 2; }
tarnwick=$1
connect=$2
input_log=$3
test_name=wlroots_session
source "$(dirname "${BASH_SOURCE[0]}")/desktop.bash"
code=ABCD-EFGH-JK23

[ -n "${WAYLAND_DISPLAY:-}" ] && [ -n "${SWAYSOCK:-}" ] || fail "not inside scripts/with-wayland sway"

logged() {
    grep -sqxF -- "$1" "$work/client.log"
}

host_says() {
    tr -d '\r' <"$work/host.log" | grep -qxF -- "$1"
}

resolved_service() {
    avahi-browse -rpt _pellomark._tcp 2>/dev/null | grep '^=;lo;IPv4;' | head -n 1
}

service_resolved() {
    tarnwick_running
    [ -n "$(resolved_service)" ]
}

step "--version names the wlroots protocols"
version=$("$tarnwick" --version) || fail "--version failed"
[ "$(sed -n 2p <<<"$version")" = "Backend: wlroots (chosen for this session)" ] || fail "--version printed $version"
grep -qxF "Screen capture: wlroots screencopy version 3 on $WAYLAND_DISPLAY" <<<"$version" ||
    fail "--version printed $version"
grep -qxF "Input: wlroots virtual pointer version 2 and virtual keyboard version 1 on $WAYLAND_DISPLAY" \
    <<<"$version" || fail "--version printed $version"

step "the client comes up fullscreen"
start client.log "$input_log"
eventually 10 logged "ready 1920 1080" || fail "no “ready 1920 1080” from the client"

step "tarnwick starts sharing on the wlroots backend"
printf '%s' "\"$code\"" | secret-tool store --label="Tarnwick pairing" service org.tarnwick.Tarnwick.pairing \
    account host-code || fail "could not pre-store the pairing code"
# A pseudo-terminal, so the host prints its status lines; off screen, so its window leaves the
# client fullscreen. sway has no keyboard here: the session's XKB defaults are the person's.
start host.err script -qefc "exec env QT_QPA_PLATFORM=offscreen XKB_DEFAULT_LAYOUT=de $(printf '%q' "$tarnwick")" \
    "$work/host.log"
tarnwick_pid=${started[-1]}
eventually 20 service_resolved || fail "no _pellomark._tcp service appeared in avahi-browse"
port=$(resolved_service | cut -d ';' -f 9)
host_says "Backend: wlroots (chosen for this session)" || fail "the terminal does not name the wlroots backend"
eventually 10 logged "keymap German" || fail "the client never got tarnwick’s German keymap"

step "a frame of the output at the phone's size"
mkdir "$work/frames"
"$connect" --host 127.0.0.1 --port "$port" --code "$code" --frames 1 --save "$work/frames" \
    >"$work/connect.log" 2>&1 || fail "tarnwick-connect --frames 1 failed"
hello=$(jq -c 'select(.hello) | .hello' "$work/connect.log")
[ "$(jq '.width, .height' <<<"$hello" | paste -sd x)" = 1920x1080 ] || fail "the hello is $hello, not 1920×1080"
size=$(file -b "$work/frames/frame-000001.jpg" | grep -o ', [0-9]*x[0-9]*,' | tr -d ', ')
[ "$size" = 1440x810 ] || fail "the frame is ${size:-not a JPEG}, not 1440x810"

step "the phone's pointer and keys reach the client"
# From the output's centre, 1.7 pixels a point; then the Y and Z positions, which German swaps.
"$connect" --host 127.0.0.1 --port "$port" --code "$code" --input move:100,50 --input leftClick \
    --input key:16 --input key:6 >"$work/connect.log" 2>&1 || fail "tarnwick-connect --input failed"
typed() {
    logged "motion 1130 625" && logged "button 272 released" && logged "text z" && logged "text y"
}
eventually 10 typed || fail "the client did not see the move to 1130,625, the click and “zy”"

step "SIGTERM ends tarnwick cleanly"
kill -TERM "$tarnwick_pid"
finish "$tarnwick_pid" 15 || fail "tarnwick did not exit after SIGTERM"
[ "$ended_status" -eq 0 ] || fail "tarnwick exited $ended_status after SIGTERM"
passed

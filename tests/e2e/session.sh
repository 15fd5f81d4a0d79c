#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# A whole session on a private desktop: the real tarnwick program, found through DNS-SD and paired
# with a known code by tarnwick-connect, streams frames, moves the pointer, reports each step in its
# status line, and leaves no service advertised once it is told to quit.
#   session.sh TARNWICK TARNWICK_CONNECT
# Runs inside scripts/with-xvfb, scripts/with-secret-service and scripts/with-avahi (in that order:
# each of the first two gives its command fresh buses, so the system bus of with-avahi must come
# last).
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: session.sh TARNWICK TARNWICK_CONNECT" >&2; exit 2; }
tarnwick=$1
connect=$2
code=ABCD-EFGH-JK23

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-e2e.XXXXXX")
script_pid=
client_pid=

# TERM, a grace period, then KILL: nothing this test started may outlive it.
stop() {
    local pid=$1 waited
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null || return 0
    for ((waited = 0; waited < 50; waited++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# tarnwick runs as script's only child.
host_pid() {
    awk '{ print $1 }' "/proc/$script_pid/task/$script_pid/children" 2>/dev/null
}

cleanup() {
    stop "$client_pid"
    if [ -n "$script_pid" ]; then
        # The host first, so it withdraws its service; script then exits by itself.
        stop "$(host_pid)"
        stop "$script_pid"
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
    echo "FAIL: $*" >&2
    if [ -f "$work/host.log" ]; then
        echo "--- tarnwick's terminal:" >&2
        tr -d '\r' <"$work/host.log" >&2
    fi
    exit 1
}

# Polls CONDITION... every 100 ms until it holds, for up to SECONDS seconds.
eventually() {
    local seconds=$1 attempt
    shift
    for ((attempt = 0; attempt < seconds * 10; attempt++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

status_count() {
    tr -d '\r' <"$work/host.log" | grep -cxF -- "$1" || true
}

shows_status() {
    [ "$(status_count "$1")" -ge "${2:-1}" ]
}

resolved_service() {
    avahi-browse -rpt _pellomark._tcp 2>/dev/null | grep '^=;lo;IPv4;' | head -n 1
}

service_resolved() {
    [ -n "$(resolved_service)" ]
}

service_withdrawn() {
    ! avahi-browse -pt _pellomark._tcp 2>/dev/null | grep -q '^+;lo;IPv4;'
}

exited() {
    ! kill -0 "$1" 2>/dev/null
}

# The size of a JPEG as WIDTHxHEIGHT, from the file's own header.
jpeg_size() {
    file -b "$1" | grep -q '^JPEG image data' || return 1
    file -b "$1" | grep -o ', [0-9]*x[0-9]*,' | tr -d ', '
}

pointer_location() {
    xdotool getmouselocation | awk '{ sub("x:", "", $1); sub("y:", "", $2); print $1 "," $2 }'
}

# Runs one phone session with ARGUMENTS... to its end; its JSON lines go to $work/client.out.
phone_session() {
    "$connect" --host 127.0.0.1 --port "$port" --code "$code" "$@" >"$work/client.out" 2>"$work/client.err" &
    client_pid=$!
    finish_phone_session "$@"
}

# Waits for the phone session started with ARGUMENTS... to end well.
finish_phone_session() {
    local status=0
    eventually 30 exited "$client_pid" || fail "tarnwick-connect $* did not finish"
    wait "$client_pid" || status=$?
    client_pid=
    [ "$status" -eq 0 ] || fail "tarnwick-connect $* exited $status: $(cat "$work/client.err")"
}

# The host ends every session with this sentence once the phone has left.
disconnected="The other device disconnected. Ready for another connection."
sessions_ended=0
expect_session_ended() {
    sessions_ended=$((sessions_ended + 1))
    eventually 10 shows_status "$disconnected" "$sessions_ended" ||
        fail "after session $sessions_ended the host did not say “$disconnected”"
}

# libxcb must reach the display from inside the network namespace, through the socket file.
xdotool getmouselocation >/dev/null || fail "no X server at $DISPLAY"

printf '%s' "\"$code\"" | secret-tool store --label="Tarnwick pairing" service org.tarnwick.Tarnwick.pairing \
    account host-code || fail "could not pre-store the pairing code"

# A pseudo-terminal, so the host prints its status lines; -e passes on its exit status.
script -qefc "exec $(printf '%q' "$tarnwick")" "$work/host.log" </dev/null >/dev/null 2>"$work/host.err" &
script_pid=$!

eventually 20 service_resolved || fail "no _pellomark._tcp service appeared in avahi-browse"
service=$(resolved_service)
port=$(cut -d ';' -f 9 <<<"$service")
host_id=$(cut -d ';' -f 10- <<<"$service" | grep -o '"id=[^"]*"' | sed 's/^"id=//; s/"$//')
{ [ -n "$port" ] && [ -n "$host_id" ]; } || fail "no port or id= in “$service”"
shows_status "Pairing code: $code · Port $port" || fail "the host does not show the pre-stored code and port $port"

# Frames: the first comes at once, and another once the screen changes, showing the change.
mkdir "$work/frames"
frame_saved() {
    test -s "$work/frames/frame-00000$1.jpg"
}
"$connect" --host 127.0.0.1 --port "$port" --code "$code" --frames 2 --save "$work/frames" \
    >"$work/client.out" 2>"$work/client.err" &
client_pid=$!
eventually 15 frame_saved 1 || fail "no first frame arrived"
xsetroot -solid '#2a6f97'
eventually 15 frame_saved 2 || fail "no frame arrived after the screen changed"
finish_phone_session --frames 2
cmp -s "$work/frames/frame-000001.jpg" "$work/frames/frame-000002.jpg" &&
    fail "the second frame shows the same screen as the first"

hello=$(jq -c 'select(.hello) | .hello' "$work/client.out")
[ "$(jq '.width, .height' <<<"$hello" | paste -sd x)" = 1920x1080 ] ||
    fail "the hello does not name the main monitor's 1920×1080: $hello"
[ "$(jq -r .hostID <<<"$hello")" = "$host_id" ] || fail "the hello's hostID is not the advertised $host_id: $hello"
for frame in "$work"/frames/*.jpg; do
    size=$(jpeg_size "$frame") || fail "$(basename "$frame") is not a JPEG: $(file -b "$frame")"
    [ "$size" = 1440x810 ] || fail "$(basename "$frame") is $size, not 1440x810"
done
shows_status "Starting the desktop stream…" || fail "the host never said “Starting the desktop stream…”"
shows_status "Your desktop is being shared." || fail "the host never said “Your desktop is being shared.”"
expect_session_ended

# Discovery: the pairing link the host shows is all a phone needs to find it and pair.
pairing_link() {
    grep -ao 'pellomark-pair:[A-Za-z0-9+/=]*' "$work/host.log" | tail -n 1
}
shows_pairing_link() {
    [ -n "$(pairing_link)" ]
}
eventually 10 shows_pairing_link || fail "the host never showed its pairing link"
link=$(pairing_link)
"$connect" --discover --link "$link" --frames 1 >"$work/client.out" 2>"$work/client.err" &
client_pid=$!
finish_phone_session --discover --link "$link" --frames 1
[ "$(jq -r 'select(.hello) | .hello.hostID' "$work/client.out")" = "$host_id" ] ||
    fail "--discover reached a host other than $host_id"
expect_session_ended

# Pointer moves: 1.7 pixels per point, from the pointer clamped into the main (RIGHT) monitor, and
# kept inside it, one pixel short of its far edges.
while read -r start move expected; do
    xdotool mousemove "${start%,*}" "${start#*,}"
    phone_session --input "move:$move"
    [ "$(pointer_location)" = "$expected" ] ||
        fail "move $move from $start put the pointer at $(pointer_location), not $expected"
    expect_session_ended
done <<'MOVES'
2500,500 100,50 2670,585
100,100 20,0 1954,100
3000,500 2000,2000 3839,1079
3000,500 -2000,-2000 1920,0
MOVES

# Quitting with a phone connected ends its session, withdraws the service and exits cleanly.
shared_before=$(status_count "Your desktop is being shared.")
"$connect" --host 127.0.0.1 --port "$port" --code "$code" >"$work/client.out" 2>"$work/client.err" &
client_pid=$!
eventually 15 shows_status "Your desktop is being shared." $((shared_before + 1)) ||
    fail "the last phone's session did not start streaming"
host=$(host_pid)
[ -n "$host" ] || fail "tarnwick is no longer running"
kill -TERM "$host"
finish_phone_session "(until the host ends the session)"
eventually 15 exited "$script_pid" || fail "tarnwick did not exit after SIGTERM"
host_status=0
wait "$script_pid" || host_status=$?
script_pid=
[ "$host_status" -eq 0 ] || fail "tarnwick exited $host_status after SIGTERM: $(cat "$work/host.err")"
eventually 15 service_withdrawn ||
    fail "the service was still advertised after tarnwick quit"
echo "PASS: a whole session on the private desktop"

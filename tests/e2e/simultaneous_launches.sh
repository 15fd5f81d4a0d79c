#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Twenty launches of tarnwick at the same moment, each with a launcher's token of its own: exactly
# one becomes the instance and keeps running; the other nineteen hand over to it and end with
# status 0 and the sentence that says so; and the instance got every one of their requests, which
# shows as the launcher's busy feedback ended for each of their tokens (and for no other).
#   simultaneous_launches.sh TARNWICK
# Runs inside scripts/with-xvfb, scripts/with-secret-service and scripts/with-avahi.
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: simultaneous_launches.sh TARNWICK" >&2; exit 2; }
tarnwick=$1
test_name=simultaneous_launches
source "$(dirname "${BASH_SOURCE[0]}")/desktop.bash"

launches=20
handed_over="Tarnwick is already running; its window was asked to come forward."

step "startup notifications on the root window are read"
start startup.log /usr/bin/python3 "$e2e_dir/startup_notifications.py"
listening() {
    head -n 1 "$work/startup.log" | grep -qx listening
}
eventually 10 listening || fail "the startup notification reader did not come up"

step "$launches launches at the same moment"
# Each waits at the gate, a FIFO, which opens for all of them when it is opened for writing. The
# token goes in XDG_ACTIVATION_TOKEN, which Qt on X11 leaves alone, so only a handover ends its
# feedback.
mkfifo "$work/gate"
pids=()
for ((i = 0; i < launches; i++)); do
    start "launch-$i.log" bash -c ': <"$1" && shift && exec "$@"' gate "$work/gate" \
        env QT_QPA_PLATFORM=xcb "XDG_ACTIVATION_TOKEN=launch-$i" "$tarnwick"
    pids+=("${started[-1]}")
done
exec 3>"$work/gate"

running_launches() {
    local i
    for i in "${!pids[@]}"; do
        exited "${pids[i]}" || echo "$i"
    done
}
one_left() {
    [ "$(running_launches | wc -l)" -le 1 ]
}
eventually 60 one_left || fail "launches $(running_launches | tr '\n' ' ')kept running"
exec 3>&-
instance=$(running_launches)
[ -n "$instance" ] || fail "no launch kept running"

step "the other launches handed over to launch $instance"
expected_tokens=()
for i in "${!pids[@]}"; do
    [ "$i" != "$instance" ] || continue
    expected_tokens+=("launch-$i")
    finish "${pids[i]}" 10 || fail "launch $i did not end"
    [ "$ended_status" -eq 0 ] || flunk "launch $i exited with status $ended_status: $(cat "$work/launch-$i.log")"
    grep -Fqx "$handed_over" "$work/launch-$i.log" || flunk "launch $i did not say it handed over: $(cat "$work/launch-$i.log")"
done

step "launch $instance got the requests of all the others"
expected=$(printf '%s\n' "${expected_tokens[@]}" | sort)
ended_tokens() {
    sed -n 's/^remove: ID="\(.*\)"$/\1/p' "$work/startup.log" | sort
}
all_ended() {
    [ "$(ended_tokens)" = "$expected" ]
}
eventually 20 all_ended ||
    flunk "the feedback ended for the tokens"$'\n'"$(ended_tokens)"$'\n'"instead of"$'\n'"$expected"
exited "${pids[instance]}" && fail "launch $instance ended"
[ "$(xdotool search --onlyvisible --name '^Tarnwick$' | wc -l)" -eq 1 ] || flunk "there is not exactly one window"

passed

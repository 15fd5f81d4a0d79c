#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The real tarnwick while the services it waits on let it down: a keyring daemon that does not
# answer (stopped with SIGSTOP) leaves the program responsive to SIGTERM and ends the start with
# one sentence; an Avahi daemon that goes away is said, phones that know the address still get
# in, and its return brings the advertisement back by itself.
#   waits.sh TARNWICK TARNWICK_CONNECT
# Runs inside scripts/with-xvfb, scripts/with-secret-service and scripts/with-avahi --bus-only: the
# test starts and stops the Avahi daemon itself.
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: waits.sh TARNWICK TARNWICK_CONNECT" >&2; exit 2; }
tarnwick=$1
connect=$2
test_name=waits
source "$(dirname "${BASH_SOURCE[0]}")/desktop.bash"

keyring=${TARNWICK_TEST_KEYRING_PID:?needs the keyring daemon PID from scripts/with-secret-service}
# A stopped keyring must go on again, or the wrapper could not stop it. The keyring is stopped
# last, since one test run saw it end while stopped: tarnwick's answer is the same then.
trap 'kill -CONT "$keyring" 2>/dev/null || true; cleanup' EXIT

code=ABCD-EFGH-JK23
keyring_missing="Couldn’t access your screen: Couldn’t access saved pairing: No keyring is running in this session."
ready="Scan the QR in Tarnwick on your iPhone, or enter the code below."
not_found="Sharing is on, but phones can’t find this computer on the network: Daemon not running"

# tarnwick on a pseudo-terminal, where it prints each status line, into $work/host.log.
launch() {
    : >"$work/host.log"
    start script.log script -qefc "exec env QT_QPA_PLATFORM=xcb $(printf '%q' "$tarnwick")" "$work/host.log"
    script_pid=${started[-1]}
    host_started() {
        tarnwick_pid=$(awk '{ print $1 }' "/proc/$script_pid/task/$script_pid/children" 2>/dev/null)
        [ -n "$tarnwick_pid" ]
    }
    eventually 10 host_started || fail "script did not start tarnwick"
    eventually 10 says "Your Mac, ready to go." || fail "tarnwick printed no status"
}

# The status sentences tarnwick printed: without the header script writes into its typescript,
# and without what tarnwick says of itself first (its backend, its build tree).
status_lines() {
    tr -d '\r' <"$work/host.log" |
        grep -v -e '^Script started on ' -e '^Backend: ' -e '^This Tarnwick runs from its build tree, ' || true
}

says() {
    status_lines | grep -qxF -- "$1"
}

# SIGTERM ends tarnwick, and with it script, within SECONDS. A call left unanswered would hold it
# for D-Bus's 25 s; a few seconds leave room for a loaded machine.
quit_within() {
    kill -TERM "$tarnwick_pid"
    finish "$script_pid" "$1" || fail "tarnwick did not quit within $1 s of SIGTERM"
}

avahi_pid=
start_avahi() {
    cat >"$work/avahi-daemon.conf" <<CONF
[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-workstation=no
publish-hinfo=no
CONF
    start avahi.log avahi-daemon -f "$work/avahi-daemon.conf" --no-drop-root --no-chroot --no-rlimits
    avahi_pid=${started[-1]}
    avahi_running() {
        dbus-send --system --print-reply --dest=org.freedesktop.Avahi / org.freedesktop.Avahi.Server.GetState \
            2>/dev/null | grep -q 'int32 2'
    }
    eventually 10 avahi_running || fail "avahi-daemon did not reach the running state"
}

stop_avahi() {
    stop "$avahi_pid"
    finish "$avahi_pid" 5 || true
}

step "a phone connecting by address is served while Avahi is gone"
printf '%s' "\"$code\"" | secret-tool store --label="Tarnwick pairing" service org.tarnwick.Tarnwick.pairing \
    account host-code || fail "could not pre-store the pairing code"
start_avahi
launch
eventually 20 says "$ready" || fail "sharing did not start: $(status_lines)"
read_service
stop_avahi
eventually 10 says "$not_found" || fail "the host did not say “$not_found”: $(status_lines | tail -n 1)"
"$connect" --host 127.0.0.1 --port "$service_port" --code "$code" --frames 1 >"$work/client.out" \
    2>"$work/client.err" || fail "tarnwick-connect by address failed: $(cat "$work/client.err")"

step "Avahi back, the service is registered again by itself"
start_avahi
eventually 20 service_resolved || fail "the service was not advertised again"
ready_count() {
    [ "$(status_lines | grep -cxF -- "$ready")" -ge 2 ]
}
eventually 10 ready_count || fail "the ready sentence did not come back: $(status_lines | tail -n 1)"
quit_within 5

step "a keyring that does not answer leaves tarnwick responsive to SIGTERM"
kill -STOP "$keyring"
launch
# Long enough for the start to be waiting on the keyring.
sleep 2
tarnwick_running
quit_within 5

step "a keyring that does not answer ends the start with one sentence"
launch
eventually 75 says "$keyring_missing" || fail "after 75 s tarnwick still said “$(status_lines | tail -n 1)”"
[ "$(status_lines)" = "Your Mac, ready to go."$'\n'"$keyring_missing" ] ||
    fail "tarnwick said more than the one sentence: $(status_lines)"
quit_within 5

passed

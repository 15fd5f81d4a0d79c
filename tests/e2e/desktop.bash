# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The pieces the desktop tests share, sourced by each: a run folder, processes stopped by PID,
# named steps with one FAIL line each, polling, our own tray, the accessibility bus, the real
# tarnwick on the X platform, and what DNS-SD says of it. The test runs inside scripts/with-xvfb,
# scripts/with-secret-service and scripts/with-avahi, which give it the display, the session bus
# and the system bus. Before sourcing, the test sets test_name and tarnwick.

e2e_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-$test_name.XXXXXX")
started=()
current_step="setting up"
tarnwick_pid=

# Stops PID, its own children first: TERM, a grace period, then KILL. A process is signalled only
# while it is the child of the one that started it, since the number of one that ended may already
# be someone else's; its parent reaps it.
stop() {
    stop_child_of "$$" "$1"
    wait "$1" 2>/dev/null || true
}

stop_child_of() {
    local parent=$1 pid=$2 child waited
    [ -n "$pid" ] || return 0
    is_child_of "$parent" "$pid" || return 0
    for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do
        stop_child_of "$pid" "$child"
    done
    kill -TERM "$pid" 2>/dev/null || return 0
    for ((waited = 0; waited < 50; waited++)); do
        is_child_of "$parent" "$pid" || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
}

# Whether PID is a living (not yet ended) child of PARENT.
is_child_of() {
    local state ppid
    read -r state ppid < <(awk '/^State:/ { state = $2 } /^PPid:/ { print state, $2 }' "/proc/$2/status" 2>/dev/null) ||
        return 1
    [ "$ppid" = "$1" ] && [ "$state" != Z ]
}

# Everything, newest first: tarnwick before the tray and the buses it talks to.
cleanup() {
    local i
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do
        stop "${started[i]}"
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Runs COMMAND... in the background with its output in LOG, to be stopped at the end.
start() {
    local log=$1
    shift
    "$@" </dev/null >"$work/$log" 2>&1 &
    started+=($!)
}

step() {
    current_step=$1
    echo "--- $test_name: $current_step"
}

# What tarnwick and the helpers said, for a failure's reader.
show_logs() {
    local log
    for log in "$work"/*.log; do
        [ -s "$log" ] || continue
        echo "--- $(basename "$log"):"
        cat "$log"
    done >&2
}

fail() {
    echo "FAIL: $test_name: $current_step: $*" >&2
    show_logs
    exit 1
}

# A failed check after which the rest of the test still means something: reported, counted, and
# the test goes on to its end, where passed() fails it.
failures=0
flunk() {
    echo "FAIL: $test_name: $current_step: $*" >&2
    failures=$((failures + 1))
}

passed() {
    if [ "$failures" -gt 0 ]; then
        show_logs
        exit 1
    fi
    echo "PASS: $test_name"
}

# Polls CONDITION... every 100 ms until it holds, for up to SECONDS seconds however long each
# try takes (an avahi-browse takes about one).
eventually() {
    local deadline=$((${EPOCHREALTIME/./} + $1 * 1000000))
    shift
    until "$@"; do
        ((${EPOCHREALTIME/./} < deadline)) || return 1
        sleep 0.1
    done
}

exited() {
    ! kill -0 "$1" 2>/dev/null
}

# Our own StatusNotifier tray. It must be complete before tarnwick starts: Qt looks for a tray
# once, when the first tray icon is made.
start_tray() {
    start tray.log /usr/bin/python3 "$e2e_dir/status_notifier_watcher.py"
    tray_has_host() {
        dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
            org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
            string:IsStatusNotifierHostRegistered 2>/dev/null | grep -q 'boolean true'
    }
    eventually 10 tray_has_host || fail "the StatusNotifier tray did not come up"
}

tray() {
    /usr/bin/python3 "$e2e_dir/status_notifier_item.py" "$@"
}

# The accessibility bus, announced through org.a11y.Bus on the session bus, where tarnwick and
# the reader find it, with its registry. The registry is started here rather than by the bus on
# demand: a service the bus starts is nobody's child, so nothing would reap it.
start_accessibility_bus() {
    local address
    start accessibility.log env GSETTINGS_BACKEND=memory /usr/libexec/at-spi-bus-launcher --launch-immediately
    accessibility_bus_address() {
        dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
            2>/dev/null | grep -o 'unix:.*'
    }
    eventually 10 accessibility_bus_address >/dev/null || fail "the accessibility bus did not come up"
    address=$(accessibility_bus_address)
    start registry.log /usr/libexec/at-spi2-registryd
    registry_up() {
        dbus-send --bus="$address" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.a11y.atspi.Registry 2>/dev/null | grep -q 'boolean true'
    }
    eventually 10 registry_up || fail "the accessibility registry did not come up"
}

window_accessibility() {
    /usr/bin/python3 "$e2e_dir/window_accessibility.py" "$@"
}

# tarnwick on the X platform with ARGUMENT..., its output in tarnwick.log; the test may set
# tarnwick_environment to NAME=VALUE words first.
tarnwick_environment=()
start_tarnwick() {
    start tarnwick.log env QT_QPA_PLATFORM=xcb "${tarnwick_environment[@]}" "$tarnwick" "$@"
    tarnwick_pid=${started[-1]}
}

# Fails the test at once should tarnwick have ended, rather than waiting for what it would show.
tarnwick_running() {
    exited "$tarnwick_pid" && fail "tarnwick ended early"
    return 0
}

# The X window titled exactly "Tarnwick" that is mapped, if there is one.
tarnwick_window() {
    xdotool search --onlyvisible --name '^Tarnwick$' 2>/dev/null | head -n 1
}

window_shown() {
    tarnwick_running
    [ -n "$(tarnwick_window)" ]
}

# Every process below PID, children first-level to deepest.
descendants() {
    local child
    for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
        echo "$child"
        descendants "$child"
    done
}

# Waits up to SECONDS for PID, started here, to end; its exit status goes to ended_status.
finish() {
    local pid=$1 seconds=$2 i
    eventually "$seconds" exited "$pid" || return 1
    ended_status=0
    wait "$pid" || ended_status=$?
    for i in "${!started[@]}"; do
        [ "${started[i]}" != "$pid" ] || unset 'started[i]'
    done
    started=("${started[@]}")
}

# The menu reads exactly EXPECTED (rows as status_notifier_item.py prints them), within a few
# seconds: the menu follows the host's state as its events arrive.
menu_reads() {
    [ "$(tray rows 2>&1)" = "$1" ]
}

# Says how the menu differs from EXPECTED.
menu_difference() {
    echo "the menu reads"$'\n'"$(tray rows 2>&1)"$'\n'"instead of"$'\n'"$1"
}

expect_menu() {
    eventually 10 menu_reads "$1" || fail "$(menu_difference "$1")"
}

# The code of the menu's "Pairing code: " row, if it shows one.
menu_code() {
    tray rows | sed -n 's/^Pairing code: //p'
}

menu_has_code() {
    [ -n "$(menu_code)" ]
}

# Twelve characters of the pairing alphabet in three groups of four.
is_pairing_code() {
    [[ "$1" =~ ^[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}$ ]]
}

# The service as avahi-browse resolves it on loopback:
# =;lo;IPv4;NAME;_pellomark._tcp;local;HOST;ADDRESS;PORT;"id=..."
resolved_service() {
    avahi-browse -rpt _pellomark._tcp 2>/dev/null | grep '^=;lo;IPv4;' | head -n 1
}

service_resolved() {
    [ -n "$(resolved_service)" ]
}

service_withdrawn() {
    ! avahi-browse -pt _pellomark._tcp 2>/dev/null | grep -q '^+;lo;IPv4;'
}

# Sets service_name, service_host, service_port and service_id from DNS-SD, once the service is
# there.
read_service() {
    local service
    eventually 20 service_resolved || fail "no _pellomark._tcp service appeared in avahi-browse"
    service=$(resolved_service)
    # avahi-browse writes "\DDD" for a byte in decimal and "\C" for a punctuation character C.
    service_name=$(cut -d ';' -f 4 <<<"$service" | perl -pe 's/\\(\d{3}|.)/length($1) == 3 ? chr($1) : $1/ge')
    service_host=$(cut -d ';' -f 7 <<<"$service")
    service_port=$(cut -d ';' -f 9 <<<"$service")
    service_id=$(cut -d ';' -f 10- <<<"$service" | grep -o '"id=[^"]*"' | sed 's/^"id=//; s/"$//')
    [ -n "$service_name" ] && [ -n "$service_host" ] && [ -n "$service_port" ] && [ -n "$service_id" ] ||
        fail "no name, host, port or id= in “$service”"
}

#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The real tarnwick's command line, as a person types it: --help and --version print and end
# without starting anything, a wrong command line ends with status 2 and the usage, a session
# without any display ends with status 1 and one sentence, and one with only Wayland gets past that
# check. On a terminal the first launch says once that it set up the login item, every launch says
# that it runs from its build tree, and a quit prints no pairing after it.
#   command_line.sh TARNWICK VERSION
# Runs inside scripts/with-xvfb, scripts/with-secret-service and scripts/with-avahi.
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: command_line.sh TARNWICK VERSION" >&2; exit 2; }
tarnwick=$1
version=$2
test_name=command_line
source "$(dirname "${BASH_SOURCE[0]}")/desktop.bash"

no_display="Tarnwick needs a desktop session: no X11 or Wayland display is available."
login_item="Tarnwick will open when you log in. Turn this off in its window, under Launch at login."
without_display=(-u DISPLAY -u WAYLAND_DISPLAY)

# Everything in the session's folders: a run that starts nothing leaves them as they were (no
# settings, no autostart entry, no instance socket, no QML cache).
session_files() {
    find "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" | sort
}

# Runs tarnwick with ARGUMENT... to its end, with the env options and assignments in
# run_environment: its output in $work/out and $work/err, its exit status in ran_status, and how
# the session's folders changed in ran_changes.
run_environment=()
run() {
    local before
    before=$(session_files)
    ran_status=0
    timeout 20 env "${run_environment[@]}" QT_QPA_PLATFORM=xcb "$tarnwick" "$@" </dev/null >"$work/out" \
        2>"$work/err" || ran_status=$?
    ran_changes=$(diff <(echo "$before") <(session_files) || true)
}

# The last run ended with STATUS, left the session's folders alone and wrote nothing to QUIET
# (out or err).
expect_run() {
    local status=$1 quiet=$2
    [ "$ran_status" -eq "$status" ] ||
        fail "exited with $ran_status, not $status; it wrote: $(cat "$work/out" "$work/err")"
    [ -z "$ran_changes" ] || fail "the session's folders changed:"$'\n'"$ran_changes"
    [ ! -s "$work/$quiet" ] || fail "it wrote to std$quiet: $(cat "$work/$quiet")"
}

expect_usage_in() {
    [ "$(grep -c -x -F 'Usage: tarnwick [options]' "$work/$1")" -eq 1 ] || fail "no usage in: $(cat "$work/$1")"
    for option in --help --version --login-item; do
        grep -qE -- "^  (-[a-z], )?$option " "$work/$1" || fail "the usage does not mention $option: $(cat "$work/$1")"
    done
}

# --help, --version and a wrong command line, WHERE (said in the steps), with the env options and
# assignments ENVIRONMENT...: --version names BACKENDS.
check_printing() {
    local where=$1 backends=$2 wrong said
    shift 2
    run_environment=("$@")

    step "--help prints the usage $where"
    run --help
    expect_run 0 err
    [ "$(head -n 1 "$work/out")" = "Usage: tarnwick [options]" ] || fail "the help begins “$(head -n 1 "$work/out")”"
    expect_usage_in out

    step "--version prints the version and the backends $where"
    run --version
    expect_run 0 err
    [ "$(cat "$work/out")" = "Tarnwick $version"$'\n'"$backends" ] ||
        fail "--version printed"$'\n'"$(cat "$work/out")"$'\n'"instead of"$'\n'"Tarnwick $version"$'\n'"$backends"

    for wrong in --bogus extra; do
        step "“$wrong” ends with status 2 and the usage $where"
        run --login-item "$wrong"
        expect_run 2 out
        case $wrong in
        --bogus) said="tarnwick: Unknown option 'bogus'." ;;
        extra) said="tarnwick: Unexpected argument “extra”." ;;
        esac
        [ "$(head -n 1 "$work/err")" = "$said" ] || fail "the error reads “$(head -n 1 "$work/err")”, not “$said”"
        expect_usage_in err
    done
    run_environment=()
}

chosen="Backend: x11 (chosen for this session)"
x11_backends="Screen capture: X11 on $DISPLAY, with RANDR, DAMAGE, XFIXES, MIT-SHM and XInputExtension
Input: XTest on $DISPLAY"
check_printing "on the desktop" "$chosen"$'\n'"$x11_backends"
check_printing "with the backend asked for" "Backend: x11 (as TARNWICK_BACKEND asks)"$'\n'"$x11_backends" \
    TARNWICK_BACKEND=x11
none="none: no X11 or Wayland display is available"
check_printing "without a display" "$chosen"$'\n'"Screen capture: $none"$'\n'"Input: $none" "${without_display[@]}"

unknown_backend="TARNWICK_BACKEND names “vnc”, which Tarnwick doesn’t know: use one of x11, wlroots, mutter, portal."
for arguments in --version ""; do
    step "a backend Tarnwick doesn’t know ends ${arguments:-a run} with status 2 and one sentence"
    run_environment=(TARNWICK_BACKEND=vnc)
    # shellcheck disable=SC2086 # no argument at all for a run
    run $arguments
    expect_run 2 out
    [ "$(cat "$work/err")" = "$unknown_backend" ] || fail "it wrote “$(cat "$work/err")”, not “$unknown_backend”"
done
run_environment=()

# An X display nobody serves, and a Wayland display whose socket is gone, are no display either.
unserved=4711
while [ -e "/tmp/.X11-unix/X$unserved" ]; do
    unserved=$((unserved + 1))
done
while IFS='|' read -r description environment; do
    step "a run $description ends with status 1 and one sentence"
    # shellcheck disable=SC2206 # the words of the environment, split on purpose
    run_environment=($environment)
    run
    expect_run 1 out
    [ "$(cat "$work/err")" = "$no_display" ] || fail "it wrote “$(cat "$work/err")”, not “$no_display”"
done <<RUNS
without any display|-u DISPLAY -u WAYLAND_DISPLAY
with an X display nobody serves|-u WAYLAND_DISPLAY DISPLAY=:$unserved
with a Wayland display whose socket is gone|-u DISPLAY WAYLAND_DISPLAY=wayland-gone
RUNS
run_environment=()

# tarnwick on a pseudo-terminal, where it prints its status lines, into $work/terminal.log; the env
# options and assignments in terminal_environment go first.
terminal_environment=(QT_QPA_PLATFORM=xcb)
launch_on_terminal() {
    : >"$work/terminal.log"
    start script.log script -qefc "exec env ${terminal_environment[*]} $(printf '%q' "$tarnwick")" \
        "$work/terminal.log"
    script_pid=${started[-1]}
    host_started() {
        tarnwick_pid=$(awk '{ print $1 }' "/proc/$script_pid/task/$script_pid/children" 2>/dev/null)
        [ -n "$tarnwick_pid" ]
    }
    eventually 10 host_started || fail "script did not start tarnwick"
}

# What tarnwick printed, without the header and footer script writes into its typescript.
terminal_lines() {
    tr -d '\r' <"$work/terminal.log" | grep -v -e '^Script started on ' -e '^Script done on ' || true
}

says() {
    terminal_lines | grep -qxF -- "$1"
}

shows_pairing_link() {
    terminal_lines | grep -q '^Pairing link: pellomark-pair:'
}

# SIGTERM ends tarnwick and script with status 0, and tarnwick prints no pairing after it.
quit_without_pairing() {
    local printed after
    printed=$(terminal_lines | wc -l)
    kill -TERM "$tarnwick_pid"
    finish "$script_pid" 10 || fail "tarnwick did not quit within 10 s of SIGTERM"
    [ "$ended_status" -eq 0 ] || fail "tarnwick exited with $ended_status after SIGTERM"
    after=$(terminal_lines | tail -n +$((printed + 1)))
    ! grep -q '^Pairing ' <<<"$after" || fail "after SIGTERM tarnwick printed:"$'\n'"$after"
}

for launch in first second; do
    step "the $launch launch on a terminal, then a quit"
    launch_on_terminal
    eventually 20 shows_pairing_link || fail "tarnwick showed no pairing link:"$'\n'"$(terminal_lines)"
    [ "$(terminal_lines | head -n 1)" = "$chosen" ] || fail "the first line was not “$chosen”:"$'\n'"$(terminal_lines)"
    # The build tree is the folder named in the line, and tarnwick is in it.
    build_tree=$(terminal_lines | sed -n '2s/^This Tarnwick runs from its build tree, \(.*\): launch at login set up here starts it from there, until an installed Tarnwick takes the login item over\.$/\1/p')
    [ -n "$build_tree" ] && [[ $(realpath "$tarnwick") == "$(realpath "$build_tree")"/* ]] ||
        fail "the second line did not name tarnwick's build tree:"$'\n'"$(terminal_lines)"
    told=$(terminal_lines | grep -cxF -- "$login_item" || true)
    [ "$launch" = first ] && expected=1 || expected=0
    [ "$told" -eq "$expected" ] ||
        fail "the login item's line came $told times, not $expected:"$'\n'"$(terminal_lines)"
    quit_without_pairing
done

step "a session with only a Wayland display gets past the display check"
# A socket file is all the check looks for; Qt draws offscreen, since nothing answers on it.
/usr/bin/python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$XDG_RUNTIME_DIR/wayland-only"
terminal_environment=(-u DISPLAY WAYLAND_DISPLAY=wayland-only QT_QPA_PLATFORM=offscreen)
launch_on_terminal
eventually 20 says "Your Mac, ready to go." || fail "tarnwick did not start:"$'\n'"$(terminal_lines)"
! says "$no_display" || fail "tarnwick said “$no_display”"
quit_without_pairing
rm -f "$XDG_RUNTIME_DIR/wayland-only"

passed

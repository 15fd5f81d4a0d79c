#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The headless Wayland desktop of scripts/with-wayland, seen by a real client run as root:
# wayland_input_log comes up fullscreen at the output's size. On sway, what wtype types arrives as
# a key and its text, and SIGUSR1 changes what the screen shows. On mutter, its RemoteDesktop and
# ScreenCast API is on the session bus, and keys, buttons and scroll steps sent through it arrive
# by their evdev codes under mutter's keymap. Ending the compositor (by the PID the wrapper gives)
# ends the client.
#   wayland_stack.sh sway|mutter WIDTHxHEIGHT WAYLAND_INPUT_LOG
# Runs inside scripts/with-wayland.
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: wayland_stack.sh sway|mutter WIDTHxHEIGHT WAYLAND_INPUT_LOG" >&2; exit 2; }
stack=$1
size=$2
input_log=$3
test_name=wayland_stack_$stack
source "$(dirname "${BASH_SOURCE[0]}")/desktop.bash"

[ -n "${WAYLAND_DISPLAY:-}" ] && [ -n "${TARNWICK_TEST_COMPOSITOR_PID:-}" ] ||
    fail "not inside scripts/with-wayland"

# The client's lines contain LINE... in this order, with other lines between them or not.
logged_in_order() {
    local wanted=("$@") line
    local -i next=0
    while IFS= read -r line; do
        [ "$line" != "${wanted[next]}" ] || next+=1
        ((next < ${#wanted[@]})) || return 0
    done <"$work/client.log"
    return 1
}

logged() {
    grep -sqxF -- "$1" "$work/client.log"
}

step "the client comes up fullscreen"
start client.log "$input_log"
client_pid=${started[-1]}
eventually 10 logged "ready ${size/x/ }" || fail "no “ready ${size/x/ }” from the client"

case "$stack" in
sway)
    for program in wtype grim; do
        command -v "$program" >/dev/null || fail "$program is missing (install the Debian package $program)"
    done

    step "wtype types “a”"
    # wtype makes a keyboard of its own with its own keymap, in which "a" is whichever key it
    # chose; sway loses a key sent before it has set that keyboard up, hence the pause.
    wtype -s 300 a
    key_typed() {
        local press
        press=$(grep -s -m 1 '^key [0-9]* pressed$' "$work/client.log") || return 1
        logged_in_order "$press" "text a" "${press% pressed} released"
    }
    eventually 5 key_typed || fail "no key press, “text a” and key release from the client"

    step "SIGUSR1 changes what the screen shows"
    screen() {
        grim -t ppm - | md5sum
    }
    before=$(screen)
    kill -USR1 "$client_pid"
    screen_changed() {
        [ "$(screen)" != "$before" ]
    }
    eventually 5 screen_changed || flunk "the screen stayed the same after SIGUSR1"
    ;;
mutter)
    step "mutter's API is on the session bus"
    for name in org.gnome.Mutter.RemoteDesktop org.gnome.Mutter.ScreenCast; do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner "string:$name" | grep -q 'boolean true' ||
            flunk "nobody owns $name"
    done

    step "RemoteDesktop input reaches the client"
    mkfifo "$work/input"
    /usr/bin/python3 "$e2e_dir/mutter_input.py" <"$work/input" >"$work/mutter_input.log" 2>&1 &
    started+=($!)
    exec {input}>"$work/input"
    # Written to a pipe whose reader may have ended: an error to report, not a signal to die of.
    trap '' PIPE
    send() {
        echo "$*" >&"$input" 2>/dev/null || fail "mutter_input.py ended"
    }
    # Input sent before the session's devices exist, or before the client has the pointer and the
    # keyboard, is lost: what comes first is sent again until some of it arrives.
    pointer_arrived() {
        send motion 1 0
        grep -sq '^motion ' "$work/client.log"
    }
    eventually 10 pointer_arrived || fail "no pointer motion reached the client"
    key_arrived() {
        send key 30
        logged "key 30 pressed"
    }
    eventually 10 key_arrived || fail "no key reached the client"
    logged "keymap English (US)" || flunk "no “keymap English (US)” from the client"
    eventually 5 logged_in_order "key 30 pressed" "text a" "key 30 released" ||
        flunk "no “key 30 pressed”, “text a”, “key 30 released” from the client"
    send button 272
    send scroll 1
    eventually 5 logged_in_order "button 272 pressed" "button 272 released" "axis_discrete vertical 1" ||
        flunk "no “button 272 pressed”, “button 272 released”, “axis_discrete vertical 1” from the client"
    exec {input}>&-
    ;;
esac

step "ending the compositor ends the client"
kill -TERM "$TARNWICK_TEST_COMPOSITOR_PID"
finish "$client_pid" 10 || fail "the client still runs after its compositor ended"
[ "$ended_status" -ne 0 ] || flunk "the client ended with status 0 when its compositor went away"
grep -qF "the connection to the compositor broke" "$work/client.log" ||
    flunk "the client did not say that its connection broke"

passed

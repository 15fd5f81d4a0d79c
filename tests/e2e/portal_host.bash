# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# What the portal suites share, sourced after desktop.bash: the real tarnwick as the desktop's
# user, since the portal serves no one else, on a pseudo-terminal so that it prints its status
# lines; what it printed; the keyring's items; the frames a phone saved. Before sourcing, the test
# sets tarnwick, code and keyring_service, and runs inside scripts/with-wayland and
# scripts/with-avahi.

desktop_user=$TARNWICK_TEST_WAYLAND_USER
desktop_home=$TARNWICK_TEST_WAYLAND_HOME
chmod 711 "$work"
# The build and source trees may sit where the desktop's user cannot reach (under /root, say): what
# it runs, it runs from copies.
mkdir -m 755 "$work/bin"
cp "$tarnwick" "$work/bin/"
tarnwick=$work/bin/$(basename "$tarnwick")
mkdir -m 777 "$work/frames"

# Runs COMMAND as the desktop's user in its session, with Tarnwick's logs of the portal on.
as_desktop_user=(setpriv --reuid="$desktop_user" --regid="$desktop_user" --init-groups -- env -i
    HOME="$desktop_home" PATH=/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="$TARNWICK_TEST_WAYLAND_RUNTIME_DIR"
    XDG_DATA_HOME="$desktop_home/data" XDG_CONFIG_HOME="$desktop_home/config" XDG_CACHE_HOME="$desktop_home/cache"
    XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP="$XDG_CURRENT_DESKTOP" WAYLAND_DISPLAY="$WAYLAND_DISPLAY"
    DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS"
    AT_SPI_BUS_ADDRESS="${AT_SPI_BUS_ADDRESS:-}" TARNWICK_BACKEND=portal QT_QPA_PLATFORM=offscreen
    QT_LOGGING_RULES="tarnwick.platform.portal=true;tarnwick.platform.pipewire=true;tarnwick.host=true;tarnwick.capture=true")

# tarnwick as that user, with NAME=VALUE words over its environment, printing to host-N.log.
host_runs=0
start_host() {
    host_runs=$((host_runs + 1))
    start "host-$host_runs.err" script -qefc "$(printf '%q ' "${as_desktop_user[@]}" "$@" "$tarnwick")" \
        "$work/host-$host_runs.log"
    host_script=${started[-1]}
}

# Quiet before script has made the file.
host_log() {
    { tr -d '\r' <"$work/host-$host_runs.log"; } 2>/dev/null
}

shows() {
    host_log | grep -qxF -- "$1"
}

shown_count() {
    host_log | grep -cxF -- "$1" || true
}

# The last status line tarnwick printed: pairing lines and its logs left out.
last_status() {
    host_log | grep -v -e '^Pairing code: ' -e '^Pairing link: ' -e '^tarnwick\.' -e '^qt\.' | tail -n 1
}

last_status_is() {
    [ "$(last_status)" = "$1" ]
}

# The capture stopped, and sharing with it: no phone is waited for.
sharing_stopped_by_capture() {
    last_status | grep -q '^Screen capture stopped: ' && ! last_status | grep -q ' Ready for another connection\.$'
}

# The port of the last pairing line.
host_port() {
    host_log | grep -o "^Pairing code: $code · Port [0-9]*$" | tail -n 1 | grep -o '[0-9]*$'
}

restore_token() {
    secret-tool lookup service "$keyring_service" account portal-restore-token
}

# The host, started by start_host, and whatever script ran it, stopped and reaped.
stop_host() {
    stop "$host_script"
}

frames_saved() {
    find "$work/frames" -name 'frame-*.jpg' | wc -l
}

frame_name() {
    printf '%s/frames/frame-%06d.jpg' "$work" "$1"
}

at_least_frames() {
    [ "$(frames_saved)" -ge "$1" ]
}

# The count of frames once none has come for a second: the portal's stream may hand over its first
# image more than once while it settles its buffers, the later the busier the machine. At most
# SECONDS; none for a stream that never settles.
frames_settled() {
    local deadline=$((${EPOCHREALTIME/./} + $1 * 1000000)) count=-1
    while [ "$count" != "$(frames_saved)" ]; do
        ((${EPOCHREALTIME/./} < deadline)) || return 1
        count=$(frames_saved)
        sleep 1
    done
    echo "$count"
}

at_least_shown() {
    [ "$(shown_count "$2")" -ge "$1" ]
}

# The size of a JPEG as WIDTHxHEIGHT, from the file's own header.
jpeg_size() {
    file -b "$1" | grep -q '^JPEG image data' || return 1
    file -b "$1" | grep -o ', [0-9]*x[0-9]*,' | tr -d ', '
}

# Every frame saved so far decodes at WIDTHxHEIGHT.
frames_sized() {
    local frame size
    for frame in "$work"/frames/*.jpg; do
        size=$(jpeg_size "$frame") || fail "$(basename "$frame") is not a JPEG: $(file -b "$frame")"
        [ "$size" = "$1" ] || fail "$(basename "$frame") is $size, not $1"
    done
}

# A phone named NAME (its output in NAME.out) gets a frame at once, none while the screen is still
# and another once the client changes, all 1440x810 of a 1920x1080 display whose input is allowed
# or not (true or false), and its leaving ends the session.
phone_sees_frames() {
    local name=$1 input_allowed=$2
    "$connect" --host 127.0.0.1 --port "$port" --code "$code" --save "$work/frames" \
        >"$work/$name.out" 2>"$work/$name.err" &
    local phone=$!
    eventually 10 at_least_frames 1 || fail "no first frame arrived"
    local still
    still=$(frames_settled 10) || fail "frames kept coming while the screen was still"
    sleep 2
    [ "$(frames_saved)" -eq "$still" ] || fail "$(($(frames_saved) - still)) frames arrived while the screen was still"
    kill -USR1 "$client_pid"
    eventually 10 at_least_frames $((still + 1)) || fail "no frame arrived after the screen changed"
    cmp -s "$(frame_name "$still")" "$(frame_name $((still + 1)))" &&
        fail "the frame after the change shows the same screen as the one before"
    frames_sized 1440x810
    local hello
    hello=$(jq -c 'select(.hello) | .hello' "$work/$name.out")
    [ "$(jq '.width, .height' <<<"$hello" | paste -sd x)" = 1920x1080 ] || fail "the hello does not name 1920×1080: $hello"
    [ "$(jq -r 'select(.status) | .status.inputAllowed' "$work/$name.out" | sort -u)" = "$input_allowed" ] ||
        fail "the phone's input allowed is not $input_allowed: $(cat "$work/$name.out")"
    kill -TERM "$phone"
    wait "$phone" 2>/dev/null || true
    eventually 10 shows "The other device disconnected. Ready for another connection." ||
        fail "the session did not end when the phone left"
}

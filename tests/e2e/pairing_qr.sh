#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The pairing QR code as a phone's camera meets it: a screenshot of the X screen, decoded by
# zbarimg, holds the pairing link of this host (the id and the service name that DNS-SD
# advertises, the code the window shows), and a phone that knows only what the link and DNS-SD
# say pairs and receives frames.
#   pairing_qr.sh TARNWICK TARNWICK_CONNECT
# Runs inside scripts/with-xvfb, scripts/with-secret-service and scripts/with-avahi.
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: pairing_qr.sh TARNWICK TARNWICK_CONNECT" >&2; exit 2; }
tarnwick=$1
connect=$2
test_name=pairing_qr
source "$(dirname "${BASH_SOURCE[0]}")/desktop.bash"

step "the window shows the QR code while sharing"
start_accessibility_bus
start_tray
# The reader scrolls the QR code into view through the accessibility bus.
tarnwick_environment=(QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
start_tarnwick
eventually 20 window_shown || fail "no window titled “Tarnwick” appeared"
window=$(tarnwick_window)
eventually 15 menu_has_code || fail "no pairing code in the menu: $(tray rows 2>&1)"
code=$(menu_code)
qr_shown() {
    tarnwick_running
    window_accessibility show "$tarnwick_pid" "$window" "Tarnwick pairing QR code" 2>/dev/null
}
eventually 10 qr_shown || fail "the QR code is not in view: $(window_accessibility show "$tarnwick_pid" "$window" \
    "Tarnwick pairing QR code" 2>&1)"

step "zbarimg reads one pairing link off the screen"
read -r width height < <(xdpyinfo | awk '/dimensions:/ { split($2, size, "x"); print size[1], size[2] }')
ffmpeg -loglevel error -f x11grab -draw_mouse 0 -video_size "${width}x${height}" -i "$DISPLAY" -frames:v 1 \
    "$work/screen.png" || fail "could not take a screenshot"
zbarimg --quiet --raw -Sdisable -Sqrcode.enable "$work/screen.png" >"$work/symbols" || fail "zbarimg found no code on the screen"
[ "$(wc -l <"$work/symbols")" -eq 1 ] || fail "zbarimg found more than one code: $(cat "$work/symbols")"
link=$(cat "$work/symbols")
[[ "$link" == pellomark-pair:* ]] || fail "the QR code holds “$link”, not a pairing link"
payload=${link#pellomark-pair:}
[[ "$payload" =~ ^[A-Za-z0-9+/]*={0,2}$ ]] && ((${#payload} % 4 == 0)) ||
    fail "“$payload” is not padded standard Base64 on one line"
json=$(base64 -d <<<"$payload") || fail "“$payload” does not decode as Base64"

step "the link names this host, its service and the code shown"
read_service
jq -e . >/dev/null <<<"$json" || fail "the link's payload is not JSON: $json"
# One compact object with its keys in ascending order, as jq writes it back.
[ "$(jq -cS . <<<"$json")" = "$json" ] || fail "the payload is not compact with sorted keys: $json"
[ "$(jq -r 'keys_unsorted | join(",")' <<<"$json")" = code,hostID,name,version ] ||
    fail "the payload's keys are not code, hostID, name, version: $json"
[ "$(jq .version <<<"$json")" = 1 ] || fail "the payload's version is not 1: $json"
[ "$(jq -r .hostID <<<"$json")" = "$service_id" ] || fail "the payload's hostID is not the advertised id $service_id: $json"
[ "$(jq -r .name <<<"$json")" = "$service_name" ] ||
    fail "the payload's name is not the advertised service name “$service_name”: $json"
[ "$(jq -r .code <<<"$json")" = "$code" ] || fail "the payload's code is not the code $code of the menu: $json"
window_accessibility show "$tarnwick_pid" "$window" "$code" || fail "the window does not show the code $code"

step "a phone pairs with the code of the link and receives frames"
# The first frame shows the screen as it is; each later one follows a change on it.
mkdir "$work/frames"
colours=('#2a6f97' '#972a6f')
"$connect" --host 127.0.0.1 --port "$service_port" --code - --frames 3 --save "$work/frames" \
    <<<"$(jq -r .code <<<"$json")" >"$work/phone.log" 2>&1 &
started+=($!)
phone_pid=$!
for frame in 1 2 3; do
    frame_saved() {
        tarnwick_running
        test -s "$work/frames/frame-00000$frame.jpg"
    }
    eventually 15 frame_saved || fail "frame $frame did not arrive"
    [ "$frame" -eq 3 ] || xsetroot -solid "${colours[frame - 1]}"
done
finish "$phone_pid" 10 || fail "the phone did not end after three frames"
[ "$ended_status" -eq 0 ] || fail "tarnwick-connect exited $ended_status"
[ "$(jq -r 'select(.hello) | .hello.hostID' "$work/phone.log")" = "$service_id" ] ||
    fail "the phone reached a host other than $service_id"

passed

#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Every log category on, through a whole run of the real tarnwick at login with a tray: a phone
# pairs with a known code, is streamed to and moves the pointer, and tarnwick quits on SIGTERM.
# What it logged has lines of every subsystem the run went through, and neither the pairing code,
# in any typed form, nor the key derived from it.
#   logging.sh TARNWICK TARNWICK_CONNECT
# Runs inside scripts/with-xvfb, scripts/with-secret-service and scripts/with-avahi.
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: logging.sh TARNWICK TARNWICK_CONNECT" >&2; exit 2; }
tarnwick=$1
connect=$2
test_name=logging
source "$(dirname "${BASH_SOURCE[0]}")/desktop.bash"

code=ABCD-EFGH-JK23
# The key as both sides derive it: SHA-256 of the label and the code without its dashes.
key_hex=$(printf '%s' "tarnwick-psk-label-v1${code//-/}" | openssl dgst -sha256 -binary | xxd -p -c 64)
key_base64=$(xxd -r -p <<<"$key_hex" | base64 -w 0)

step "a code in the keyring and a tray before tarnwick starts"
printf '%s' "\"$code\"" | secret-tool store --label="Tarnwick pairing" service org.tarnwick.Tarnwick.pairing \
    account host-code || fail "could not pre-store the pairing code"
start_tray

step "tarnwick at login, with every category on"
tarnwick_environment=(QT_LOGGING_RULES='tarnwick.*=true')
start_tarnwick --login-item
read_service

step "a phone pairs, is streamed to and moves the pointer"
"$connect" --host 127.0.0.1 --port "$service_port" --code "$code" --frames 1 --input move:10,10 \
    >"$work/client.out" 2>"$work/client.log" || fail "tarnwick-connect failed"
session_logged() {
    grep -q '^tarnwick.host: Session over (' "$work/tarnwick.log"
}
eventually 10 session_logged || fail "the session's end was never logged"

step "tarnwick quits on SIGTERM"
kill -TERM "$tarnwick_pid"
finish "$tarnwick_pid" 15 || fail "tarnwick was still running 15 s after SIGTERM"
[ "$ended_status" -eq 0 ] || fail "tarnwick exited with status $ended_status"

step "every subsystem of the run logged"
for category in host transport pairing capture startup ui platform.x11 platform.avahi platform.secretservice \
    platform.desktop platform.autostart platform.shell platform.instance; do
    grep -q "^tarnwick\.$category: " "$work/tarnwick.log" || flunk "no line of tarnwick.$category"
done

step "no secret in the log"
for secret in "$code" "${code//-/}" "$key_hex" "$key_base64"; do
    ! grep -qiF -- "$secret" "$work/tarnwick.log" || flunk "the log holds $secret"
done
# The pairing link carries the code too, encoded.
! grep -qF 'pellomark-pair:' "$work/tarnwick.log" || flunk "the log holds the pairing link"

passed

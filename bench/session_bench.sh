#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The session benchmark, bench_session, once for each main display size, each on a private desktop
# of its own: an X server of one screen and one monitor of that size, a session bus with a
# keyring, and, innermost, a system bus with Avahi (the outer two give fresh buses).
#   bench/session_bench.sh [--build DIR] [--size WxH]... [BENCH_SESSION_OPTION...]
# DIR is the build with tarnwick and bench_session, build/default unless given; the sizes are
# 1920x1080 and 2560x1440 unless given. The other options go to bench_session (--help there).
# Needs root, for with-avahi's namespaces. Everything the desktops start is stopped by PID.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$repo/build/default
sizes=()
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=${2:?--build needs a directory}; shift 2 ;;
    --size) sizes+=("${2:?--size needs WxH}"); shift 2 ;;
    *) break ;;
    esac
done
[ ${#sizes[@]} -gt 0 ] || sizes=(1920x1080 2560x1440)

for program in "$build/Tarnwick/app/tarnwick" "$build/bench/bench_session"; do
    [ -x "$program" ] || { echo "session_bench.sh: no $program; build first" >&2; exit 2; }
done

for size in "${sizes[@]}"; do
    "$repo/scripts/with-xvfb" --screen "$size" "$repo/scripts/with-secret-service" "$repo/scripts/with-avahi" \
        "$build/bench/bench_session" --tarnwick "$build/Tarnwick/app/tarnwick" "$@"
done

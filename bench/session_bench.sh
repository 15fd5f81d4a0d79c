#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The session benchmark, bench_session, once for each backend and main display size, each on a
# private desktop of its own, then the rows of figures side by side:
#   bench/session_bench.sh [--build DIR] [--backend B]... [--size WxH]... [BENCH_SESSION_OPTION...]
# The backends, in this order unless given (X11 first: the Wayland rows are set against its):
#   x11            an X server of one screen and one monitor of that size (scripts/with-xvfb)
#   wlroots        headless sway (scripts/with-wayland sway)
#   mutter         headless mutter (scripts/with-wayland mutter)
#   portal-gnome   mutter through GNOME's desktop portal, sharing started from the tray and the
#                  portal's dialog answered as a person would (bench/portal_grant.sh)
#   portal-wlr     sway through the wlroots portal, a screen cast alone, granted once before
# each beside a session bus with a keyring and, innermost, a system bus with Avahi. DIR is the
# build with tarnwick, bench_session, bench_vnc_client (x11vnc's viewer in the X11 rows' small
# changes), bench_wayland_desktop and the portal's test library,
# build/default unless given; the sizes are 1920x1080, 2560x1440, 3840x2160 and 5120x2880 unless
# given. The other options go to bench_session (--help there), --cores among them: each run's
# host and ffmpeg are confined to the first that many CPUs this script may run on, so
# `taskset -c 4-7 bench/session_bench.sh` gives 4-7 and 4,5 to the default runs of 4 and 2 cores. A backend whose desktop cannot run fails the
# script, after the others have run. Needs root, for with-avahi's namespaces and the desktop's
# user. Everything the desktops start is stopped by PID.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$repo/build/default
backends=()
sizes=()
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=${2:?--build needs a directory}; shift 2 ;;
    --backend)
        case ${2:-} in
        x11 | wlroots | mutter | portal-gnome | portal-wlr) backends+=("$2") ;;
        *) echo "session_bench.sh: --backend takes x11, wlroots, mutter, portal-gnome or portal-wlr" >&2; exit 2 ;;
        esac
        shift 2 ;;
    --size) sizes+=("${2:?--size needs WxH}"); shift 2 ;;
    *) break ;;
    esac
done
[ ${#backends[@]} -gt 0 ] || backends=(x11 wlroots mutter portal-gnome portal-wlr)
[ ${#sizes[@]} -gt 0 ] || sizes=(1920x1080 2560x1440 3840x2160 5120x2880)

programs=("$build/Tarnwick/app/tarnwick" "$build/bench/bench_session" "$build/bench/bench_vnc_client")
for backend in "${backends[@]}"; do
    case $backend in
    x11) ;;
    portal-wlr) programs+=("$build/bench/bench_wayland_desktop" "$build/tests/support/xdpw_shm_as_dmabuf.so") ;;
    *) programs+=("$build/bench/bench_wayland_desktop") ;;
    esac
done
for program in "${programs[@]}"; do
    [ -e "$program" ] || { echo "session_bench.sh: no $program; build first" >&2; exit 2; }
done

rows=$(mktemp "${TMPDIR:-/tmp}/session-bench-rows.XXXXXX")
trap 'rm -f "$rows"' EXIT
session=("$build/bench/bench_session" --tarnwick "$build/Tarnwick/app/tarnwick" --rows "$rows"
    --vnc-client "$build/bench/bench_vnc_client")
failed=()

for size in "${sizes[@]}"; do
    for backend in "${backends[@]}"; do
        wayland=("$repo/scripts/with-secret-service" "$repo/scripts/with-wayland" --size "$size")
        on_wayland=("$repo/scripts/with-avahi" "${session[@]}" --backend "$backend"
            --desktop-client "$build/bench/bench_wayland_desktop" "$@")
        status=0
        case $backend in
        x11)
            "$repo/scripts/with-xvfb" --screen "$size" "$repo/scripts/with-secret-service" "$repo/scripts/with-avahi" \
                "${session[@]}" --backend x11 "$@" || status=$?
            ;;
        wlroots) "${wayland[@]}" sway "${on_wayland[@]}" || status=$? ;;
        mutter) "${wayland[@]}" mutter "${on_wayland[@]}" || status=$? ;;
        portal-gnome)
            "${wayland[@]}" portal-gnome "$repo/bench/portal_grant.sh" portal-gnome "${on_wayland[@]}" || status=$?
            ;;
        portal-wlr)
            TARNWICK_TEST_XDPW_PRELOAD=$build/tests/support/xdpw_shm_as_dmabuf.so \
                "${wayland[@]}" portal-wlr "$repo/bench/portal_grant.sh" portal-wlr "${on_wayland[@]}" || status=$?
            ;;
        esac
        if [ "$status" -ne 0 ]; then
            echo "session_bench.sh: $backend at $size failed (status $status; what it said is above)" >&2
            failed+=("$backend at $size")
        fi
    done
done

echo
echo "Rows (ms CPU per frame: whole process, capture threads; latency median and p95 in ms; idle CPU s per minute;"
echo "ffmpeg on the same CPUs: CPU per frame on its own threads, latency median on its threads and on one;"
echo "tarnwick's CPU per frame against ffmpeg's on its threads, or a Wayland row's against the X11 row of its size and cores):"
awk -F '\t' 'BEGIN { printf "%-13s %-10s %5s %10s %14s %8s %7s %9s %11s %11s %11s %12s\n", "backend", "size", "cores",
        "CPU/frame", "capture/frame", "latency", "p95", "idle/min", "ffmpeg CPU", "ffmpeg lat", "1 thread", "against" }
    $1 == "x11" { x11[$2 "/" $3] = $4 }
    {
        against = ""
        if ($1 != "x11" && (($2 "/" $3) in x11) && $4 != "-") against = sprintf("%.2f× X11", $4 / x11[$2 "/" $3])
        if ($1 == "x11" && $4 != "-" && $9 != "-") against = sprintf("%.2f ffmpeg", $4 / $9)
        printf "%-13s %-10s %5s %10s %14s %8s %7s %9s %11s %11s %11s %12s\n", $1, $2, $3, $4, $5, $6, $7, $8, $9,
            $10, $11, against
    }' "$rows"
if [ ${#failed[@]} -gt 0 ]; then
    printf 'session_bench.sh: no figures for %s\n' "${failed[@]}" >&2
    exit 1
fi

#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Three runs of scripts/with-avahi side by side: each sees its own service and none of the
# others', also once all three are published.
set -euo pipefail
with_avahi=${1:?usage: with_avahi_isolation.sh PATH_OF_WITH_AVAHI}
shared=$(mktemp -d)
trap 'rm -rf "$shared"' EXIT

one_run() {
    "$with_avahi" bash -c '
        set -euo pipefail
        n=$1 shared=$2
        avahi-publish -s "Run $n" _pellomark._tcp "4100$n" "id=run-$n" >/dev/null 2>&1 &
        publisher=$!
        trap "kill $publisher; wait $publisher || true" EXIT
        seen() { avahi-browse -rpt _pellomark._tcp | grep "^=" | grep -o "id=run-[0-9]" | sort -u | tr "\n" " "; }
        for ((i = 0; i < 100; i++)); do
            [[ "$(seen)" == *"id=run-$n "* ]] && break
            sleep 0.1
        done
        touch "$shared/published-$n"
        for ((i = 0; i < 300; i++)); do
            [ -e "$shared/published-1" ] && [ -e "$shared/published-2" ] && [ -e "$shared/published-3" ] && break
            sleep 0.1
        done
        now=$(seen)
        if [ "$now" != "id=run-$n " ]; then
            echo "run $n sees: ${now:-nothing}" >&2
            exit 1
        fi
    ' one_run "$1" "$shared"
}

one_run 1 &
first=$!
one_run 2 &
second=$!
one_run 3 &
third=$!
status=0
wait "$first" || status=1
wait "$second" || status=1
wait "$third" || status=1
exit "$status"

#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# A manual page formats without a warning from man or groff, and names every option its program's
# --help lists, so the two cannot drift apart.
#   manual_page.sh PAGE PROGRAM
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: manual_page.sh PAGE PROGRAM" >&2; exit 2; }
page=$1
program=$2

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

command -v man >/dev/null || fail "man is missing (scripts/install-deps installs man-db)"

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) ||
    fail "man could not format $page: $warnings"
[ -z "$warnings" ] || fail "man warns about $page:"$'\n'"$warnings"

options=$("$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || fail "$program --help lists no options"
for option in $options; do
    # In roff every hyphen of an option is written \-.
    grep -qF -- "${option//-/\\-}" "$page" || fail "$page does not mention $option, which $program --help lists"
done

echo "PASS: $page formats cleanly and names every option of $program"

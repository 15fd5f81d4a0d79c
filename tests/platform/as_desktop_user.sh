#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Runs COMMAND as the user of scripts/with-wayland's desktop, in that user's session, since the
# desktop portal serves no one else:
#   as_desktop_user.sh COMMAND [ARG...]
# Runs inside scripts/with-wayland.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: as_desktop_user.sh COMMAND [ARG...]" >&2; exit 2; }
[ -n "${TARNWICK_TEST_WAYLAND_USER:-}" ] || { echo "as_desktop_user.sh: not inside scripts/with-wayland" >&2; exit 2; }
home=$TARNWICK_TEST_WAYLAND_HOME

# The build and source trees may sit where that user cannot reach (under /root, say): what it runs,
# it runs from copies in a folder of their own.
copies=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-desktop-user.XXXXXXXX")
chmod 755 "$copies"
trap 'rm -rf "$copies"' EXIT
reachable_copy() {
    [ -n "$1" ] || return 0
    cp "$1" "$copies/"
    printf '%s' "$copies/$(basename "$1")"
}
program=$(reachable_copy "$1")
shift
TARNWICK_TEST_INPUT_LOG=$(reachable_copy "${TARNWICK_TEST_INPUT_LOG:-}")
TARNWICK_TEST_PORTAL_DIALOG=$(reachable_copy "${TARNWICK_TEST_PORTAL_DIALOG:-}")

# Not exec: the copies go once the command has ended.
status=0
setpriv --reuid="$TARNWICK_TEST_WAYLAND_USER" --regid="$TARNWICK_TEST_WAYLAND_USER" --init-groups -- env -i \
    HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="$TARNWICK_TEST_WAYLAND_RUNTIME_DIR" \
    XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_SESSION_TYPE=wayland \
    XDG_CURRENT_DESKTOP="$XDG_CURRENT_DESKTOP" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" \
    DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" AT_SPI_BUS_ADDRESS="${AT_SPI_BUS_ADDRESS:-}" \
    TARNWICK_TEST_PORTAL_PID="${TARNWICK_TEST_PORTAL_PID:-}" \
    TARNWICK_TEST_INPUT_LOG="$TARNWICK_TEST_INPUT_LOG" TARNWICK_TEST_PORTAL_DIALOG="$TARNWICK_TEST_PORTAL_DIALOG" \
    QT_LOGGING_RULES="${QT_LOGGING_RULES:-}" "$program" "$@" || status=$?
exit "$status"

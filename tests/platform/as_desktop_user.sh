#!/usr/bin/env bash
# Runs COMMAND as the user of scripts/with-wayland's desktop, in that user's session, since the
# desktop portal serves no one else:
#   as_desktop_user.sh COMMAND [ARG...]
# Runs inside scripts/with-wayland.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: as_desktop_user.sh COMMAND [ARG...]" >&2; exit 2; }
[ -n "${TARNWICK_TEST_WAYLAND_USER:-}" ] || { echo "as_desktop_user.sh: not inside scripts/with-wayland" >&2; exit 2; }
home=$TARNWICK_TEST_WAYLAND_HOME
exec setpriv --reuid="$TARNWICK_TEST_WAYLAND_USER" --regid="$TARNWICK_TEST_WAYLAND_USER" --init-groups -- env -i \
    HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="$TARNWICK_TEST_WAYLAND_RUNTIME_DIR" \
    XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_SESSION_TYPE=wayland \
    XDG_CURRENT_DESKTOP="$XDG_CURRENT_DESKTOP" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" \
    DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" AT_SPI_BUS_ADDRESS="${AT_SPI_BUS_ADDRESS:-}" \
    TARNWICK_TEST_PORTAL_PID="${TARNWICK_TEST_PORTAL_PID:-}" \
    TARNWICK_TEST_INPUT_LOG="${TARNWICK_TEST_INPUT_LOG:-}" TARNWICK_TEST_PORTAL_DIALOG="${TARNWICK_TEST_PORTAL_DIALOG:-}" \
    QT_LOGGING_RULES="${QT_LOGGING_RULES:-}" "$@"

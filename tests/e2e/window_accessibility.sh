#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The host window as a screen reader meets it, through the accessibility bus: the texts, images
# and buttons a person can scroll to while sharing and while not, and sharing stopped and started
# again by pressing the big button through AT-SPI.
#   window_accessibility.sh TARNWICK
# Runs inside scripts/with-xvfb, scripts/with-secret-service and scripts/with-avahi.
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: window_accessibility.sh TARNWICK" >&2; exit 2; }
tarnwick=$1
test_name=window_accessibility
source "$(dirname "${BASH_SOURCE[0]}")/desktop.bash"

# Every named node a person can scroll to, as ROLE<tab>NAME lines, into $work/nodes.
read_window() {
    window_accessibility texts "$tarnwick_pid" "$window" >"$work/nodes" ||
        fail "could not read the window: $(cat "$work/nodes")"
}

# Each ROLE<tab>NAME line of the here-document is in the window, or, after "--absent", is not.
expect_nodes() {
    local presence=present line
    while IFS= read -r line; do
        [ -n "$line" ] || continue
        if [ "$line" = --absent ]; then
            presence=absent
        elif grep -qxF -- "$line" "$work/nodes"; then
            [ "$presence" = present ] || fail "the window shows “${line//$'\t'/: }”; it reads"$'\n'"$(cat "$work/nodes")"
        else
            [ "$presence" = absent ] || fail "the window lacks “${line//$'\t'/: }”; it reads"$'\n'"$(cat "$work/nodes")"
        fi
    done
}

# The texts of the window whatever the state of sharing.
expect_lasting_nodes() {
    expect_nodes <<'NODES'
label	TARNWICK
label	Your screen. Your devices.
label	You can stop sharing at any time.
image	Tarnwick on a Mac and iPhone Zud
check box	Launch at login
check box	Start sharing automatically
label	Keep your Mac awake and on the same Wi-Fi.
push button	Reset pairing…
NODES
}

# The window reads as while sharing with CODE, reachable at HOST and PORT, no phone connected.
expect_sharing_nodes() {
    expect_lasting_nodes
    expect_nodes <<NODES
label	ENTER THIS CODE ON YOUR IPHONE
image	Tarnwick pairing QR code
label	Scan with Tarnwick on your iPhone or iPad, or enter the code below.
label	$1
label	Manual connection: $2 · Port $3
push button	Stop sharing
--absent
push button	Start sharing
NODES
}

expect_nodes_while_not_sharing() {
    expect_lasting_nodes
    expect_nodes <<NODES
push button	Start sharing
label	Sharing is off.
--absent
label	ENTER THIS CODE ON YOUR IPHONE
image	Tarnwick pairing QR code
label	$code
push button	Stop sharing
NODES
    ! grep -q $'^label\tManual connection: ' "$work/nodes" || fail "the window still shows how to connect by hand"
}

# The big button reads TITLE, wherever it is scrolled to.
button_reads() {
    tarnwick_running
    window_accessibility show "$tarnwick_pid" "$window" "$1" 2>/dev/null
}

step "tarnwick registers on the accessibility bus"
start_accessibility_bus
start_tray
# Qt offers its windows to the accessibility bus only when asked to or when a screen reader runs.
tarnwick_environment=(QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
start_tarnwick
eventually 20 window_shown || fail "no window titled “Tarnwick” appeared"
window=$(tarnwick_window)

step "the window while sharing, as it starts by itself"
eventually 15 menu_has_code || fail "no pairing code in the menu: $(tray rows 2>&1)"
code=$(menu_code)
read_service
eventually 10 button_reads "Stop sharing" || fail "the window has no “Stop sharing” button"
read_window
expect_sharing_nodes "$code" "$service_host" "$service_port"

step "pressing “Stop sharing” through AT-SPI stops sharing"
window_accessibility press "$tarnwick_pid" "$window" "Stop sharing" || fail "could not press “Stop sharing”"
eventually 10 button_reads "Start sharing" || fail "the button did not turn into “Start sharing”"
# The next start's port is read from DNS-SD, where this one's must not linger.
eventually 10 service_withdrawn || fail "the service was still advertised once sharing was off"
read_window
expect_nodes_while_not_sharing

step "pressing “Start sharing” through AT-SPI starts sharing"
window_accessibility press "$tarnwick_pid" "$window" "Start sharing" || fail "could not press “Start sharing”"
eventually 15 button_reads "Stop sharing" || fail "the button did not turn into “Stop sharing”"
for shown in "ENTER THIS CODE ON YOUR IPHONE" "Tarnwick pairing QR code" "$code"; do
    window_accessibility show "$tarnwick_pid" "$window" "$shown" || fail "“$shown” is not shown once sharing"
done

passed

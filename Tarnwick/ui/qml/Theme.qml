// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

pragma Singleton
import QtQuick

// The window's colours and text sizes, in one place.
QtObject {
    readonly property color brandAccent: Qt.rgba(0.83, 0.90, 0.75, 1)
    readonly property color brandBase: Qt.rgba(0.055, 0.06, 0.065, 1)
    // The startup switches, when on.
    readonly property color switchTint: Qt.rgba(0.65, 0.89, 0.55, 1)
    // The desktop palette's orange in its dark appearance, for warnings.
    readonly property color orange: "#ff9f0a"

    // The named text styles, in logical pixels.
    readonly property int title3: 15
    readonly property int subheadline: 11
    readonly property int caption: 10
    readonly property int caption2: 10

    function white(opacity) {
        return Qt.rgba(1, 1, 1, opacity)
    }
    function accent(opacity) {
        return Qt.rgba(brandAccent.r, brandAccent.g, brandAccent.b, opacity)
    }
    function symbol(name) {
        return Qt.resolvedUrl("art/symbols/" + name + ".svg")
    }
    function art(name) {
        return Qt.resolvedUrl("art/" + name + ".svg")
    }
}

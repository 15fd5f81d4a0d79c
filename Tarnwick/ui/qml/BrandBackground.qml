// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Tarnwick.Ui

// The textured dark surface behind the window's content. It takes no input: clicks and scrolls
// go to what lies above it.
Item {
    Rectangle {
        anchors.fill: parent
        color: Theme.brandBase
    }
    TiledImage {
        anchors.fill: parent
        source: Theme.art("BrandSurface")
        opacity: 0.25
        Accessible.ignored: true
    }
}

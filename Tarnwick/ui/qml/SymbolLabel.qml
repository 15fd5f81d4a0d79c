// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Tarnwick.Ui

// A symbol before a text, both in the text's colour and size.
Row {
    id: label

    property string symbol
    property alias text: caption.text
    property alias color: caption.color
    property alias font: caption.font

    spacing: 6

    Symbol {
        id: icon
        anchors.verticalCenter: parent.verticalCenter
        width: Math.round(caption.font.pixelSize * 1.3)
        height: width
        source: Theme.symbol(label.symbol)
        color: caption.color
        Accessible.ignored: true
    }
    Caption {
        id: caption
        width: label.width > 0 ? label.width - icon.width - label.spacing : implicitWidth
        anchors.verticalCenter: parent.verticalCenter
    }
}

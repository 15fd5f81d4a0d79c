// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls.Basic

// A borderless button that reads like a link, in the accent colour.
AbstractButton {
    id: button

    property int pixelSize: Theme.caption

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    activeFocusOnTab: true
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Text {
        id: label
        text: button.text
        color: Theme.brandAccent
        opacity: button.pressed ? 0.6 : 1
        font.pixelSize: button.pixelSize
        font.underline: button.hovered || button.visualFocus
        textFormat: Text.PlainText
        Accessible.ignored: true
    }
}

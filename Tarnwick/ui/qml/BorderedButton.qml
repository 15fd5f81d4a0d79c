// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls.Basic

// The platform's bordered button, tinted with the accent.
Button {
    id: button

    property color textColor: Theme.brandAccent

    font.pixelSize: Theme.subheadline
    padding: 4
    leftPadding: 12
    rightPadding: 12
    Accessible.name: text
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Text {
        text: button.text
        font: button.font
        color: button.textColor
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        Accessible.ignored: true
    }
    background: Rectangle {
        radius: 6
        color: Theme.accent(button.down ? 0.28 : 0.16)
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.brandAccent
    }
}

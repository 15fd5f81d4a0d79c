// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Layouts
import Tarnwick.Ui

// One permission: granted (a check mark) or pending (a dashed circle, with the ways to grant it).
RowLayout {
    id: row

    property string title
    property string subtitle
    property bool granted
    signal allow
    signal openSettings

    spacing: 12

    Symbol {
        objectName: "stateSymbol"
        readonly property string name: row.granted ? "checkmark.circle.fill" : "circle.dashed"
        Layout.preferredWidth: 20
        Layout.preferredHeight: 20
        source: Theme.symbol(name)
        color: row.granted ? Theme.brandAccent : Theme.white(0.3)
        Accessible.role: Accessible.Graphic
        Accessible.name: row.granted ? "Granted" : "Not granted yet"
    }
    Column {
        Layout.fillWidth: true
        spacing: 3

        Caption {
            width: parent.width
            text: row.title
            font.pixelSize: Theme.subheadline
            font.weight: Font.Medium
        }
        Caption {
            width: parent.width
            text: row.subtitle
            color: Theme.white(0.4)
        }
    }
    Column {
        visible: !row.granted
        spacing: 6

        BorderedButton {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Allow"
            onClicked: row.allow()
        }
        LinkButton {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Open Settings"
            Accessible.name: "Open " + row.title + " settings"
            onClicked: row.openSettings()
        }
    }
}

// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls.Basic
import Tarnwick.Ui

// The one big button: start sharing, or stop it. Disabled while a start is under way.
AbstractButton {
    id: button

    required property QtObject host

    readonly property string title: host.isSharing ? "Stop sharing" : host.isStarting ? "Starting…" : "Start sharing"
    readonly property string symbol: host.isSharing ? "stop.fill" : "dot.radiowaves.left.and.right"
    readonly property color faceColor: host.isSharing ? "white" : "black"

    enabled: !host.isStarting
    implicitHeight: face.implicitHeight + 28
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    onClicked: {
        if (host.isSharing)
            host.stopSharing()
        else
            host.startSharing(true)
    }

    background: Rectangle {
        radius: 12
        color: button.host.isSharing ? Theme.white(0.08) : Theme.brandAccent
        opacity: button.down ? 0.8 : 1
        border.width: button.visualFocus ? 2 : 0
        border.color: button.host.isSharing ? Theme.brandAccent : "white"
    }
    contentItem: Item {
        Row {
            id: face
            anchors.centerIn: parent
            spacing: 8

            BusyIndicator {
                objectName: "progress"
                visible: button.host.isStarting
                running: visible
                width: 16
                height: 16
                padding: 0
                anchors.verticalCenter: parent.verticalCenter
                Accessible.ignored: true

                // Drawn at once, without the style's fade-in: a start may take only a moment.
                contentItem: Item {
                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: "transparent"
                        border.width: 2
                        border.color: Qt.rgba(0, 0, 0, 0.25)
                    }
                    Rectangle {
                        x: parent.width / 2 - width / 2
                        width: 4
                        height: 4
                        radius: 2
                        color: button.faceColor
                    }
                    RotationAnimator on rotation {
                        running: button.host.isStarting
                        from: 0
                        to: 360
                        duration: 900
                        loops: Animation.Infinite
                    }
                }
            }
            Symbol {
                width: 14
                height: 14
                anchors.verticalCenter: parent.verticalCenter
                source: Theme.symbol(button.symbol)
                color: button.faceColor
                Accessible.ignored: true
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.title
                color: button.faceColor
                font.pixelSize: 13
                font.weight: Font.DemiBold
                Accessible.ignored: true
            }
        }
    }
}

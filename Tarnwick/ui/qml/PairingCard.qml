// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Tarnwick.Ui

// The code to enter on the phone, its QR code until a phone is connected, and the way to connect
// by hand.
Rectangle {
    id: card

    required property QtObject host

    implicitHeight: column.implicitHeight + 40
    radius: 18
    color: Theme.accent(0.06)

    component SelectableText: TextEdit {
        readOnly: true
        selectByMouse: true
        selectByKeyboard: true
        activeFocusOnTab: true
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        color: "white"
        selectionColor: Theme.accent(0.35)
        selectedTextColor: "white"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Column {
        id: column
        x: 20
        y: 20
        width: card.width - 40
        spacing: 12

        Caption {
            width: column.width
            text: card.host.isConnected ? "CONNECTED TO " + card.host.peerName.toUpperCase() : "ENTER THIS CODE ON YOUR IPHONE"
            color: Theme.brandAccent
            font.pixelSize: 10
            font.bold: true
            font.letterSpacing: 1.8
        }
        Row {
            objectName: "qrRow"
            visible: !card.host.isConnected && card.host.pairingLink !== "" && qrCode.hasImage
            width: column.width
            spacing: 16

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 170
                height: 170
                radius: 12
                color: "white"

                QRCode {
                    id: qrCode
                    x: 10
                    y: 10
                    width: 150
                    height: 150
                    text: card.host.isConnected ? "" : card.host.pairingLink
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "Tarnwick pairing QR code"
                }
            }
            Caption {
                anchors.verticalCenter: parent.verticalCenter
                width: column.width - 170 - parent.spacing
                font.pixelSize: Theme.subheadline
                color: Theme.white(0.7)
                text: "Scan with Tarnwick on your iPhone or iPad, or enter the code below."
            }
        }
        SelectableText {
            objectName: "pairingCode"
            width: column.width
            text: card.host.pairingCode
            font.pixelSize: 28
            font.weight: Font.Medium
            font.family: "monospace"
        }
        Caption {
            width: column.width
            color: Theme.white(0.45)
            text: "Keep this code and QR private. Remembered devices can reconnect while sharing is on. Reset pairing to revoke their saved access."
        }
        SelectableText {
            objectName: "manualConnection"
            visible: card.host.listenerPort > 0
            width: column.width
            text: visible ? "Manual connection: " + card.host.networkHostName + " · Port " + card.host.listenerPort : ""
            font.pixelSize: Theme.caption2
            color: Theme.white(0.4)
        }
    }
}

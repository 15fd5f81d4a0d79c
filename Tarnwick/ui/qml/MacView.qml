// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Layouts
import Tarnwick.Ui

// The whole content of the host window: one column that follows the host's state and turns each
// action into one call of the host.
Item {
    id: view

    required property QtObject host
    // Without a tray the window is the only way out, so it carries Quit itself.
    property bool showsQuit: false
    signal quitRequested

    // True from the click on "Reset pairing…" until the confirmation is answered.
    property bool confirmReset: false

    implicitWidth: 500
    implicitHeight: column.implicitHeight + 64

    // Back from the desktop's settings, the permissions and the login item are read again.
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive) {
                view.host.refreshPermissions()
                view.host.startup.refreshLoginItemState()
            }
        }
    }

    BrandBackground {
        anchors.fill: parent
    }

    Column {
        id: column
        x: 32
        y: 32
        width: view.width - 64
        spacing: 25

        RowLayout {
            objectName: "header"
            width: column.width
            spacing: 10

            Symbol {
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                source: Theme.art("BrisquillMark")
                color: Theme.brandAccent
                Accessible.ignored: true
            }
            Caption {
                text: "TARNWICK"
                color: Theme.brandAccent
                font.bold: true
                font.letterSpacing: 1.5
            }
            Item {
                Layout.fillWidth: true
            }
            Rectangle {
                objectName: "statusDot"
                Layout.preferredWidth: 8
                Layout.preferredHeight: 8
                radius: 4
                color: view.host.isConnected ? Theme.brandAccent : Theme.white(0.2)
            }
        }
        BrandHero {
            width: column.width
            subtitle: "See and control this Mac from your iPhone or iPad over Wi-Fi."
        }
        PrivacyCard {
            width: column.width
        }
        PermissionStepsCard {
            width: column.width
            host: view.host
        }
        HostStartupSettingsView {
            width: column.width
            settings: view.host.startup
        }
        SymbolLabel {
            objectName: "pointerControl"
            visible: view.host.isConnected
            width: column.width
            symbol: view.host.inputPermission ? "cursorarrow.motionlines" : "hand.raised.fill"
            color: view.host.inputPermission ? Theme.brandAccent : Theme.orange
            text: !view.host.inputPermission
                  ? "Screen viewing works, but macOS is blocking pointer control. Allow " + view.host.controlPermissionName + " above, then reopen the host if it still shows Allow."
                  : view.host.receivedInputCount > 0 ? "Receiving trackpad input from your device"
                                                     : "Control ready — move a finger on the phone’s trackpad"
        }
        SymbolLabel {
            visible: view.host.isConnected
            width: column.width
            symbol: "lock.shield.fill"
            text: "Direct, encrypted connection"
            color: Theme.brandAccent
            font.pixelSize: Theme.subheadline
            font.weight: Font.Medium
        }
        PairingCard {
            visible: view.host.isSharing
            width: column.width
            host: view.host
        }
        Caption {
            objectName: "status"
            width: column.width
            height: Math.max(35, implicitHeight)
            verticalAlignment: Text.AlignTop
            text: view.host.status
            font.pixelSize: Theme.subheadline
            color: Theme.white(0.65)
        }
        StartStopButton {
            objectName: "startStopButton"
            width: column.width
            host: view.host
        }
        SymbolLabel {
            width: column.width
            symbol: "wifi"
            text: "Keep your Mac awake and on the same Wi-Fi."
            color: Theme.white(0.35)
        }
        Row {
            spacing: 24

            LinkButton {
                objectName: "resetPairing"
                text: "Reset pairing…"
                onClicked: {
                    view.confirmReset = true
                    resetConfirmation.open()
                }
            }
            LinkButton {
                objectName: "quit"
                visible: view.showsQuit
                text: "Quit Tarnwick"
                onClicked: view.quitRequested()
            }
        }
    }

    ConfirmationDialog {
        id: resetConfirmation
        objectName: "resetConfirmation"
        title: "Forget all paired devices?"
        message: "Sharing will stop. Your devices will need the new code next time you start sharing."
        acceptText: "Reset pairing"
        destructive: true
        acceptIsDefault: false
        onAccepted: view.host.resetPairing()
        onClosed: view.confirmReset = false
    }
}

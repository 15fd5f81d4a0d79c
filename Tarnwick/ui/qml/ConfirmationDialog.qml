// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// A question on the window with two answers; Escape and the second answer cancel.
Dialog {
    id: dialog

    property string message
    property string acceptText
    property string cancelText: "Cancel"
    // Drawn in red, for an answer that cannot be undone.
    property bool destructive: false
    // The answer that Enter chooses when the dialog opens.
    property bool acceptIsDefault: true

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 380
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 20
    topPadding: 20

    onOpened: (acceptIsDefault ? acceptButton : cancelButton).forceActiveFocus()

    background: Rectangle {
        color: "#26282b"
        radius: 12
        border.width: 1
        border.color: Theme.white(0.12)
    }
    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.45)
    }
    header: Caption {
        text: dialog.title
        font.pixelSize: Theme.title3
        font.weight: Font.DemiBold
        padding: 20
        bottomPadding: 0
    }
    contentItem: Caption {
        text: dialog.message
        font.pixelSize: Theme.subheadline
        color: Theme.white(0.8)
    }
    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 10
        padding: 20
        topPadding: 0

        BorderedButton {
            id: acceptButton
            text: dialog.acceptText
            textColor: dialog.destructive ? "#ff6961" : Theme.brandAccent
            onClicked: dialog.accept()
        }
        BorderedButton {
            id: cancelButton
            text: dialog.cancelText
            onClicked: dialog.reject()
        }
    }
}

// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick

// What is captured, and where it goes.
Rectangle {
    id: card

    implicitHeight: column.implicitHeight + 40
    radius: 18
    color: Theme.accent(0.07)
    border.width: 1
    border.color: Theme.accent(0.2)

    Column {
        id: column
        x: 20
        y: 20
        width: card.width - 40
        spacing: 12

        SymbolLabel {
            width: column.width
            symbol: "lock.shield"
            text: "Your screen. Your devices."
            color: Theme.brandAccent
            font.pixelSize: Theme.title3
            font.weight: Font.DemiBold
        }
        Caption {
            width: column.width
            font.pixelSize: Theme.subheadline
            color: Theme.white(0.8)
            text: "Tarnwick sends your screen directly from your Mac to your paired iPhone or iPad over an encrypted connection. Your screen and keyboard input aren’t sent to our servers."
        }
        Caption {
            width: column.width
            font.pixelSize: Theme.subheadline
            color: Theme.white(0.8)
            text: "macOS calls this “Screen Recording” because the app needs to capture your display to show it on your other device. Tarnwick doesn’t save a video recording, and audio capture is disabled."
        }
        Caption {
            width: column.width
            font.pixelSize: Theme.subheadline
            color: Theme.brandAccent
            text: "You can stop sharing at any time."
        }
    }
}

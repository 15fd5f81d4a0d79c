// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick

// A text of the window as people and screen readers meet it: white unless told, wrapped onto as
// many lines as it needs.
Text {
    color: "white"
    font.pixelSize: Theme.caption
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}

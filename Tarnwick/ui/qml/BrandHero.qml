// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import Tarnwick.Ui

// The block at the top of the window: heading, slogan, the hero picture and a subtitle.
Column {
    id: hero

    property string subtitle

    spacing: 14

    Caption {
        width: hero.width
        horizontalAlignment: Text.AlignHCenter
        text: "MEET YOUR TARNWICK."
        color: Theme.brandAccent
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.letterSpacing: 2.5
    }
    Text {
        id: slogan

        readonly property string opening: "Your pocket remote for "
        readonly property string closing: "Mac."

        width: hero.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.RichText
        text: "<span style=\"font-size:32px; font-weight:500; color:#ffffff\">" + opening + "</span>"
              + "<span style=\"font-family:serif; font-size:35px; font-weight:500; font-style:italic; color:"
              + Theme.brandAccent + "\">" + closing + "</span>"
        Accessible.role: Accessible.StaticText
        Accessible.name: opening + closing
    }
    FadedImage {
        width: hero.width
        height: width / aspectRatio
        source: Theme.art("BrandHero")
        topFade: 0.08
        bottomFade: 0.12
        sideFade: 0.06
        Accessible.role: Accessible.Graphic
        Accessible.name: "Tarnwick on a Mac and iPhone Zud"
    }
    Caption {
        width: hero.width
        horizontalAlignment: Text.AlignHCenter
        text: hero.subtitle
        font.pixelSize: Theme.subheadline
        color: Theme.white(0.7)
    }
}

// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window

// The host window: the main content in a scroll view on the brand's background, dark whatever the
// desktop's theme. Its controller decides what a close does.
Window {
    id: window

    required property QtObject host
    required property QtObject controller

    title: "Tarnwick"
    width: 500
    color: Theme.brandBase

    // Tabbing to a control below or above the visible part scrolls it into view.
    function isWithin(item, ancestor) {
        for (let step = item; step; step = step.parent) {
            if (step === ancestor)
                return true
        }
        return false
    }
    onActiveFocusItemChanged: {
        const item = activeFocusItem
        const flickable = scroll.contentItem
        if (!item || !flickable || !isWithin(item, flickable.contentItem))
            return
        const top = item.mapToItem(flickable.contentItem, 0, 0).y
        const margin = 24
        if (top < flickable.contentY)
            flickable.contentY = Math.max(0, top - margin)
        else if (top + item.height > flickable.contentY + flickable.height)
            flickable.contentY = Math.min(flickable.contentHeight - flickable.height, top + item.height - flickable.height + margin)
    }

    Shortcut {
        enabled: !window.controller.tray.available
        sequence: "Ctrl+Q"
        onActivated: window.controller.quit()
    }

    BrandBackground {
        anchors.fill: parent
    }
    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        MacView {
            objectName: "macView"
            width: scroll.availableWidth
            host: window.host
            showsQuit: !window.controller.tray.available
            onQuitRequested: window.controller.quit()
        }
    }

    Connections {
        target: window.controller
        function onCloseNeedsExplanation() {
            closeExplanation.open()
        }
    }
    ConfirmationDialog {
        id: closeExplanation
        objectName: "closeExplanation"
        title: "Tarnwick will keep running"
        message: window.controller.tray.available
                 ? "Closing this window keeps the host running in the menu bar. Sharing stays on if enabled. Open Tarnwick again to return here, or choose Quit from its menu-bar icon to stop sharing and exit."
                 : "Sharing goes on in the background. Open Tarnwick again to return to this window."
        acceptText: "Keep running"
        onAccepted: window.controller.keepRunningInBackground()
    }
}

// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick

// The two permissions, in the order they are asked for, and help while device control is missing.
Rectangle {
    id: card

    required property QtObject host

    implicitHeight: column.implicitHeight + 40
    radius: 18
    color: Theme.white(0.045)

    Column {
        id: column
        x: 20
        y: 20
        width: card.width - 40
        spacing: 16

        Caption {
            width: column.width
            font.pixelSize: Theme.subheadline
            color: Theme.white(0.8)
            text: "Enable device control first, then Screen Recording. If macOS asks you to quit and reopen after the second step, do so to finish setup."
        }
        StepRow {
            objectName: "deviceControlStep"
            width: column.width
            title: "1. " + card.host.controlPermissionName
            subtitle: "Move the pointer and click"
            granted: card.host.inputPermission
            onAllow: card.host.allowDeviceControl()
            onOpenSettings: card.host.openPrivacySettings("Privacy_Accessibility")
        }
        Rectangle {
            width: column.width
            height: 1
            color: Theme.white(0.05)
        }
        StepRow {
            objectName: "screenRecordingStep"
            width: column.width
            title: "2. Screen Recording"
            subtitle: "Share your main display · enable this last"
            granted: card.host.screenPermission
            onAllow: card.host.allowScreenRecording()
            onOpenSettings: card.host.openPrivacySettings("Privacy_ScreenCapture")
        }
        Column {
            objectName: "permissionHelp"
            visible: !card.host.inputPermission
            width: column.width
            spacing: 8

            Caption {
                width: parent.width
                color: Theme.white(0.5)
                text: "Already enabled in System Settings? Finish enabling both permissions, then reopen the host. If access is still denied, remove its old entry with − and add this exact app using +. An older build’s permission may no longer match."
            }
            LinkButton {
                text: "Show this app in Finder"
                onClicked: card.host.revealAppInFinder()
            }
        }
    }
}

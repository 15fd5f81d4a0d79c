// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

import QtQuick
import QtQuick.Controls.Basic

// Launch at login and the automatic start, with what the desktop says about the login item.
Rectangle {
    id: panel

    required property QtObject settings

    // Which explanation the status row shows: the first rule that applies.
    readonly property int statusRule: {
        if (settings.loginItemError !== "")
            return 1
        if (!settings.launchAtLogin)
            return 6
        // The login item's states in the order of their status numbers.
        switch (settings.loginItemState) {
        case 1: return 2 // enabled
        case 2: return 3 // requires approval
        case 3: return 4 // not found
        default: return 5 // not registered
        }
    }
    readonly property string warning: {
        switch (statusRule) {
        case 1: return settings.loginItemError
        case 3: return "macOS needs your approval to launch Tarnwick at login."
        case 4: return "macOS couldn’t register this copy. Move Tarnwick to Applications and enable launch at login again."
        case 5: return "Launch at login is currently disabled in macOS."
        default: return ""
        }
    }

    implicitHeight: column.implicitHeight + 40
    radius: 18
    color: Theme.white(0.045)

    // Each time the panel comes into view it shows what the desktop says now.
    Component.onCompleted: settings.refreshLoginItemState()
    Connections {
        target: panel.Window.window
        function onVisibleChanged() {
            if (panel.Window.window.visible)
                panel.settings.refreshLoginItemState()
        }
    }

    component StartupSwitch: Switch {
        id: control

        // The switch shows the setting; turning it asks for a change, which may be refused.
        property bool value
        signal changeRequested(bool enabled)

        width: parent.width
        checked: value
        padding: 0
        font.pixelSize: Theme.subheadline
        Accessible.name: text
        Accessible.onPressAction: flip()
        Accessible.onToggleAction: flip()
        Keys.onReturnPressed: flip()
        Keys.onEnterPressed: flip()
        // As a click does: the switch moves, and the setting is asked to follow.
        function flip() {
            toggle()
            toggled()
        }
        onToggled: {
            changeRequested(checked)
            checked = Qt.binding(() => control.value)
        }

        contentItem: Text {
            text: control.text
            font: control.font
            color: "white"
            verticalAlignment: Text.AlignVCenter
            rightPadding: control.indicator.width + 8
            Accessible.ignored: true
        }
        indicator: Rectangle {
            x: control.width - width
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 32
            implicitHeight: 18
            radius: 9
            color: control.checked ? Theme.switchTint : Theme.white(0.2)
            border.width: control.visualFocus ? 2 : 0
            border.color: Theme.brandAccent

            Rectangle {
                x: control.checked ? parent.width - width - 2 : 2
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                radius: 7
                color: "white"
                Behavior on x { NumberAnimation { duration: 120 } }
            }
        }
    }

    Column {
        id: column
        x: 20
        y: 20
        width: panel.width - 40
        spacing: 16

        Column {
            width: column.width
            spacing: 5

            StartupSwitch {
                objectName: "launchAtLoginSwitch"
                text: "Launch at login"
                value: panel.settings.launchAtLogin
                onChangeRequested: enabled => panel.settings.setLaunchAtLogin(enabled)
            }
            Caption {
                width: parent.width
                color: Theme.white(0.45)
                text: "Keep Tarnwick ready in the menu bar after you sign in to your Mac."
            }
        }
        Rectangle {
            width: column.width
            height: 1
            color: Theme.white(0.05)
        }
        Column {
            width: column.width
            spacing: 5

            StartupSwitch {
                objectName: "startSharingAutomaticallySwitch"
                text: "Start sharing automatically"
                value: panel.settings.startSharingAutomatically
                onChangeRequested: enabled => panel.settings.setStartSharingAutomatically(enabled)
            }
            Caption {
                width: parent.width
                color: Theme.white(0.45)
                text: "Start sharing whenever Tarnwick opens, including at login. You can stop a session from the menu bar."
            }
        }
        SymbolLabel {
            visible: panel.statusRule === 2
            symbol: "checkmark.circle"
            text: "Enabled at login"
            color: Theme.white(0.45)
        }
        Caption {
            visible: panel.warning !== ""
            width: column.width
            color: Theme.orange
            text: panel.warning
        }
        LinkButton {
            visible: panel.statusRule === 1 || panel.statusRule === 3 || panel.statusRule === 5
            text: "Open Login Items settings"
            onClicked: panel.settings.openSystemSettingsLoginItems()
        }
    }
}

// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

namespace tarnwick {

// What the host's status says, in the words a person reads in the window and the menu.
namespace hostStatus {
inline const QString initial = QStringLiteral("Your Mac, ready to go.");
inline const QString finishSetup = QStringLiteral("Enable device control, then Screen Recording to finish setup.");
inline const QString needsPermissions = QStringLiteral(
    "Enable device control first, then Screen Recording. Quit and reopen after both are enabled if macOS requests it.");
inline const QString noDisplay =
    QStringLiteral("No display is available. Keep your Mac awake with a display attached.");
// Followed by the failure's own description.
inline const QString screenAccessFailed = QStringLiteral("Couldn’t access your screen: ");
inline const QString ready = QStringLiteral("Scan the QR in Tarnwick on your iPhone, or enter the code below.");
// Follows the ready sentence where the desktop cannot remember that the person allowed sharing.
inline const QString asksEachStart =
    QStringLiteral(" Your desktop will ask to allow screen sharing each time sharing starts.");
inline const QString waitingForKeyring = QStringLiteral("Waiting for your keyring to be unlocked…");
// Followed by Avahi's own description; the listener still serves phones that connect by address.
inline const QString notDiscoverable =
    QStringLiteral("Sharing is on, but phones can’t find this computer on the network: ");
// Followed by the listener's own description.
inline const QString startFailed = QStringLiteral("Couldn’t start sharing: ");
// Followed by the preference store's own description.
inline const QString settingsNotSaved = QStringLiteral("Couldn’t save settings: ");
inline const QString sharingOff = QStringLiteral("Sharing is off.");
inline const QString pairingReset = QStringLiteral("Pairing reset. Start sharing and pair your devices again.");
inline const QString startingStream = QStringLiteral("Starting the desktop stream…");
inline const QString streaming = QStringLiteral("Your desktop is being shared.");
// Follows a session's close sentence while sharing stays on.
inline const QString readyForAnother = QStringLiteral(" Ready for another connection.");
} // namespace hostStatus

// The sentences the host ends a phone's session with; they reach the status through the close.
namespace sessionClose {
inline const QString sharingStopped = QStringLiteral("Sharing stopped on the Mac.");
inline const QString stoppedResponding = QStringLiteral("The iPhone stopped responding. Connect again to resume.");
inline const QString incompatible = QStringLiteral("Incompatible Tarnwick version.");
// Followed by the capture's own description.
inline const QString captureStopped = QStringLiteral("Screen capture stopped: ");
inline const QString captureFailed = QStringLiteral("Couldn’t capture the screen: ");
} // namespace sessionClose

} // namespace tarnwick

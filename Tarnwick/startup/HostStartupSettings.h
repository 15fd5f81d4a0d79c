// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/startup/LoginItemManaging.h"
#include "Tarnwick/startup/PreferenceStore.h"

#include <QObject>
#include <QString>

namespace tarnwick {

// The two startup choices, launch at login and start sharing automatically, kept in the
// preferences, with the login item kept in step with the first. The login item's state is only
// ever read back from the service, so what is shown is what the system reports.
class HostStartupSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(bool startSharingAutomatically READ startSharingAutomatically NOTIFY startSharingAutomaticallyChanged)
    Q_PROPERTY(tarnwick::startup::LoginItemState loginItemState READ loginItemState NOTIFY loginItemStateChanged)
    Q_PROPERTY(QString loginItemError READ loginItemError NOTIFY loginItemErrorChanged)

public:
    // Both references must outlive the settings. Reads both choices and the login item's state.
    HostStartupSettings(PreferenceStore &defaults, LoginItemManaging &loginItem, QObject *parent = nullptr);

    [[nodiscard]] bool launchAtLogin() const { return m_launchAtLogin; }
    [[nodiscard]] bool startSharingAutomatically() const { return m_startSharingAutomatically; }
    [[nodiscard]] LoginItemState loginItemState() const { return m_loginItemState; }
    // The last failure of registering or unregistering as shown to the person; empty when the last
    // attempt succeeded or none was made.
    [[nodiscard]] QString loginItemError() const { return m_loginItemError; }

    // The first-launch registration. Until it succeeds (or needs nothing) it is tried again at
    // every launch; afterwards never, even if the person removes the item.
    Q_INVOKABLE void configureLoginItemIfNeeded();
    // Changes the choice only when the login item could follow it.
    Q_INVOKABLE void setLaunchAtLogin(bool enabled);
    Q_INVOKABLE void setStartSharingAutomatically(bool enabled);
    Q_INVOKABLE void refreshLoginItemState();
    // The panel's link to the desktop's login items settings; changes nothing here.
    Q_INVOKABLE void openSystemSettingsLoginItems();

Q_SIGNALS:
    void launchAtLoginChanged();
    void startSharingAutomaticallyChanged();
    void loginItemStateChanged();
    void loginItemErrorChanged();
    // A choice the person made holds for this run but couldn't be kept for the next; the
    // description is the preference store's.
    void choiceNotSaved(const QString &description);
    // configureLoginItemIfNeeded registered the login item, unasked: the person may want to know.
    void registeredLoginItemAtLaunch();

private:
    void setLaunchAtLoginValue(bool enabled);
    void setStartSharingAutomaticallyValue(bool enabled);
    void setLoginItemError(const QString &error);
    void reportIfNotSaved(const std::optional<PreferenceWriteError> &failure);

    PreferenceStore &m_defaults;
    LoginItemManaging &m_loginItem;
    bool m_launchAtLogin = true;
    bool m_startSharingAutomatically = true;
    LoginItemState m_loginItemState = LoginItemState::notRegistered;
    QString m_loginItemError;
};

} // namespace tarnwick

// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/startup/HostStartupSettings.h"

#include "Tarnwick/startup/StartupLog.h"

namespace tarnwick {

using namespace Qt::StringLiterals;

namespace {

const QString launchAtLoginKey = u"Pellomark.launchAtLogin"_s;
const QString startSharingAutomaticallyKey = u"Pellomark.startSharingAutomatically"_s;
const QString loginItemConfiguredKey = u"Pellomark.loginItemConfigured"_s;

bool isRegistered(int status)
{
    return status == loginItemStatus::enabled || status == loginItemStatus::requiresApproval;
}

} // namespace

HostStartupSettings::HostStartupSettings(PreferenceStore &defaults, LoginItemManaging &loginItem, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_loginItem(loginItem),
      m_launchAtLogin(defaults.objectBool(launchAtLoginKey).value_or(true)),
      m_startSharingAutomatically(defaults.objectBool(startSharingAutomaticallyKey).value_or(true))
{
    refreshLoginItemState();
}

void HostStartupSettings::refreshLoginItemState()
{
    const LoginItemState state = tarnwick::loginItemState(m_loginItem.status());
    if (state == m_loginItemState)
        return;
    m_loginItemState = state;
    Q_EMIT loginItemStateChanged();
}

void HostStartupSettings::openSystemSettingsLoginItems()
{
    m_loginItem.openSystemSettingsLoginItems();
}

void HostStartupSettings::configureLoginItemIfNeeded()
{
    refreshLoginItemState();
    if (m_defaults.boolValue(loginItemConfiguredKey))
        return;
    setLoginItemError({});

    const bool registers = m_launchAtLogin && !isRegistered(m_loginItem.status());
    if (registers) {
        if (const std::optional<LoginItemError> error = m_loginItem.registerItem()) {
            refreshLoginItemState();
            // Left unmarked, so the next launch tries again.
            setLoginItemError(u"Couldn’t enable launch at login: "_s + error->description);
            return;
        }
    }
    // No choice of the person's: unkept, it only has the next launch try again, as after a failed
    // registration.
    if (const std::optional<PreferenceWriteError> failure = m_defaults.setBool(loginItemConfiguredKey, true))
        qCDebug(lcStartup, "The first launch's login item is not remembered: %s", qUtf8Printable(failure->description));
    refreshLoginItemState();
    if (registers)
        Q_EMIT registeredLoginItemAtLaunch();
}

void HostStartupSettings::setLaunchAtLogin(bool enabled)
{
    setLoginItemError({});

    const bool registered = isRegistered(m_loginItem.status());
    std::optional<LoginItemError> error;
    if (enabled && !registered)
        error = m_loginItem.registerItem();
    else if (!enabled && registered)
        error = m_loginItem.unregisterItem();

    if (error) {
        refreshLoginItemState();
        setLoginItemError(u"Couldn’t change launch at login: "_s + error->description);
        return;
    }
    // The login item follows the choice already, so it holds for this run whatever the store says.
    setLaunchAtLoginValue(enabled);
    const std::optional<PreferenceWriteError> choice = m_defaults.setBool(launchAtLoginKey, enabled);
    const std::optional<PreferenceWriteError> configured = m_defaults.setBool(loginItemConfiguredKey, true);
    reportIfNotSaved(choice ? choice : configured);
    refreshLoginItemState();
}

void HostStartupSettings::setStartSharingAutomatically(bool enabled)
{
    setStartSharingAutomaticallyValue(enabled);
    reportIfNotSaved(m_defaults.setBool(startSharingAutomaticallyKey, enabled));
}

void HostStartupSettings::setLaunchAtLoginValue(bool enabled)
{
    if (enabled == m_launchAtLogin)
        return;
    m_launchAtLogin = enabled;
    Q_EMIT launchAtLoginChanged();
}

void HostStartupSettings::setStartSharingAutomaticallyValue(bool enabled)
{
    if (enabled == m_startSharingAutomatically)
        return;
    m_startSharingAutomatically = enabled;
    Q_EMIT startSharingAutomaticallyChanged();
}

void HostStartupSettings::reportIfNotSaved(const std::optional<PreferenceWriteError> &failure)
{
    if (failure)
        Q_EMIT choiceNotSaved(failure->description);
}

void HostStartupSettings::setLoginItemError(const QString &error)
{
    if (error == m_loginItemError)
        return;
    m_loginItemError = error;
    Q_EMIT loginItemErrorChanged();
}

} // namespace tarnwick

// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLatin1StringView>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>

namespace tarnwick {

namespace startup {
Q_NAMESPACE

// The login item as the system reports it, in the order of its status numbers.
enum class LoginItemState { notRegistered, enabled, requiresApproval, notFound };
Q_ENUM_NS(LoginItemState)

} // namespace startup

using startup::LoginItemState;

// The login item service's status numbers.
namespace loginItemStatus {
inline constexpr int notRegistered = 0;
inline constexpr int enabled = 1;
inline constexpr int requiresApproval = 2;
inline constexpr int notFound = 3;
} // namespace loginItemStatus

// The argument the login item starts the program with, so that a launch at login can be told
// apart from the person opening the application.
inline constexpr QLatin1StringView loginItemLaunchArgument{"--login-item"};

// 0 to 3 name their state; a number the service should never report reads as notRegistered.
[[nodiscard]] LoginItemState loginItemState(int status);

// Why the login item service couldn't do what it was asked, in its own words.
struct LoginItemError {
    QString description;
};

// The system service that opens the application when the person logs in.
class LoginItemManaging {
public:
    virtual ~LoginItemManaging() = default;

    // The service's status number for the application's login item.
    [[nodiscard]] virtual int status() const = 0;
    // Asks the system to open the application at login.
    [[nodiscard]] virtual std::optional<LoginItemError> registerItem() = 0;
    // Asks the system to stop opening the application at login.
    [[nodiscard]] virtual std::optional<LoginItemError> unregisterItem() = 0;
    // Opens the desktop's own settings of the programs it starts at login. Returns at once; what
    // the person does there is seen at the next status read.
    virtual void openSystemSettingsLoginItems() = 0;
};

} // namespace tarnwick

// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <chrono>

namespace tarnwick {

// One Tarnwick per person: the launch that takes the lock file in the user's runtime folder is the
// instance for as long as it runs, and only it listens on the socket beside the lock; a later
// launch asks it through the socket to show its window and leaves. Main thread only; claim()
// blocks, so it is called before the event loop runs.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    // The lock file is `socketPath` with ".lock" after it. A launch that finds the lock held waits
    // up to `handoverPatience` for the holder to get its socket up.
    explicit SingleInstance(QString socketPath, std::chrono::milliseconds handoverPatience = std::chrono::seconds(5),
                            QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket in the user's private runtime folder.
    [[nodiscard]] static QString defaultSocketPath();
    // The token the launcher gave this launch: XDG_ACTIVATION_TOKEN on Wayland, else
    // DESKTOP_STARTUP_ID; empty when there is none.
    [[nodiscard]] static QByteArray activationTokenFromEnvironment();

    enum class Claim {
        claimed,                 // this is the one instance
        handedToRunningInstance, // another one runs and was asked to show its window
        failed,                  // the lock or the socket cannot be had; errorString() says why
    };

    // `activationToken` is this launch's permission from the desktop to take focus
    // (activationTokenFromEnvironment()); a running instance gets it with the request.
    [[nodiscard]] Claim claim(const QByteArray &activationToken = {});
    [[nodiscard]] QString errorString() const { return m_errorString; }

Q_SIGNALS:
    // A later launch asked for the window; its activation token may be empty.
    void reopenRequested(const QByteArray &activationToken);

private:
    enum class Lock { taken, heldByAnother, unavailable };

    [[nodiscard]] Lock takeLock();
    [[nodiscard]] bool askRunningInstance(const QByteArray &activationToken) const;
    void readRequests();

    QString m_socketPath;
    QString m_lockPath;
    std::chrono::milliseconds m_handoverPatience;
    int m_lockFile = -1;
    QLocalServer m_server;
    QString m_errorString;
};

} // namespace tarnwick

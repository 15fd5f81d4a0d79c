#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>

namespace tarnwick {

// One Tarnwick per person: the first launch listens on a socket in the user's runtime folder;
// a later launch asks it to show its window and leaves.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QString socketPath, QObject *parent = nullptr);

    // The socket in the user's private runtime folder.
    [[nodiscard]] static QString defaultSocketPath();
    // The token the launcher gave this launch: XDG_ACTIVATION_TOKEN on Wayland, else
    // DESKTOP_STARTUP_ID; empty when there is none.
    [[nodiscard]] static QByteArray activationTokenFromEnvironment();

    enum class Claim {
        claimed,                 // this is the one instance
        handedToRunningInstance, // another one runs and was asked to show its window
        failed,                  // the socket cannot be had; errorString() says why
    };

    // `activationToken` is this launch's permission from the desktop to take focus
    // (activationTokenFromEnvironment()); a running instance gets it with the request.
    [[nodiscard]] Claim claim(const QByteArray &activationToken = {});
    [[nodiscard]] QString errorString() const { return m_server.errorString(); }

Q_SIGNALS:
    // A later launch asked for the window; its activation token may be empty.
    void reopenRequested(const QByteArray &activationToken);

private:
    [[nodiscard]] bool askRunningInstance(const QByteArray &activationToken) const;
    void readRequests();

    QString m_socketPath;
    QLocalServer m_server;
};

} // namespace tarnwick

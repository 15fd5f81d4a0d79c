#pragma once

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

    enum class Claim {
        claimed,                 // this is the one instance
        handedToRunningInstance, // another one runs and was asked to show its window
        failed,                  // the socket cannot be had; errorString() says why
    };

    [[nodiscard]] Claim claim();
    [[nodiscard]] QString errorString() const { return m_server.errorString(); }

Q_SIGNALS:
    // A later launch asked for the window.
    void reopenRequested();

private:
    [[nodiscard]] bool askRunningInstance() const;
    void readRequests();

    QString m_socketPath;
    QLocalServer m_server;
};

} // namespace tarnwick

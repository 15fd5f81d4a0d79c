// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/SingleInstance.h"

#include "Tarnwick/common/ApplicationIdentity.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tarnwick {

using namespace Qt::StringLiterals;

namespace {

// "reopen", then a space and the activation token when there is one.
const QByteArray reopenRequest = "reopen";
constexpr int connectTimeoutMilliseconds = 2000;
constexpr unsigned long handoverRetryMilliseconds = 20;
constexpr qsizetype longestToken = 512;

// Tokens are opaque printable words; anything else is dropped rather than handed to the desktop.
bool isPlausibleToken(const QByteArray &token)
{
    return !token.isEmpty() && token.size() <= longestToken &&
           std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

} // namespace

SingleInstance::SingleInstance(QString socketPath, std::chrono::milliseconds handoverPatience, QObject *parent)
    : QObject(parent), m_socketPath(std::move(socketPath)), m_lockPath(m_socketPath + u".lock"_s),
      m_handoverPatience(handoverPatience)
{
    // Only this user may talk to us.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::readRequests);
}

SingleInstance::~SingleInstance()
{
    // The socket goes before the lock: once the lock is free, the socket path is the next holder's.
    m_server.close();
    // The lock file stays: removing it would let one launch lock a file that another has just
    // replaced, and both would be the instance.
    if (m_lockFile >= 0)
        ::close(m_lockFile);
}

QString SingleInstance::defaultSocketPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + u'/' + QString(applicationIdentifier) + u".socket"_s;
}

QByteArray SingleInstance::activationTokenFromEnvironment()
{
    QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (token.isEmpty())
        token = qgetenv("DESKTOP_STARTUP_ID");
    return isPlausibleToken(token) ? token : QByteArray();
}

SingleInstance::Claim SingleInstance::claim(const QByteArray &activationToken)
{
    const auto deadline = std::chrono::steady_clock::now() + m_handoverPatience;
    for (;;) {
        switch (takeLock()) {
        case Lock::taken:
            // Only the holder listens, so a socket already there was left by one that ended abruptly.
            QLocalServer::removeServer(m_socketPath);
            if (m_server.listen(m_socketPath))
                return Claim::claimed;
            m_errorString = m_server.errorString();
            return Claim::failed;
        case Lock::heldByAnother:
            if (askRunningInstance(activationToken))
                return Claim::handedToRunningInstance;
            break;
        case Lock::unavailable: return Claim::failed;
        }
        // The holder may still be getting its socket up, or be ending and about to free the lock.
        if (std::chrono::steady_clock::now() >= deadline) {
            m_errorString = u"another Tarnwick is running but isn’t answering at %1"_s.arg(m_socketPath);
            return Claim::failed;
        }
        QThread::msleep(handoverRetryMilliseconds);
    }
}

SingleInstance::Lock SingleInstance::takeLock()
{
    // Close-on-exec: a program Tarnwick starts must not keep the lock after Tarnwick ends.
    const int file =
        ::open(QFile::encodeName(m_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (file < 0) {
        m_errorString = u"%1 can’t be opened: %2"_s.arg(m_lockPath, qt_error_string(errno));
        return Lock::unavailable;
    }
    if (::flock(file, LOCK_EX | LOCK_NB) == 0) {
        // Held for this object's life; should the process end abruptly, the kernel lets go of it.
        m_lockFile = file;
        return Lock::taken;
    }
    const int error = errno;
    ::close(file);
    if (error == EWOULDBLOCK)
        return Lock::heldByAnother;
    m_errorString = u"%1 can’t be locked: %2"_s.arg(m_lockPath, qt_error_string(error));
    return Lock::unavailable;
}

bool SingleInstance::askRunningInstance(const QByteArray &activationToken) const
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(connectTimeoutMilliseconds))
        return false;
    QByteArray request = reopenRequest;
    if (isPlausibleToken(activationToken))
        request += ' ' + activationToken;
    socket.write(request + '\n');
    return socket.waitForBytesWritten(connectTimeoutMilliseconds);
}

void SingleInstance::readRequests()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Anything else a local client writes is ignored.
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine().chopped(1);
                if (line == reopenRequest) {
                    Q_EMIT reopenRequested({});
                } else if (line.startsWith(reopenRequest + ' ')) {
                    const QByteArray token = line.sliced(reopenRequest.size() + 1);
                    Q_EMIT reopenRequested(isPlausibleToken(token) ? token : QByteArray());
                }
            }
        });
    }
}

} // namespace tarnwick

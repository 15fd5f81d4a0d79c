#include "Tarnwick/platform/linux/SingleInstance.h"

#include "Tarnwick/common/ApplicationIdentity.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

#include <algorithm>

namespace tarnwick {

using namespace Qt::StringLiterals;

namespace {

// "reopen", then a space and the activation token when there is one.
const QByteArray reopenRequest = "reopen";
constexpr int connectTimeoutMilliseconds = 2000;
constexpr qsizetype longestToken = 512;

// Tokens are opaque printable words; anything else is dropped rather than handed to the desktop.
bool isPlausibleToken(const QByteArray &token)
{
    return !token.isEmpty() && token.size() <= longestToken &&
           std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent), m_socketPath(std::move(socketPath))
{
    // Only this user may talk to us.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::readRequests);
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
    // Asked first: with access limited to this user, listening would quietly take the path over.
    if (askRunningInstance(activationToken))
        return Claim::handedToRunningInstance;
    // Nobody answers: any socket there was left behind by an instance that ended abruptly.
    QLocalServer::removeServer(m_socketPath);
    return m_server.listen(m_socketPath) ? Claim::claimed : Claim::failed;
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

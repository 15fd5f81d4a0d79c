#include "Tarnwick/platform/linux/SingleInstance.h"

#include "Tarnwick/common/ApplicationIdentity.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace tarnwick {

using namespace Qt::StringLiterals;

namespace {

const QByteArray reopenRequest = "reopen\n";
constexpr int connectTimeoutMilliseconds = 2000;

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

SingleInstance::Claim SingleInstance::claim()
{
    // Asked first: with access limited to this user, listening would quietly take the path over.
    if (askRunningInstance())
        return Claim::handedToRunningInstance;
    // Nobody answers: any socket there was left behind by an instance that ended abruptly.
    QLocalServer::removeServer(m_socketPath);
    return m_server.listen(m_socketPath) ? Claim::claimed : Claim::failed;
}

bool SingleInstance::askRunningInstance() const
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(connectTimeoutMilliseconds))
        return false;
    socket.write(reopenRequest);
    return socket.waitForBytesWritten(connectTimeoutMilliseconds);
}

void SingleInstance::readRequests()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Anything else a local client writes is ignored.
            while (socket->canReadLine()) {
                if (socket->readLine() == reopenRequest)
                    Q_EMIT reopenRequested();
            }
        });
    }
}

} // namespace tarnwick

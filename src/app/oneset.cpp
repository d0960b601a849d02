// The lock and the socket that keep one set per user and settings folder.
#include "app/oneset.h"

#include "playlist/settingsstore.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <unistd.h>

namespace oneset {

namespace {

// How long a later start waits for the running set to take its lines; the set answers from
// its event loop, which a start-up keeps busy for a fraction of this.
constexpr int handOverMs = 1500;

// The lines, then an empty line; the set closes the connection once it has read them all.
bool handOver(const QString &socketPath, const QStringList &lines, const QDeadlineTimer &deadline)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    QByteArray text;
    for (const QString &line : lines)
        text += line.toUtf8() + '\n';
    text += '\n';
    socket.write(text);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return socket.state() == QLocalSocket::UnconnectedState && socket.bytesToWrite() == 0;
    }
    return socket.state() == QLocalSocket::UnconnectedState
           || socket.waitForDisconnected(int(deadline.remainingTime()));
}

} // namespace

Names namesFor(uint uid, const QString &settingsFolder, const QString &runtimeFolder)
{
    const QByteArray digest = QCryptographicHash::hash(QDir::cleanPath(settingsFolder).toUtf8(),
                                                       QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(16);
    const QString base = QStringLiteral("%1/kadrix-%2-%3")
                             .arg(QDir::cleanPath(runtimeFolder))
                             .arg(uid)
                             .arg(QString::fromLatin1(digest));
    return {base + QStringLiteral(".lock"), base + QStringLiteral(".socket")};
}

Names names()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime) || !QFileInfo(runtime).isDir())
        runtime = QDir::tempPath();
    return namesFor(::getuid(), QFileInfo(SettingsStore::defaultPath()).absolutePath(), runtime);
}

Claim claim(const Names &names, const QStringList &lines)
{
    Claim result;
    auto lock = std::make_unique<QLockFile>(names.lock);
    // A set runs for days: its lock never grows stale by age, only when its process is gone.
    lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(handOverMs);
    while (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError) {
            // No lock can be made here (a read-only or full folder): run alone, unguarded.
            qWarning("kadrix: cannot make the lock %s; a second start will not find this set",
                     qPrintable(names.lock));
            return result;
        }
        if (handOver(names.socket, lines, deadline)) {
            result.handedOver = true;
            return result;
        }
        if (deadline.hasExpired())
            break;
        QThread::msleep(50);
    }
    if (!lock->isLocked()) {
        qWarning("kadrix: the set that holds %s does not answer; this start takes its place",
                 qPrintable(names.lock));
        lock->removeStaleLockFile();
        if (!lock->tryLock(0)) {
            qWarning("kadrix: cannot take over the lock %s", qPrintable(names.lock));
            return result;
        }
    }
    result.lock = std::move(lock);
    return result;
}

} // namespace oneset

SetServer::SetServer(QObject *parent) : QObject(parent), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            take(socket);
    });
}

bool SetServer::listen(const QString &socketPath)
{
    QLocalServer::removeServer(socketPath);
    if (m_server->listen(socketPath))
        return true;
    qWarning("kadrix: cannot listen on %s: %s", qPrintable(socketPath),
             qPrintable(m_server->errorString()));
    return false;
}

void SetServer::take(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto lines = std::make_shared<QStringList>();
    const auto read = [this, socket, lines] {
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine().chopped(1);
            if (!line.isEmpty()) {
                lines->append(QString::fromUtf8(line));
                continue;
            }
            // The other start ends as soon as it is let go; what it asked for runs after.
            socket->disconnect(this);
            socket->disconnectFromServer();
            QTimer::singleShot(0, this, [this, list = *lines] { Q_EMIT reached(list); });
            return;
        }
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    read(); // what came before the connection was taken
}

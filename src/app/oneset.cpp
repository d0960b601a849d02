// The lock and the socket that keep one set per user and settings folder.
#include "app/oneset.h"


#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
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

bool isPrivateFolder(const QString &path, uint uid, QString *why)
{
    const auto no = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    struct stat status
    {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return no(QString::fromLocal8Bit(::strerror(errno)));
    if (S_ISLNK(status.st_mode))
        return no(QStringLiteral("a symbolic link"));
    if (!S_ISDIR(status.st_mode))
        return no(QStringLiteral("not a folder"));
    if (status.st_uid != uid)
        return no(QStringLiteral("owned by user %1").arg(status.st_uid));
    if ((status.st_mode & 077) != 0)
        return no(QStringLiteral("open to others (mode %1)")
                      .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0')));
    return true;
}

namespace {

QString userName(uid_t uid)
{
    struct passwd entry
    {};
    struct passwd *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && *found->pw_name)
        return QFile::decodeName(found->pw_name);
    return QString::number(uid);
}

// Made 0700 where it is missing, then checked whatever was there: in a folder that others may
// write to (the temporary folder), another user may have made it first.
bool makePrivateFolder(const QString &path, QString *why)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
        *why = QString::fromLocal8Bit(::strerror(errno));
        return false;
    }
    return isPrivateFolder(path, ::geteuid(), why);
}

} // namespace

QString runtimeFolder(const QString &settingsFolder)
{
    QString why;
    const QString session = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!session.isEmpty()) {
        if (QDir::isAbsolutePath(session) && isPrivateFolder(session, ::geteuid(), &why))
            return QDir::cleanPath(session);
        qWarning("kadrix: XDG_RUNTIME_DIR %s is not a folder of this user's alone (%s)",
                 qPrintable(session), qPrintable(why));
    }
    const QString temporary =
        QDir::tempPath() + QStringLiteral("/runtime-") + userName(::geteuid());
    if (makePrivateFolder(temporary, &why))
        return temporary;
    qWarning("kadrix: %s cannot be used (%s); the set's lock goes beside its settings",
             qPrintable(temporary), qPrintable(why));
    const QString beside = QDir::cleanPath(settingsFolder) + QStringLiteral("/runtime");
    QDir().mkpath(QDir::cleanPath(settingsFolder));
    if (makePrivateFolder(beside, &why))
        return beside;
    qWarning("kadrix: %s cannot be used either (%s)", qPrintable(beside), qPrintable(why));
    return {};
}

Names names(const QString &settingsFolder)
{
    const QString runtime = runtimeFolder(settingsFolder);
    if (runtime.isEmpty())
        return {};
    return namesFor(::getuid(), settingsFolder, runtime);
}

int lockAt(const QString &path, bool *held)
{
    *held = false;
    const QByteArray name = QFile::encodeName(path);
    // Not waiting on a FIFO and not following a link: in the user's own folder only the user
    // can have put such a thing there, and it must neither hold every start nor lead the lock
    // into another file.
    constexpr int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(name.constData(), flags, 0600);
    struct stat status
    {};
    if (fd >= 0
        && (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1)) {
        ::close(fd);
        fd = -1;
        errno = EINVAL;
    }
    if (fd < 0) {
        if (errno != ELOOP && errno != EISDIR && errno != ENXIO && errno != EINVAL)
            return -1;
        qWarning("kadrix: %s is not a plain file; it is made anew.", name.constData());
        if (::unlink(name.constData()) != 0 && errno != ENOENT
            && !(errno == EISDIR && ::rmdir(name.constData()) == 0))
            return -1;
        fd = ::open(name.constData(), flags | O_EXCL, 0600);
        if (fd < 0)
            return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *held = errno == EWOULDBLOCK;
        ::close(fd);
        return -1;
    }
    // A start that took the lock over from a hung set may have removed this file after it was
    // opened here; the lock is then on a file no later start finds.
    struct stat now
    {};
    if (::fstat(fd, &status) != 0 || ::stat(name.constData(), &now) != 0
        || now.st_ino != status.st_ino || now.st_dev != status.st_dev) {
        *held = true;
        ::close(fd);
        return -1;
    }
    // For a person who looks: the process that holds it.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) < 0)
        qWarning("kadrix: cannot write into the lock %s", name.constData());
    return fd;
}

Claim claim(const Names &names, const QStringList &lines)
{
    Claim result;
    if (names.lock.isEmpty()) {
        qWarning("kadrix: no folder of this user's own holds the set's lock; a second start will "
                 "not find this set");
        return result;
    }
    const QDeadlineTimer deadline(handOverMs);
    bool held = false;
    while ((result.lock = lockAt(names.lock, &held)) < 0) {
        if (!held) {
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
    if (result.lock < 0) {
        // The hung set keeps its lock on a file that is no longer there.
        qWarning("kadrix: the set that holds %s does not answer; this start takes its place",
                 qPrintable(names.lock));
        ::unlink(QFile::encodeName(names.lock).constData());
        result.lock = lockAt(names.lock, &held);
        if (result.lock < 0)
            qWarning("kadrix: cannot take over the lock %s", qPrintable(names.lock));
    }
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

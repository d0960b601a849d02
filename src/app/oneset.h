// One set per user and settings folder: the first start holds a lock and listens on a local
// socket; a later start hands its files to that set, one line of text each, and ends.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace oneset {

// The lock file and the socket of one user's set for one settings folder.
struct Names
{
    QString lock;
    QString socket;
};
// The rule, without looking at the machine: both live in the runtime folder, named after the
// user and a digest of the settings folder, so that another settings folder is another set.
Names namesFor(uint uid, const QString &settingsFolder, const QString &runtimeFolder);
// For this process: $XDG_RUNTIME_DIR (private to the user) or else the temporary folder, and
// the settings store's folder.
Names names();

struct Claim
{
    bool handedOver = false; // the running set took the lines: end with 0
    std::unique_ptr<QLockFile>
        lock; // held while this process is the set; null if no lock could be made
};
// Needs an application object but no display, and writes nothing but the lock. A lock held by
// a process that is gone is taken over at once (QLockFile sees the process is not running); a
// set that holds the lock but takes no lines within a moment is taken to be hung, and its
// lock is taken over too.
Claim claim(const Names &names, const QStringList &lines);

} // namespace oneset

// The running set's end of the socket: each later start's lines arrive as one list.
class SetServer : public QObject
{
    Q_OBJECT
public:
    explicit SetServer(QObject *parent = nullptr);
    // Replaces a socket that a set which is gone left behind; the caller holds the lock.
    bool listen(const QString &socketPath);

Q_SIGNALS:
    // Emitted once the other start has been let go, so a handler may open a modal dialog.
    void reached(const QStringList &lines);

private:
    void take(QLocalSocket *socket);

    QLocalServer *m_server = nullptr;
};

// One set per user and settings folder: the first start holds a lock and listens on a local
// socket; a later start hands its files to that set, one line of text each, and ends.
#pragma once

#include <QObject>
#include <QStringList>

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
// For this process: in runtimeFolder(), for the folder of the settings store (which its caller
// names, so that this layer knows nothing of the store). Both names are empty when there is no
// folder of the user's own to put them in.
Names names(const QString &settingsFolder);

// Whether a folder may hold the lock and the socket: a folder of the user uid, not a link to
// one, that no one else may read, write or enter. *why (when given) says why not.
bool isPrivateFolder(const QString &path, uint uid, QString *why = nullptr);
// The folder of this user's own that holds them: $XDG_RUNTIME_DIR where it is one; else, as Qt
// does for its runtime folder, "runtime-<user name>" in the temporary folder, made 0700 where it
// is missing; and where another user has put something of theirs in that place, a folder
// "runtime" in the settings folder. Empty when none of these is private to the user.
QString runtimeFolder(const QString &settingsFolder);

// The lock file at path, opened without following a link and without waiting on a FIFO, and
// locked with flock(), which the kernel lets go with the process however it ends. Anything
// but a plain file of one link found there is removed first, with a warning. An open
// descriptor while this process holds the lock; -1 with *held true when another process holds
// it, -1 with *held false when no lock can be made there.
int lockAt(const QString &path, bool *held);

struct Claim
{
    bool handedOver = false; // the running set took the lines: end with 0
    int lock = -1; // the lock's descriptor while this process is the set; -1 if it could not be
                   // made. Kept open to the end of the process.
};
// Needs an application object but no display, and writes nothing but the lock (and the folder
// that holds it). A set that holds the lock but takes no lines within a moment is taken to be
// hung, and its lock is taken over.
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

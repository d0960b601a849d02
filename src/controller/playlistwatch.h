// Following the playlist file while the set runs: another program may rewrite it (a script, an
// editor, the dialog of a set on another machine that shares the folder), and the set then
// plays the list a later start would read, without a restart.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

class QFileSystemWatcher;

namespace playlistwatch {

// A fresh read of the file. Not usable: it cannot be read (gone, not a regular file, refused),
// or it is plainly not a whole playlist yet (no bytes, or not even the header line ended, as a
// program that writes in place leaves it for a moment); the set then keeps the list it has.
struct Reading
{
    bool usable = false;
    QStringList entries;
    QString problem; // why not usable, for the message
};
Reading read(const QString &filePath);

// Where the set goes in a list read anew. The item at nowIndex, when it is still listed, keeps
// playing at its new place (the same occurrence of a path listed more than once, counted from
// the top, else its last one); otherwise the set goes to the entry at the same index, or to the
// first when the list has become shorter.
struct Place
{
    int index = 0;
    bool itemKept = false;
};
Place follow(const QStringList &before, int nowIndex, const QStringList &after);

} // namespace playlistwatch

// Tells when the file has changed and settled. It follows the name, not the file it named: a
// save that writes a new file and renames it over the old one is seen, and so are the changes
// after it, and a file that went and came back.
class PlaylistWatch : public QObject
{
    Q_OBJECT
public:
    // A burst of changes counts once, when the file has been quiet for quietMs, or at the
    // latest longestMs after the burst began. While held() says so (a dialog of the set is
    // open), a change waits, and is told once held() no longer says so.
    static constexpr int quietMs = 300;
    static constexpr int longestMs = 2000;
    static constexpr int heldRetryMs = 250;
    // The kernel tells only of changes made on this machine; one made on another that shares
    // the folder is found by looking at the file now and then, from a thread of its own, so
    // that looking at a share that stops answering holds that thread, not the set.
    static constexpr int pollMs = 2000;

    PlaylistWatch(const QString &filePath, std::function<bool()> held, QObject *parent = nullptr);
    ~PlaylistWatch() override;

Q_SIGNALS:
    void settled();

private:
    void noticed();
    void watchFile();
    void quiet();
    struct Looker;

    QString m_file;
    std::function<bool()> m_held;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer m_quiet;
    QTimer m_poll;
    QElapsedTimer m_burst;
    QByteArray m_identity;
    std::chrono::steady_clock::time_point m_identityAt; // when m_identity was last looked at
    QByteArray m_looked; // what the thread saw when last asked
    std::shared_ptr<Looker> m_looker;
};

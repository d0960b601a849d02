// Following the playlist file while the set runs: another program may rewrite it (a script, an
// editor, the dialog of a set on another machine that shares the folder), and the set then
// plays the list a later start would read, without a restart.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

class QFileSystemWatcher;

namespace playlistwatch {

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

// How long the watch waits. A burst of changes counts once, when the file has been quiet for
// quietMs, or at the latest longestMs after the burst began. The kernel tells only of changes
// made on this machine; one made on another that shares the folder is found by looking at the
// file every pollMs. While a dialog of the set is open a change waits, asked again every
// heldRetryMs.
struct Timings
{
    int quietMs = 300;
    int longestMs = 2000;
    int pollMs = 2000;
    int heldRetryMs = 250;
};

} // namespace playlistwatch

// Tells when the file has changed and settled. It follows the name, not the file it named: a
// save that writes a new file and renames it over the old one is seen, and so are the changes
// after it, and a file that went and came back. Every look it takes at the file is made on the
// thread it lives on, which the program keeps apart from the GUI (PlaylistFollow): a share that
// stops answering holds that thread, not the set.
class PlaylistWatch : public QObject
{
    Q_OBJECT
public:
    explicit PlaylistWatch(const QString &filePath, playlistwatch::Timings timings = {},
                           QObject *parent = nullptr);

    // Puts the watch on the file and its folder; on the watch's own thread.
    void begin();

Q_SIGNALS:
    void settled();

private:
    void noticed();
    void watchFile();
    void poll();

    QString m_file;
    playlistwatch::Timings m_timings;
    QFileSystemWatcher *m_watcher = nullptr;
    // Children, so that they move to the watch's thread with it.
    QTimer *m_quiet = nullptr;
    QTimer *m_poll = nullptr;
    QElapsedTimer m_burst;
    QByteArray m_identity;
};

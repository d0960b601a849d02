// Following the playlist file: finding the current item in a new list, and telling when a burst
// of changes to the file has settled.
#include "controller/playlistwatch.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <sys/stat.h>

#include <algorithm>

namespace playlistwatch {

Place follow(const QStringList &before, int nowIndex, const QStringList &after)
{
    if (nowIndex >= 0 && nowIndex < before.size()) {
        const QString &current = before.at(nowIndex);
        int occurrence = 0;
        for (int i = 0; i < nowIndex; ++i)
            occurrence += before.at(i) == current ? 1 : 0;
        int found = -1;
        for (int i = 0, seen = 0; i < after.size(); ++i) {
            if (after.at(i) != current)
                continue;
            found = i;
            if (seen++ == occurrence)
                break;
        }
        if (found >= 0)
            return {found, true};
    }
    return {nowIndex >= 0 && nowIndex < after.size() ? nowIndex : 0, false};
}

} // namespace playlistwatch

namespace {

// Which file the name stands for just now, and how it was last changed; other files coming
// and going in the same folder leave it as it is. Empty while there is none.
QByteArray identityOf(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QByteArray::number(qulonglong(st.st_dev)) + ':'
           + QByteArray::number(qulonglong(st.st_ino)) + ':'
           + QByteArray::number(qlonglong(st.st_size)) + ':'
           + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.'
           + QByteArray::number(qlonglong(st.st_mtim.tv_nsec));
}

} // namespace

PlaylistWatch::PlaylistWatch(const QString &filePath, playlistwatch::Timings timings,
                             QObject *parent)
    : QObject(parent)
    , m_file(filePath)
    , m_timings(timings)
    , m_quiet(new QTimer(this))
    , m_poll(new QTimer(this))
{
    m_quiet->setSingleShot(true);
    connect(m_quiet, &QTimer::timeout, this, &PlaylistWatch::settled);
    m_poll->setInterval(m_timings.pollMs);
    connect(m_poll, &QTimer::timeout, this, &PlaylistWatch::poll);
}

void PlaylistWatch::begin()
{
    m_watcher = new QFileSystemWatcher(this);
    // The folder tells of a file renamed over the playlist, removed or made anew; the file
    // itself tells of a write in place.
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &PlaylistWatch::noticed);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (identityOf(m_file) != m_identity)
            noticed();
    });
    const QString folder = QFileInfo(m_file).absolutePath();
    if (QFileInfo(folder).isDir())
        m_watcher->addPath(folder);
    watchFile();
    m_poll->start();
}

// A watch stays on the file it was put on; after a rename over the name, or a removal, it is
// put again on whatever the name now stands for.
void PlaylistWatch::watchFile()
{
    m_identity = identityOf(m_file);
    m_watcher->removePath(m_file);
    if (QFileInfo(m_file).isFile())
        m_watcher->addPath(m_file);
}

// A change no event told of.
void PlaylistWatch::poll()
{
    if (identityOf(m_file) != m_identity)
        noticed();
}

void PlaylistWatch::noticed()
{
    watchFile();
    if (!m_quiet->isActive())
        m_burst.start();
    const qint64 left = std::max<qint64>(0, m_timings.longestMs - m_burst.elapsed());
    m_quiet->start(int(std::min<qint64>(m_timings.quietMs, left)));
}

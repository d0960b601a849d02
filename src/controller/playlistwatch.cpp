// Following the playlist file: reading it anew, finding the current item in the new list, and
// telling when a burst of changes has settled.
#include "controller/playlistwatch.h"

#include "playlist/playlistfile.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace playlistwatch {

Reading read(const QString &filePath)
{
    Reading reading;
    // As the start-up reads it: only a regular file, so that a FIFO or a device put in its
    // place cannot hold the set.
    if (!QFileInfo(filePath).isFile()) {
        reading.problem = QStringLiteral("it is missing or not a regular file");
        return reading;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        reading.problem = file.errorString();
        return reading;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        reading.problem = file.errorString();
        return reading;
    }
    // Every writer of the file writes its header line whole first, even for an empty list.
    if (bytes.isEmpty()) {
        reading.problem = QStringLiteral("it is empty");
        return reading;
    }
    if (!bytes.contains('\n') && !bytes.contains('\r')) {
        reading.problem = QStringLiteral("it ends inside its header line");
        return reading;
    }
    reading.usable = true;
    reading.entries = playlistfile::parse(bytes);
    return reading;
}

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
QByteArray identityOf(const QByteArray &path)
{
    struct stat st = {};
    if (::stat(path.constData(), &st) != 0)
        return {};
    return QByteArray::number(qulonglong(st.st_dev)) + ':'
           + QByteArray::number(qulonglong(st.st_ino)) + ':'
           + QByteArray::number(qlonglong(st.st_size)) + ':'
           + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.'
           + QByteArray::number(qlonglong(st.st_mtim.tv_nsec));
}

} // namespace

// Shared by the watch and its thread, which outlives the watch when the file system holds it.
struct PlaylistWatch::Looker
{
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    bool looked = false;
    QByteArray identity;
    std::chrono::steady_clock::time_point at; // when the look that found identity began
};

PlaylistWatch::PlaylistWatch(const QString &filePath, std::function<bool()> held, QObject *parent)
    : QObject(parent)
    , m_file(filePath)
    , m_held(std::move(held))
    , m_watcher(new QFileSystemWatcher(this))
{
    m_quiet.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, &PlaylistWatch::quiet);
    // The folder tells of a file renamed over the playlist, removed or made anew; the file
    // itself tells of a write in place.
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &PlaylistWatch::noticed);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (identityOf(QFile::encodeName(m_file)) != m_identity)
            noticed();
    });
    m_looker = std::make_shared<Looker>();
    std::thread([looker = m_looker, path = QFile::encodeName(m_file)] {
        std::unique_lock lock(looker->mutex);
        while (!looker->stop) {
            lock.unlock();
            const auto at = std::chrono::steady_clock::now();
            const QByteArray identity = identityOf(path);
            lock.lock();
            looker->identity = identity;
            looker->at = at;
            looker->looked = true;
            looker->wake.wait_for(lock, std::chrono::milliseconds(pollMs),
                                  [&looker] { return looker->stop; });
        }
    }).detach();
    m_poll.setInterval(pollMs);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        std::unique_lock lock(m_looker->mutex);
        if (!m_looker->looked || m_looker->identity == m_looked)
            return;
        m_looked = m_looker->identity;
        // A look begun before the kernel's last word on the file is older than what the watch
        // knows, and would count that change twice.
        const bool fresh = m_looker->at >= m_identityAt;
        lock.unlock();
        // A change the kernel told of is the watch's already.
        if (fresh && m_looked != m_identity)
            noticed();
    });
    m_poll.start();
    const QString folder = QFileInfo(m_file).absolutePath();
    if (QFileInfo(folder).isDir())
        m_watcher->addPath(folder);
    watchFile();
}

// A watch stays on the file it was put on; after a rename over the name, or a removal, it is
// put again on whatever the name now stands for.
void PlaylistWatch::watchFile()
{
    m_identityAt = std::chrono::steady_clock::now();
    m_identity = identityOf(QFile::encodeName(m_file));
    m_watcher->removePath(m_file);
    if (QFileInfo(m_file).isFile())
        m_watcher->addPath(m_file);
}

PlaylistWatch::~PlaylistWatch()
{
    const std::lock_guard lock(m_looker->mutex);
    m_looker->stop = true;
    m_looker->wake.notify_all();
}

void PlaylistWatch::noticed()
{
    watchFile();
    if (!m_quiet.isActive())
        m_burst.start();
    const qint64 left = std::max<qint64>(0, longestMs - m_burst.elapsed());
    m_quiet.start(int(std::min<qint64>(quietMs, left)));
}

void PlaylistWatch::quiet()
{
    if (m_held && m_held()) {
        m_quiet.start(heldRetryMs);
        return;
    }
    Q_EMIT settled();
}

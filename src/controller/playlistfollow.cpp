// Following the playlist file from the GUI thread without waiting on it.
#include "controller/playlistfollow.h"

#include "app/filelook.h"
#include "controller/set.h"

#include <QSemaphore>
#include <QThread>
#include <memory>

PlaylistFollow::PlaylistFollow(Set &set, const QString &filePath, std::function<bool()> held,
                               playlistwatch::Timings timings, QObject *parent)
    : QObject(parent)
    , m_set(set)
    , m_file(filePath)
    , m_held(std::move(held))
    , m_timings(timings)
{
    m_heldRetry.setSingleShot(true);
    connect(&m_heldRetry, &QTimer::timeout, this, &PlaylistFollow::settled);
    m_listRetry.setSingleShot(true);
    connect(&m_listRetry, &QTimer::timeout, this, &PlaylistFollow::readAgain);
    m_set.setListWanted([this](filelook::Look<playlistfile::Reading> look) {
        if (!std::exchange(m_reading, true))
            await(look);
        else
            m_readAgain = true;
    });

    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("playlist watch"));
    m_watch = new PlaylistWatch(m_file, m_timings);
    m_watch->moveToThread(m_thread);
    connect(m_watch, &PlaylistWatch::settled, this, &PlaylistFollow::settled);
    // Its timers are stopped on its own thread as that thread ends.
    connect(m_thread, &QThread::finished, m_watch, &QObject::deleteLater);
    // Watched before it is read, so that no change after the read goes unseen; but only for a
    // moment, since a folder that does not answer holds the watch's thread.
    auto begun = std::make_shared<QSemaphore>();
    connect(m_thread, &QThread::started, m_watch, [watch = m_watch, begun] {
        watch->begin();
        begun->release();
    });
    m_thread->start();
    begun->tryAcquire(1, 100);
}

// A watch held by a folder that does not answer is left to its thread, never waited for.
PlaylistFollow::~PlaylistFollow()
{
    m_set.setListWanted({});
    m_thread->quit();
    if (m_thread->wait(QDeadlineTimer(200)))
        delete m_thread;
}

void PlaylistFollow::settled()
{
    if (m_held && m_held()) {
        m_heldRetry.start(m_timings.heldRetryMs);
        return;
    }
    readAgain();
}

void PlaylistFollow::readAgain()
{
    if (std::exchange(m_reading, true)) {
        m_readAgain = true;
        return;
    }
    const QString file = m_file;
    await(filelook::Look<playlistfile::Reading>(
        [file] { return playlistfile::readFile(file); }, file));
}

// Nothing waits for the answer, so a folder that crawls is given time to: a file counts as not
// answering only after several times the usual bound.
void PlaylistFollow::await(filelook::Look<playlistfile::Reading> look)
{
    look.then(
        this,
        [this](const std::optional<playlistfile::Reading> &reading) {
            m_reading = false;
            take(reading);
            if (std::exchange(m_readAgain, false))
                readAgain();
            Q_EMIT answered();
        },
        6 * filelook::bound);
}

void PlaylistFollow::take(const std::optional<playlistfile::Reading> &reading)
{
    if (!reading) {
        unusable(QStringLiteral("it does not answer"));
        // Asked again a while later; until the look still out comes back, that costs nothing.
        if (m_set.list.unread())
            m_listRetry.start(m_timings.pollMs);
        return;
    }
    // A list the set waits for is what a start would read: a file that is not there is none.
    if (m_set.list.unread()) {
        m_unusable = false;
        m_set.takeList(reading->entries);
        return;
    }
    if (!reading->usable) {
        unusable(reading->problem);
        return;
    }
    m_unusable = false;
    if (reading->entries != m_set.list.entries())
        m_set.follow(reading->entries);
}

void PlaylistFollow::unusable(const QString &why)
{
    if (!std::exchange(m_unusable, true))
        qWarning("kadrix: the playlist file %s cannot be used (%s); the set keeps the list it has "
                 "until the file reads again.",
                 qUtf8Printable(m_file), qUtf8Printable(why));
}

// Why nothing plays, and the files that did not.
#include "controller/nothingplays.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace nothingplays {

QString emptyHint()
{
    return QStringLiteral("播放清單是空的。\n請選「程式 → 檔案設定」加入影片檔。");
}

QString missingReason(const QString &firstMissing)
{
    return QStringLiteral("找不到播放清單中的檔案：\n") + firstMissing;
}

QString unreadReason()
{
    return QStringLiteral("讀不到播放清單檔案：它沒有回應。\n回應以後就照清單播放。");
}

QString unplayableReason(const QString &firstThere)
{
    if (firstThere.isEmpty())
        return QStringLiteral("播放清單中的檔案都無法播放。");
    return QStringLiteral("播放清單中的檔案都無法播放：\n") + firstThere;
}

} // namespace nothingplays

bool FailedFiles::add(const QString &path, const QString &reason)
{
    // Taking a file off the failures leaves it in m_said, so one that plays again and later fails
    // is recorded anew but not warned about twice.
    if (!m_said.contains(path)) {
        m_said.insert(path, true);
        qWarning("kadrix: %s cannot be played (%s); the set passes over it.",
                 qUtf8Printable(path), qUtf8Printable(reason));
    }
    // The same reason again leaves the generation alone, so a file failing over and over does not
    // make update() look at the disk each time; a different reason counts as a change.
    const auto known = m_reasons.constFind(path);
    if (known != m_reasons.constEnd() && *known == reason)
        return false;
    m_reasons.insert(path, reason);
    ++m_generation;
    return true;
}

void FailedFiles::remove(const QString &path)
{
    if (m_reasons.remove(path))
        ++m_generation;
}

std::optional<QString> FailedFiles::reasonFor(const QString &path) const
{
    const auto found = m_reasons.constFind(path);
    if (found == m_reasons.constEnd())
        return std::nullopt;
    return *found;
}

// Shared by the looking thread and the GUI thread through a shared_ptr, so the mutex and condition
// outlive whichever side lets go first. The strings are not written again once finished is set.
struct NoSignalReason::Look
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    QString firstMissing;
    QString firstThere;
};

NoSignalReason::NoSignalReason(const FailedFiles &failures, std::function<void()> changed)
    : m_failures(failures)
    , m_changed(std::move(changed))
{}

void NoSignalReason::reset()
{
    // The text stays readable until the next update() replaces it.
    m_known = false;
}

void NoSignalReason::update(const QStringList &entries, int index)
{
    if (m_known && entries == m_entries && index == m_index
        && m_failures.generation() == m_failuresSeen)
        return;
    m_known = true;
    m_entries = entries;
    m_index = index;
    m_failuresSeen = m_failures.generation();
    // The new entries are stored already, so however many changes come meanwhile, one further look
    // covers the latest of them.
    if (m_out) {
        // One look at a time: a share that does not answer gets no second one meanwhile.
        m_again = true;
        return;
    }
    start();
}

// A look still out after the wait stands for files that do not answer, which none plays.
void NoSignalReason::start()
{
    auto look = std::make_shared<Look>();
    m_out = look;
    // The thread works on its own copy of the entries and touches this only in the queued call,
    // after alive has been checked.
    std::thread([look, entries = m_entries, alive = std::weak_ptr<bool>(m_alive), this] {
        QString firstMissing;
        QString firstThere;
        for (const QString &entry : entries) {
            if (QFileInfo::exists(entry)) {
                firstThere = entry;
                break;
            }
            if (firstMissing.isEmpty())
                firstMissing = entry;
        }
        {
            const std::lock_guard lock(look->mutex);
            look->firstMissing = firstMissing;
            look->firstThere = firstThere;
            look->finished = true;
        }
        look->done.notify_all();
        // Taken up on the GUI thread, or dropped there should the set have gone.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [this, look, alive] {
                    // A look that answered within the wait has already cleared m_out, so its
                    // queued call ends here and m_changed runs for late answers only.
                    if (alive.expired() || m_out != look)
                        return;
                    finish(*look);
                    if (m_changed)
                        m_changed();
                },
                Qt::QueuedConnection);
    }).detach();
    std::unique_lock lock(look->mutex);
    // The predicate also covers a thread that finished before the wait began.
    if (look->done.wait_for(lock, std::chrono::milliseconds(80), [&] { return look->finished; })) {
        lock.unlock();
        finish(*look);
        return;
    }
    m_text = nothingplays::unplayableReason();
}

void NoSignalReason::finish(const Look &look)
{
    m_out.reset();
    // One file that is there outweighs missing ones: with the first entry missing and the second
    // present, the text names the second as unplayable.
    if (look.firstThere.isEmpty() && !look.firstMissing.isEmpty())
        m_text = nothingplays::missingReason(look.firstMissing);
    else
        m_text = nothingplays::unplayableReason(look.firstThere);
    // m_out is cleared by now, so the new look can take its place; its result overwrites the text
    // just set.
    if (m_again) {
        m_again = false;
        start();
    }
}

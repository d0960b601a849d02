// Looking at the user's files without the GUI thread waiting on them. A share that stopped
// answering holds whoever asks it about a file (a lookup as much as a read) in the kernel for
// ever: every look runs on a thread of its own, its answer comes back queued to the thread that
// asked, and a look that has not answered within its bound counts as not answering. A thread
// that never comes back is left behind, never joined; while it is out, the same thing is not
// asked again, so a stuck share costs one thread per thing asked, not one per asking.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace filelook {

// How long a look may take before what it looks at counts as not answering: as long as the
// player gives a file to open before it passes over it.
inline constexpr std::chrono::milliseconds bound{5000};

namespace detail {

// What a look's thread and the asker share.
struct Job
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

// Runs work on a detached thread; false when no thread can be had.
bool run(std::function<void()> work);
// Hands a call to the application's thread; dropped once the application is gone.
void post(std::function<void()> call);
// Must be called once on the application's thread before a look posts.
void prepare();
// The looks that went out for a key (the file looked at) and may still be out. Only the
// application's thread uses them.
void markOut(const QString &key, const std::shared_ptr<Job> &job);

} // namespace detail

// Whether a look of key (a path) that did not answer in its bound is still out.
bool stillOut(const QString &key);

// One look with one result.
template <typename R>
class Look
{
public:
    // Starts look on a thread of its own. With a key, a look of that key still out makes this
    // one fail at once: it then answers nothing.
    explicit Look(std::function<R()> look, const QString &key = {}) : m_job(std::make_shared<Shared>())
    {
        detail::prepare();
        if (!key.isEmpty() && stillOut(key)) {
            finishEmpty();
            return;
        }
        if (!detail::run([job = m_job, look = std::move(look)] {
                R result = look();
                const std::lock_guard lock(job->mutex);
                job->result = std::move(result);
                job->finished = true;
                job->done.notify_all();
                // Handed on, not kept: the call holds the job, which would otherwise hold it.
                if (job->deliver)
                    detail::post(std::exchange(job->deliver, nullptr));
            })) {
            finishEmpty();
            return;
        }
        if (!key.isEmpty())
            detail::markOut(key, m_job);
    }

    // Waits up to `wait` on the calling thread: a disk that answers at once gives its answer
    // before the caller goes on. Nothing when it has not answered by then.
    std::optional<R> wait(std::chrono::milliseconds wait)
    {
        std::unique_lock lock(m_job->mutex);
        m_job->done.wait_for(lock, wait, [this] { return m_job->finished; });
        return m_job->finished ? m_job->result : std::nullopt;
    }

    // The answer on context's thread, queued: the result once the look is back, or nothing once
    // `within` has passed without it. Given once, and never once context is gone.
    void then(QObject *context, std::function<void(std::optional<R>)> answer,
              std::chrono::milliseconds within = bound)
    {
        auto given = std::make_shared<bool>(false);
        const QPointer<QObject> guard(context);
        auto deliver = [job = m_job, answer, given, guard] {
            if (std::exchange(*given, true) || !guard)
                return;
            std::optional<R> result;
            {
                const std::lock_guard lock(job->mutex);
                result = job->result;
            }
            answer(std::move(result));
        };
        QTimer::singleShot(within, context, [answer, given] {
            if (!std::exchange(*given, true))
                answer(std::nullopt);
        });
        const std::lock_guard lock(m_job->mutex);
        if (m_job->finished)
            detail::post(deliver);
        else
            m_job->deliver = deliver;
    }

private:
    struct Shared : detail::Job
    {
        std::optional<R> result;
        std::function<void()> deliver;
    };
    void finishEmpty()
    {
        const std::lock_guard lock(m_job->mutex);
        m_job->finished = true;
    }

    std::shared_ptr<Shared> m_job;
};

// Looks at many things in turn (the entries of a list, the files offered to it), one thread at
// a time, answering in batches as the answers come. A thing that takes longer than the bound
// counts as not answering and the walk goes on from the next one on a fresh thread; after a
// few such, or for a thing whose look is still out from before, the rest count as not answering
// at once. Lives on the thread that made it; its answers come there.
class Walk : public QObject
{
    Q_OBJECT
public:
    using Looker = std::function<QVariant(const QString &)>;
    Walk(QStringList items, Looker look, QObject *parent = nullptr,
         std::chrono::milliseconds within = bound);
    ~Walk() override;

    // Threads left behind by one walk before it gives up on the rest.
    static constexpr int stuckThreads = 4;

    void start();
    bool finished() const { return m_next >= m_items.size() && !m_running; }
    // An answer for each item in turn: what the look gave, or nothing for one not answering.
    const QList<std::optional<QVariant>> &answers() const { return m_answers; }
    const QStringList &items() const { return m_items; }

Q_SIGNALS:
    // answers() has grown from index first on.
    void answered(int first, int count);
    void done();

private:
    struct Run;
    void launch();
    void take(const std::shared_ptr<Run> &run);
    void checkStuck();

    QStringList m_items;
    Looker m_look;
    std::chrono::milliseconds m_within;
    QList<std::optional<QVariant>> m_answers;
    int m_next = 0; // the first item no thread has been given yet
    bool m_running = false;
    int m_stuck = 0;
    std::shared_ptr<Run> m_run;
    QTimer m_watchdog;
};

} // namespace filelook

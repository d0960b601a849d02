// Looks at the user's files on threads of their own.
#include "app/filelook.h"

#include <QCoreApplication>

#include <map>
#include <system_error>
#include <thread>

namespace filelook {

namespace detail {

namespace {

std::mutex mailboxMutex;
QObject *mailbox = nullptr; // the application, while it is there

// Looks that may still be out, by key; only the application's thread reads and writes it.
std::multimap<QString, std::weak_ptr<Job>> &out()
{
    static std::multimap<QString, std::weak_ptr<Job>> jobs;
    return jobs;
}

} // namespace

bool run(std::function<void()> work)
{
    try {
        std::thread(std::move(work)).detach();
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

void prepare()
{
    const std::lock_guard lock(mailboxMutex);
    if (mailbox || !QCoreApplication::instance())
        return;
    mailbox = QCoreApplication::instance();
    QObject::connect(mailbox, &QObject::destroyed, [] {
        const std::lock_guard gone(mailboxMutex);
        mailbox = nullptr;
    });
}

void post(std::function<void()> call)
{
    const std::lock_guard lock(mailboxMutex);
    if (mailbox)
        QMetaObject::invokeMethod(mailbox, std::move(call), Qt::QueuedConnection);
}

void markOut(const QString &key, const std::shared_ptr<Job> &job)
{
    out().emplace(key, job);
}

} // namespace detail

bool stillOut(const QString &key)
{
    auto &jobs = detail::out();
    bool found = false;
    for (auto it = jobs.begin(); it != jobs.end();) {
        const std::shared_ptr<detail::Job> job = it->second.lock();
        bool isOut = false;
        if (job) {
            const std::lock_guard lock(job->mutex);
            isOut = !job->finished;
        }
        if (!isOut) {
            it = jobs.erase(it);
            continue;
        }
        found = found || it->first == key;
        ++it;
    }
    return found;
}

// One thread's share of a walk: the items from `first` on, and what it has found so far.
struct Walk::Run : detail::Job
{
    QStringList items;
    QList<bool> skip; // items whose look is still out from before: not asked again
    int first = 0;
    int at = 0; // items looked at
    QList<std::optional<QVariant>> found; // answers not yet taken
    bool cancelled = false;
    bool posted = false;
    std::chrono::steady_clock::time_point progress;
};

Walk::Walk(QStringList items, Looker look, QObject *parent, std::chrono::milliseconds within)
    : QObject(parent)
    , m_items(std::move(items))
    , m_look(std::move(look))
    , m_within(within)
{
    detail::prepare();
    m_watchdog.setInterval(std::max<int>(20, int(m_within.count() / 10)));
    connect(&m_watchdog, &QTimer::timeout, this, &Walk::checkStuck);
}

Walk::~Walk()
{
    if (m_run) {
        const std::lock_guard lock(m_run->mutex);
        m_run->cancelled = true;
    }
}

void Walk::start()
{
    if (m_running)
        return;
    if (m_next >= m_items.size()) {
        QTimer::singleShot(0, this, &Walk::done);
        return;
    }
    launch();
}

void Walk::launch()
{
    auto run = std::make_shared<Run>();
    run->first = m_next;
    run->items = m_items.mid(m_next);
    for (const QString &item : std::as_const(run->items))
        run->skip << stillOut(item);
    run->progress = std::chrono::steady_clock::now();
    m_next = int(m_items.size());
    m_run = run;
    m_running = true;
    const QPointer<Walk> self(this);
    const bool started = detail::run([run, look = m_look, self] {
        for (qsizetype i = 0; i < run->items.size(); ++i) {
            {
                const std::lock_guard lock(run->mutex);
                if (run->cancelled)
                    break;
            }
            std::optional<QVariant> answer;
            if (!run->skip.at(i))
                answer = look(run->items.at(i));
            const std::lock_guard lock(run->mutex);
            if (run->cancelled)
                break;
            run->found << answer;
            ++run->at;
            run->progress = std::chrono::steady_clock::now();
            if (!std::exchange(run->posted, true))
                detail::post([self, run] {
                    if (self)
                        self->take(run);
                });
        }
        const std::lock_guard lock(run->mutex);
        run->finished = true;
        if (!run->cancelled && !std::exchange(run->posted, true))
            detail::post([self, run] {
                if (self)
                    self->take(run);
            });
    });
    if (!started) {
        // No thread to be had: nothing answers.
        m_running = false;
        m_run.reset();
        const int first = int(m_answers.size());
        while (m_answers.size() < m_items.size())
            m_answers << std::nullopt;
        Q_EMIT answered(first, int(m_answers.size()) - first);
        Q_EMIT done();
        return;
    }
    m_watchdog.start();
}

void Walk::take(const std::shared_ptr<Run> &run)
{
    if (run != m_run)
        return;
    QList<std::optional<QVariant>> found;
    bool finished = false;
    {
        const std::lock_guard lock(run->mutex);
        found.swap(run->found);
        run->posted = false;
        finished = run->finished;
    }
    const int first = int(m_answers.size());
    m_answers << found;
    if (!found.isEmpty())
        Q_EMIT answered(first, int(found.size()));
    if (!finished)
        return;
    m_run.reset();
    m_running = false;
    m_watchdog.stop();
    if (m_next >= m_items.size())
        Q_EMIT done();
}

// The item the thread is at has taken longer than the bound: it counts as not answering, the
// thread is left to it, and the walk goes on past it.
void Walk::checkStuck()
{
    const std::shared_ptr<Run> run = m_run;
    if (!run)
        return;
    {
        const std::lock_guard lock(run->mutex);
        if (run->finished || std::chrono::steady_clock::now() - run->progress < m_within)
            return;
        run->cancelled = true;
    }
    take(run); // what it found before it stuck
    m_run.reset();
    m_running = false;
    m_watchdog.stop();
    const int stuckAt = int(m_answers.size());
    detail::markOut(m_items.at(stuckAt), run);
    m_answers << std::nullopt;
    m_next = stuckAt + 1;
    if (++m_stuck >= stuckThreads) {
        while (m_answers.size() < m_items.size())
            m_answers << std::nullopt;
        m_next = int(m_items.size());
    }
    Q_EMIT answered(stuckAt, int(m_answers.size()) - stuckAt);
    if (m_next < m_items.size())
        launch();
    else
        Q_EMIT done();
}

} // namespace filelook

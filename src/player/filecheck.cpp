// The bounded check of an entry on a thread of its own.
#include "player/filecheck.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

struct FileCheck::Job
{
    QString entry;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool wanted = true;
    PlayableFile file;
    std::function<void()> onFinished;
};

namespace {
// Checks whose threads may still be out, by entry; only the GUI thread reads and writes it.
std::map<QString, std::weak_ptr<FileCheck::Job>> &checksOut()
{
    static std::map<QString, std::weak_ptr<FileCheck::Job>> jobs;
    return jobs;
}
} // namespace

bool FileCheck::stillChecking(const QString &entry)
{
    auto &jobs = checksOut();
    for (auto it = jobs.begin(); it != jobs.end();) {
        const std::shared_ptr<Job> job = it->second.lock();
        bool out = false;
        if (job) {
            const std::lock_guard lock(job->mutex);
            out = !job->finished;
        }
        it = out ? std::next(it) : jobs.erase(it);
    }
    return jobs.count(entry) > 0;
}

FileCheck::~FileCheck()
{
    cancel();
}

FileCheck &FileCheck::operator=(FileCheck &&other) noexcept
{
    if (this != &other) {
        cancel();
        m_job = std::move(other.m_job);
    }
    return *this;
}

void FileCheck::start(const QString &entry, std::chrono::milliseconds wait,
                      std::function<void()> finished)
{
    cancel();
    auto job = std::make_shared<Job>();
    job->entry = entry;
    m_job = job;
    try {
        std::thread([job] {
            PlayableFile file = PlayableFile::open(job->entry);
            const std::lock_guard lock(job->mutex);
            job->finished = true;
            if (job->wanted) {
                job->file = std::move(file);
                if (job->onFinished)
                    job->onFinished();
            }
            job->done.notify_all();
            // A file nobody wants any more is closed here, off the GUI thread, since closing
            // a file on a share that stopped answering may wait as long as reading it.
        }).detach();
    } catch (const std::system_error &) {
        // No thread to be had: the entry reads as one that cannot be played.
        job->finished = true;
        return;
    }
    checksOut()[entry] = job;
    std::unique_lock lock(job->mutex);
    if (!job->done.wait_for(lock, wait, [&] { return job->finished; }))
        job->onFinished = std::move(finished);
}

bool FileCheck::isFinished() const
{
    if (!m_job)
        return false;
    const std::lock_guard lock(m_job->mutex);
    return m_job->finished;
}

PlayableFile FileCheck::take()
{
    if (!m_job)
        return {};
    PlayableFile file;
    {
        const std::lock_guard lock(m_job->mutex);
        if (m_job->finished)
            file = std::move(m_job->file);
    }
    m_job.reset();
    return file;
}

void FileCheck::cancel()
{
    if (!m_job)
        return;
    PlayableFile unwanted;
    {
        const std::lock_guard lock(m_job->mutex);
        m_job->wanted = false;
        m_job->onFinished = nullptr;
        unwanted = std::move(m_job->file);
    }
    m_job.reset();
}

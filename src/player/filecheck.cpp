// The bounded check of an entry on a thread of its own, one of the looks at the user's files
// (app/filelook.h): a check still out is one more look at that file still out.
#include "player/filecheck.h"

#include "app/filelook.h"

#include <utility>

struct FileCheck::Job : filelook::detail::Job
{
    QString entry;
    bool wanted = true;
    PlayableFile file;
    std::function<void()> onFinished;
};

// Any look at the entry still out counts, the dialog's and the 無訊號 card's among them.
bool FileCheck::stillChecking(const QString &entry)
{
    return filelook::stillOut(entry);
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
    const bool started = filelook::detail::run([job] {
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
    });
    if (!started) {
        // No thread to be had: the entry reads as one that cannot be played.
        job->finished = true;
        return;
    }
    filelook::detail::markOut(entry, job);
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

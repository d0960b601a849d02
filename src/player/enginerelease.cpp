// The teardown of an engine that was let go, on a thread of its own.
#include "player/enginerelease.h"

#include "player/mpvarea.h"
#include "player/playerlog.h"

#include <QMetaObject>

#include <mpv/client.h>

#include <malloc.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace enginerelease {

struct Release
{
    QString entry;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

namespace {

// Releases not known to be done; only the GUI thread reads and writes the list itself.
std::vector<std::shared_ptr<Release>> &releases()
{
    static std::vector<std::shared_ptr<Release>> list;
    return list;
}

bool finished(Release &release)
{
    const std::lock_guard lock(release.mutex);
    return release.finished;
}

void forgetFinished()
{
    auto &list = releases();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const std::shared_ptr<Release> &r) { return finished(*r); }),
               list.end());
}

void tearDown(mpv_handle *mpv, MpvArea *area, std::map<std::int64_t, PlayableFile> &files,
              Release &release)
{
    if (area)
        area->detach();
    if (mpv)
        mpv_terminate_destroy(mpv);
    // After the engine: it may still have been reading them.
    files.clear();
    if (area)
        QMetaObject::invokeMethod(
            area, [area] { delete area; }, Qt::QueuedConnection);
    // The engine's threads took their memory from arenas of their own, which glibc keeps for
    // reuse once they are free; an engine held for a while is followed by another with arenas
    // of its own, so what each one held would stay. Handed back to the system here, off the
    // GUI thread, once the engine is down.
    malloc_trim(0);
    qCDebug(lcPlayer) << "engine released";
    const std::lock_guard lock(release.mutex);
    release.finished = true;
    release.done.notify_all();
}

} // namespace

std::shared_ptr<Release> letGo(mpv_handle *mpv, MpvArea *area,
                               std::map<std::int64_t, PlayableFile> files, const QString &entry)
{
    forgetFinished();
    qCDebug(lcPlayer) << "engine let go";
    auto release = std::make_shared<Release>();
    release->entry = entry;
    releases().push_back(release);
    try {
        std::thread([mpv, area, files = std::move(files), release]() mutable {
            tearDown(mpv, area, files, *release);
        }).detach();
    } catch (const std::system_error &) {
        // No thread to be had: the teardown waits here, as it always did.
        tearDown(mpv, area, files, *release);
    }
    return release;
}

bool waitFor(const std::shared_ptr<Release> &release, std::chrono::milliseconds bound)
{
    std::unique_lock lock(release->mutex);
    return release->done.wait_for(lock, bound, [&] { return release->finished; });
}

bool stuckOn(const QString &entry)
{
    forgetFinished();
    const auto &list = releases();
    return std::any_of(list.begin(), list.end(),
                       [&](const std::shared_ptr<Release> &r) { return r->entry == entry; });
}

int pending()
{
    forgetFinished();
    return int(releases().size());
}

void shareArenas()
{
    mallopt(M_ARENA_MAX, 2);
}

} // namespace enginerelease

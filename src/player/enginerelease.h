// Letting go of a media engine without waiting for it. An engine whose reading thread is held in
// the kernel by a file that stopped answering cannot be shut down: its teardown waits for that
// thread. The teardown runs on a thread of its own instead, and the set goes on with a fresh
// engine; should the file never answer again, that thread and the engine stay behind until the
// program ends.
#pragma once

#include "player/playablefile.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>

struct mpv_handle;
class MpvArea;

namespace enginerelease {

struct Release;

// Tears the engine down off the GUI thread: its picture's render context, then the core, then
// the files it was handed. The area, which must be out of every window by now, is deleted on the
// GUI thread afterwards.
std::shared_ptr<Release> letGo(mpv_handle *mpv, MpvArea *area,
                               std::map<std::int64_t, PlayableFile> files, const QString &entry);
// Whether the release is done, waiting for it up to `bound`.
bool waitFor(const std::shared_ptr<Release> &release, std::chrono::milliseconds bound);
// Whether an engine let go while it held the entry is not down yet: the entry is then passed
// over at once rather than leaving one more engine stuck on it.
bool stuckOn(const QString &entry);
// Engines let go and not down yet.
int pending();

// Called first in main, before any thread starts. glibc gives threads arenas of their own, up to
// eight a core; each engine's threads then take fresh ones, and each arena keeps part of what
// they held however it is trimmed, so that RSS grew with every engine given up. Two arenas are
// reused engine after engine (measured in bench/README.md).
void shareArenas();

} // namespace enginerelease

// The player's side of mpv's events: each drained on the GUI thread and turned into the state
// of the item (loaded, ended, failed, seeking) and the entries' bookkeeping.
#include "player/mpvplayer.h"

#include "player/decoderthreads.h"
#include "player/mpvarea.h"
#include "player/mpvlimits.h"
#include "player/mpvproperties.h"
#include "player/playerlog.h"
#include "player/videorotation.h"

#include <mpv/client.h>

#include <cstring>

using namespace mpvlimits;

void MpvPlayer::handleEvents()
{
    m_wakeupQueued = false;
    // Whatever mpv says next may have changed what was read.
    m_reads.forget();
    while (m_mpv) {
        const mpv_event *event = mpv_wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MpvPlayer::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_START_FILE:
        m_startedEntryId = static_cast<const mpv_event_start_file *>(event.data)->playlist_entry_id;
        // mpv plays its entries in order and has ended each one before the next starts: an
        // earlier entry still held here was replaced before it started, and never will.
        m_openFiles.erase(m_openFiles.begin(), m_openFiles.lower_bound(m_startedEntryId));
        m_entryPaths.erase(m_entryPaths.begin(), m_entryPaths.lower_bound(m_startedEntryId));
        break;
    case MPV_EVENT_FILE_LOADED:
        // mpv has its own descriptor of the file by now.
        m_openFiles.erase(m_startedEntryId);
        if (m_item.state == State::Loading && m_startedEntryId == m_item.entryId)
            handleFileLoaded();
        break;
    case MPV_EVENT_END_FILE:
        handleEndFile(*static_cast<const mpv_event_end_file *>(event.data));
        break;
    case MPV_EVENT_SEEK:
        if (m_item.seekTarget)
            m_item.seekRunning = true;
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        if (m_item.seekRunning) {
            m_item.seekTarget.reset();
            m_item.seekRunning = false;
        }
        break;
    case MPV_EVENT_PROPERTY_CHANGE:
        logPropertyChange(*static_cast<const mpv_event_property *>(event.data));
        break;
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *message = static_cast<const mpv_event_log_message *>(event.data);
        qCDebug(lcPlayer) << "mpv" << message->prefix << message->level
                          << QByteArray(message->text).trimmed();
        break;
    }
    case MPV_EVENT_HOOK:
        // mpv waits for the answer before it goes on with the file, whatever the choice did.
        decoderthreads::applyToOpenedFile(m_mpv);
        mpv_hook_continue(m_mpv, static_cast<const mpv_event_hook *>(event.data)->id);
        break;
    case MPV_EVENT_SHUTDOWN:
        handleShutdown();
        break;
    default:
        break;
    }
}

void MpvPlayer::handleEndFile(const mpv_event_end_file &end)
{
    m_openFiles.erase(end.playlist_entry_id);
    m_entryPaths.erase(end.playlist_entry_id);
    if (end.playlist_entry_id != m_item.entryId
        || (m_item.state != State::Loading && m_item.state != State::Loaded))
        return;
    if (end.reason == MPV_END_FILE_REASON_EOF) {
        // keep-open normally keeps the file at its end; should mpv let go of it
        // anyway, the item still reads as ended.
        m_item.finishedAt = endValue();
        m_item.state = State::Finished;
        qCDebug(lcPlayer) << "end of item, file closed";
    } else {
        qCDebug(lcPlayer) << "file ended:"
                          << (end.reason == MPV_END_FILE_REASON_ERROR
                                  ? mpv_error_string(end.error)
                                  : "stopped");
        const QString path = m_item.path;
        unload();
        if (end.reason == MPV_END_FILE_REASON_ERROR) {
            backOffRetry();
            Q_EMIT fileFailed(path, QString::fromUtf8(mpv_error_string(end.error)));
        }
    }
}

// The observed properties are only logged.
void MpvPlayer::logPropertyChange(const mpv_event_property &property)
{
    if (std::strcmp(property.name, MpvProperty::EofReached) == 0) {
        if (property.format == MPV_FORMAT_FLAG && *static_cast<const int *>(property.data)
            && m_item.state == State::Loaded)
            qCDebug(lcPlayer) << "end of item at" << endValue();
    } else if (property.format == MPV_FORMAT_INT64) {
        qCDebug(lcPlayer) << property.name
                          << *static_cast<const std::int64_t *>(property.data);
    }
}

void MpvPlayer::handleFileLoaded()
{
    m_item.state = State::Loaded;
    m_loadTimer.stop();
    m_failuresInARow = 0;
    std::int64_t track = 0;
    const bool hasVideo =
        mpv_get_property(m_mpv, MpvProperty::CurrentVideoTrack, MPV_FORMAT_INT64, &track) >= 0;
    // Before the first frame is decoded.
    if (hasVideo)
        videorotation::turnUpright(m_mpv);
    if (m_area)
        m_area->setShowing(hasVideo);
    qCDebug(lcPlayer) << "file loaded, length" << readDouble(MpvProperty::Duration).value_or(-1)
                      << "video" << hasVideo;

    if (m_item.pendingPosition) {
        const double seconds = *m_item.pendingPosition;
        m_item.pendingPosition.reset();
        // A file that has just loaded stands at its start already; seeking there all the same
        // makes libmpv 0.35 land a key frame late in an MPEG-TS, or at its end.
        const std::optional<double> limit = lengthLimit();
        if (limit && seconds > *limit + endTolerance) {
            // Seeking there would end the item at once, and the place would be lost unseen.
            qWarning("kadrix: %s cannot go on at %s s, beyond its length of %s s; it plays from "
                     "its start.",
                     qPrintable(m_item.path), qPrintable(QString::number(seconds, 'g', 15)),
                     qPrintable(QString::number(*limit, 'g', 15)));
        } else if (seconds > 0.0 && !seekTo(seconds)) {
            qCDebug(lcPlayer) << "could not apply the position" << seconds;
        }
    }
}

// Nothing of ours asks the core to quit, but should it, the player stays usable as one
// that fails every call.
void MpvPlayer::handleShutdown()
{
    qWarning("The media player has shut down.");
    m_item = Item{};
    mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
    if (m_area) {
        m_area->detach();
        m_area->setShowing(false);
    }
    mpv_destroy(m_mpv);
    m_mpv = nullptr;
}

// The player's guard against files that do not load or stand still: each is passed over like
// a file mpv cannot decode, the engine replaced where it is the engine that does not answer, and
// a run of failing files read as loading ever longer.
#include "player/mpvplayer.h"

#include "player/mpvarea.h"
#include "player/mpvlimits.h"
#include "player/playerlog.h"

#include <algorithm>

using namespace mpvlimits;

// A file mpv could not open or decode: it reads as loading a little longer each time one
// follows another.
void MpvPlayer::backOffRetry()
{
    ++m_failuresInARow;
    m_retryBackoff.setRemainingTime(std::min(2000, 250 * (m_failuresInARow - 1)));
}

// Loading that takes this long (a file on a stalled disk, a demuxer that reads without end)
// would hold the loop on the item for ever: it is given up like a file mpv could not decode.
void MpvPlayer::giveUpLoading()
{
    if (m_item.state != State::Loading)
        return;
    if (m_item.checking) {
        // Its thread may be held in the kernel for good; it is left to itself.
        qCDebug(lcPlayer) << "not checked within" << loadBoundMs << "ms, passed over";
        const QString path = m_item.path;
        m_check.cancel();
        unload();
        backOffRetry();
        Q_EMIT fileFailed(path, QStringLiteral("not opened within %1 s").arg(loadBoundMs / 1000));
        return;
    }
    qCDebug(lcPlayer) << "not loaded within" << loadBoundMs << "ms, passed over";
    Q_EMIT fileFailed(m_item.path, QStringLiteral("not loaded within %1 s").arg(loadBoundMs / 1000));
    passOverStuck();
}

// What the user sees of an item that should be playing: its place going further, or new
// pictures. Neither for the bound, and it is passed over, whatever the engine says of itself:
// seeking, waiting for a frame far in the future, or time stamps that run where the place cannot
// follow (before the start, beyond the end, back and forth). Stopped or at its end it stands
// still by rights; loading has a bound of its own.
void MpvPlayer::watchProgress()
{
    if (m_item.state != State::Loaded || m_paused || (!m_item.seekTarget && atEnd())) {
        m_item.progress.reset();
        return;
    }
    // No position at all while playing counts as one that stands still.
    const double at = position().value_or(-1.0);
    const std::uint64_t frames = m_area ? m_area->framesHandedOver() : 0;
    if (!m_item.progress || at > m_item.progress->furthest || frames != m_item.progress->frames) {
        m_item.progress =
            Item::Progress{m_item.progress ? std::max(at, m_item.progress->furthest) : at, frames};
        m_item.stillUntil.setRemainingTime(stallBoundMs);
        return;
    }
    if (!m_item.stillUntil.hasExpired())
        return;
    qCDebug(lcPlayer) << "no progress in" << stallBoundMs << "ms at" << at << "- passed over";
    Q_EMIT fileFailed(m_item.path, QStringLiteral("stood still for %1 s").arg(stallBoundMs / 1000));
    passOverStuck();
}

// An engine that does not load or play a file on in its bound may be held by a read that never
// returns, which no command of ours can end: it is replaced, and the item is passed over like
// one that cannot be decoded.
void MpvPlayer::passOverStuck()
{
    replaceEngine(m_item.path);
    backOffRetry();
}

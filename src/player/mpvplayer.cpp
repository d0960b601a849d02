// The player on libmpv. Everything here runs on the GUI thread: mpv's callbacks only
// queue a call to it. mpv answers asynchronously (loadfile returns before the file is
// open, a seek before it is done), so the player keeps its own state and answers from it
// where mpv's properties would still describe the previous file or place.
#include "player/mpvplayer.h"

#include "player/enginerelease.h"
#include "player/mpvarea.h"
#include "player/mpvlimits.h"
#include "player/mpvproperties.h"
#include "player/mpvvolume.h"
#include "player/playerlog.h"

#include <QMetaObject>

#include <mpv/client.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstring>
#include <utility>

Q_LOGGING_CATEGORY(lcPlayer, "kadrix.player", QtInfoMsg)

namespace {

using namespace mpvlimits;

std::int64_t entryIdOf(const mpv_node &result)
{
    if (result.format != MPV_FORMAT_NODE_MAP)
        return -1;
    const mpv_node_list *map = result.u.list;
    for (int i = 0; i < map->num; ++i) {
        if (std::strcmp(map->keys[i], MpvResult::PlaylistEntryId) == 0
            && map->values[i].format == MPV_FORMAT_INT64)
            return map->values[i].u.int64;
    }
    return -1;
}

} // namespace

MpvPlayer::MpvPlayer(const Options &extraOptions, QObject *parent)
    : Player(parent)
    , m_options(extraOptions)
    , m_holder(new AreaHolder)
{
    m_loadTimer.setSingleShot(true);
    m_loadTimer.setInterval(loadBoundMs);
    connect(&m_loadTimer, &QTimer::timeout, this, &MpvPlayer::giveUpLoading);
    m_progressTimer.setInterval(progressCheckMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &MpvPlayer::watchProgress);
    m_progressTimer.start();
    startEngine();
}

// A fresh core with the player's options and a picture of its own in the holder; the volume the
// knob gave the one before stays in force.
bool MpvPlayer::startEngine()
{
    m_area = new MpvArea(m_holder);
    if (m_holder) {
        m_area->setGeometry(m_holder->rect());
        m_area->show();
    }
    m_paused = false;
    // mpv refuses to start under any other numeric locale, and QApplication has set the
    // user's by the time a player is made.
    std::setlocale(LC_NUMERIC, "C");
    m_mpv = mpv_create();
    if (!m_mpv) {
        qWarning("The media player could not be created.");
        return false;
    }
    for (const auto &[name, value] : MpvOption::hardening)
        mpv_set_option_string(m_mpv, name, value);
    for (const auto &[name, value] : MpvOption::playback)
        mpv_set_option_string(m_mpv, name, value);
    for (const auto &[name, value] : m_options) {
        if (mpv_set_option_string(m_mpv, name.constData(), value.constData()) < 0)
            qWarning("The media player rejected the option %s=%s.", name.constData(),
                     value.constData());
    }
    if (mpv_initialize(m_mpv) < 0) {
        qWarning("The media player could not be started.");
        mpv_terminate_destroy(m_mpv);
        m_mpv = nullptr;
        return false;
    }

    if (!m_area->attach(m_mpv))
        qWarning("The media player's picture could not be set up; playing sound only.");

    mpv_observe_property(m_mpv, 0, MpvProperty::EofReached, MPV_FORMAT_FLAG);
    // Each file's decoder threads are chosen between its opening and its decoding.
    mpv_hook_add(m_mpv, 0, MpvHook::Preloaded, 0);
    if (lcPlayer().isDebugEnabled()) {
        mpv_observe_property(m_mpv, 0, MpvProperty::FrameDropCount, MPV_FORMAT_INT64);
        mpv_observe_property(m_mpv, 0, MpvProperty::DecoderFrameDropCount, MPV_FORMAT_INT64);
        mpv_request_log_messages(m_mpv, "warn");
    }
    if (m_volume)
        mpv_set_property(m_mpv, MpvProperty::Volume, MPV_FORMAT_DOUBLE, &*m_volume);
    mpv_set_wakeup_callback(m_mpv, &MpvPlayer::onWakeup, this);
    return true;
}

// Cuts the engine and its picture off from the player before they are let go: no wakeup of
// theirs reaches the player any more, and the picture leaves the holder.
MpvArea *MpvPlayer::detachEngine()
{
    m_check.cancel();
    if (m_mpv)
        mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
    MpvArea *area = m_area.data();
    if (area) {
        area->hide();
        area->setParent(nullptr);
    }
    return area;
}

// The engine is given up without waiting for it: whatever holds it (a read that never returns)
// then holds only the thread its teardown runs on, and the set goes on with a fresh engine.
void MpvPlayer::replaceEngine(const QString &entry)
{
    m_loadTimer.stop();
    MpvArea *area = detachEngine();
    // The engine is held by the file it started last and has not ended, which need not be the
    // one set last: a file set while another was stuck never started.
    const auto started = m_entryPaths.find(m_startedEntryId);
    enginerelease::letGo(std::exchange(m_mpv, nullptr), area, std::exchange(m_openFiles, {}),
                         started != m_entryPaths.end() ? started->second : entry);
    m_entryPaths.clear();
    m_startedEntryId = -1;
    m_item = Item{};
    startEngine();
}

MpvPlayer::~MpvPlayer()
{
    MpvArea *area = detachEngine();
    // After this no callback runs any more, so no call is queued to a destroyed player. An
    // engine that does not come down in a moment is left to its thread: Exit never waits long.
    const auto release = enginerelease::letGo(std::exchange(m_mpv, nullptr), area,
                                              std::exchange(m_openFiles, {}), QString());
    if (!enginerelease::waitFor(release, std::chrono::milliseconds(teardownBoundMs)))
        qWarning("The media player did not shut down in %d ms; it is left behind.",
                 teardownBoundMs);
    delete m_holder.data();
}

void MpvPlayer::onWakeup(void *self)
{
    auto *player = static_cast<MpvPlayer *>(self);
    if (!player->m_wakeupQueued.exchange(true))
        QMetaObject::invokeMethod(
            player, [player] { player->handleEvents(); }, Qt::QueuedConnection);
}

bool MpvPlayer::setFile(const QString &path)
{
    if (!m_mpv)
        return false;
    m_check.cancel();
    // An entry that still holds a thread or an engine of ours in the kernel is passed over at
    // once, like a file that cannot be decoded, rather than leaving one more of them behind.
    if (FileCheck::stillChecking(path) || enginerelease::stuckOn(path)) {
        qCDebug(lcPlayer) << "still stuck on" << path << "- passed over";
        unload();
        backOffRetry();
        Q_EMIT fileFailed(path, QStringLiteral("an earlier read of it has not returned"));
        return false;
    }
    // A stop given before stays in force otherwise; a new file always starts playing.
    setPause(false);
    m_check.start(path, std::chrono::milliseconds(checkWaitMs), [this] {
        QMetaObject::invokeMethod(
            this, [this] { checkFinished(); }, Qt::QueuedConnection);
    });
    if (m_check.isFinished())
        return load(m_check.take(), path);

    // The file reads as loading while it is checked, within the same bound; the old one stops.
    qCDebug(lcPlayer) << "checking" << path;
    unload();
    m_item.state = State::Loading;
    m_item.path = path;
    m_item.checking = true;
    m_loadTimer.start();
    m_retryBackoff.setRemainingTime(0);
    return true;
}

void MpvPlayer::checkFinished()
{
    if (!m_item.checking || !m_check.isFinished())
        return;
    load(m_check.take(), m_item.path);
}

// Hands the checked file to the engine. A stop or a position given while it was checked stays
// in force: the pause is mpv's own, the position is kept for the file's loading.
bool MpvPlayer::load(PlayableFile file, const QString &path)
{
    if (!file.isOpen()) {
        qCDebug(lcPlayer) << "not a playable file:" << path;
        unload();
        Q_EMIT fileFailed(path, QStringLiteral("not a readable regular file"));
        return false;
    }
    const QByteArray name = file.engineName();
    const char *args[] = {MpvCommand::LoadFile, name.constData(), MpvCommand::Replace, nullptr};
    mpv_node result{};
    if (mpv_command_ret(m_mpv, args, &result) < 0) {
        qCDebug(lcPlayer) << "mpv did not take the file:" << file.path();
        unload();
        Q_EMIT fileFailed(path, QStringLiteral("the engine did not take it"));
        return false;
    }
    m_reads.forget();
    std::int64_t entryId = entryIdOf(result);
    mpv_free_node_contents(&result);
    // replace leaves it the only entry, should this libmpv not name it in its answer.
    if (entryId < 0)
        mpv_get_property(m_mpv, MpvProperty::FirstEntryId, MPV_FORMAT_INT64, &entryId);

    qCDebug(lcPlayer) << "loading" << file.path() << "as entry" << entryId;
    if (entryId >= 0) {
        m_openFiles.insert_or_assign(entryId, std::move(file));
        m_entryPaths.insert_or_assign(entryId, path);
    }
    const std::optional<double> pendingPosition =
        m_item.checking ? m_item.pendingPosition : std::nullopt;
    m_item = Item{};
    m_item.state = State::Loading;
    m_item.entryId = entryId;
    m_item.path = path;
    m_item.pendingPosition = pendingPosition;
    m_loadTimer.start();
    m_retryBackoff.setRemainingTime(0);
    // Its frames may come before its file-loaded event is seen here.
    if (m_area)
        m_area->setShowing(true);
    return true;
}

std::optional<double> MpvPlayer::position() const
{
    switch (m_item.state) {
    case State::Empty:
        return 0.0;
    case State::Loading:
        // A position given while loading is where the file will stand; reading 0 here would
        // have the position watch store 0 over the place the start-up is resuming.
        return m_item.pendingPosition.value_or(0.0);
    case State::Finished:
        return m_item.finishedAt;
    case State::Loaded:
        break;
    }
    if (m_item.seekTarget)
        return withinItem(*m_item.seekTarget);
    if (atEnd())
        return endValue();
    const std::optional<double> at = readDouble(MpvProperty::TimePos);
    if (!at)
        return at;
    return withinItem(*at);
}

// A stream whose time stamps start before zero (seen in HEVC) reads a negative time-pos, and
// one that runs on past the length its headers give reads more than the length; the place
// the set stores and resumes is within the item all the same.
double MpvPlayer::withinItem(double seconds) const
{
    seconds = std::max(0.0, seconds);
    if (const auto limit = lengthLimit(); limit && *limit > 0.0)
        seconds = std::min(seconds, *limit);
    return seconds;
}

// The longest the file can play for its size; infinity while its size is not known.
double MpvPlayer::mostPlayable() const
{
    std::int64_t bytes = 0;
    if (!m_mpv || mpv_get_property(m_mpv, MpvProperty::FileSize, MPV_FORMAT_INT64, &bytes) < 0
        || bytes <= 0)
        return INFINITY;
    return double(bytes) / leastBytesPerSecond;
}

// The length the file's headers give, where a file of its size can hold it. Damaged time stamps
// name lengths of years, or let mpv's estimate grow while it reads.
std::optional<double> MpvPlayer::credibleDuration() const
{
    const std::optional<double> duration = readDouble(MpvProperty::Duration);
    if (!duration || !std::isfinite(*duration) || *duration > mostPlayable())
        return std::nullopt;
    return duration;
}

// The item's length as the set reads it: a length that cannot be is not trusted, and the most
// the file can hold stands for it, so that a place beyond that is the item's end.
std::optional<double> MpvPlayer::lengthLimit() const
{
    if (const std::optional<double> duration = credibleDuration())
        return duration;
    if (!readDouble(MpvProperty::Duration))
        return std::nullopt;
    const double most = mostPlayable();
    return std::isfinite(most) ? std::optional<double>(most) : std::nullopt;
}

bool MpvPlayer::setPosition(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0.0)
        return false;
    switch (m_item.state) {
    case State::Empty:
    case State::Finished:
        return false;
    case State::Loading:
        m_item.pendingPosition = seconds;
        return true;
    case State::Loaded:
        break;
    }
    // A place beyond the end is one this item never had.
    if (const auto limit = lengthLimit(); limit && seconds > *limit + endTolerance)
        return false;
    return seekTo(seconds);
}

std::optional<double> MpvPlayer::length() const
{
    switch (m_item.state) {
    case State::Empty:
        if (!m_retryBackoff.hasExpired())
            return std::nullopt;
        return 0.0;
    case State::Loading:
        return std::nullopt;
    case State::Finished:
        return m_item.finishedAt;
    case State::Loaded:
        break;
    }
    if (!m_item.seekTarget && atEnd())
        return endValue();
    return lengthLimit();
}

bool MpvPlayer::setVolume(int hundredthsOfDecibel)
{
    std::optional<double> volume = mpvvolume::fromHundredthsOfDecibel(hundredthsOfDecibel);
    if (!m_mpv || !volume)
        return false;
    m_volume = volume;
    return mpv_set_property(m_mpv, MpvProperty::Volume, MPV_FORMAT_DOUBLE, &*volume) >= 0;
}

bool MpvPlayer::play()
{
    return pauseLoaded(false);
}

// Pausing at once also holds a file that is still loading: it opens paused.
bool MpvPlayer::stop()
{
    return pauseLoaded(true);
}

// Play and stop need a file; an item that mpv let go of at its end stays ended.
bool MpvPlayer::pauseLoaded(bool paused)
{
    switch (m_item.state) {
    case State::Empty:
        return false;
    case State::Finished:
        return true;
    case State::Loading:
    case State::Loaded:
        break;
    }
    return setPause(paused);
}

bool MpvPlayer::hasFile() const
{
    return m_item.state == State::Loaded || m_item.state == State::Finished;
}

QWidget *MpvPlayer::area()
{
    return m_holder;
}

void MpvPlayer::unload()
{
    m_loadTimer.stop();
    if (m_mpv && m_item.state != State::Empty) {
        // stop also clears mpv's playlist, so nothing of the old file stays behind.
        const char *args[] = {MpvCommand::Stop, nullptr};
        mpv_command(m_mpv, args);
        m_reads.forget();
    }
    m_item = Item{};
    if (m_area)
        m_area->setShowing(false);
}

bool MpvPlayer::setPause(bool pause)
{
    int flag = pause ? 1 : 0;
    if (!m_mpv || mpv_set_property(m_mpv, MpvProperty::Pause, MPV_FORMAT_FLAG, &flag) < 0)
        return false;
    m_paused = pause;
    return true;
}

bool MpvPlayer::seekTo(double seconds)
{
    if (!m_mpv || !readFlag(MpvProperty::Seekable))
        return false;
    m_reads.forget();
    if (mpv_set_property(m_mpv, MpvProperty::TimePos, MPV_FORMAT_DOUBLE, &seconds) < 0)
        return false;
    m_item.seekTarget = seconds;
    m_item.seekRunning = false;
    return true;
}

std::optional<double> MpvPlayer::readDouble(const char *name) const
{
    return m_reads.number(m_mpv, name);
}

bool MpvPlayer::readFlag(const char *name) const
{
    return m_reads.flag(m_mpv, name);
}

// Read from mpv (once a wake, enginereads.h) rather than from the observed property, whose
// change notices can lag behind a seek or merge a quick false-and-true into nothing.
bool MpvPlayer::atEnd() const
{
    return readFlag(MpvProperty::EofReached);
}

// At the end time-pos may lie a frame short of the duration or past it, and a truncated
// file stops early while its duration names the full length; one value answers for both
// position and length, so that they read exactly equal.
double MpvPlayer::endValue() const
{
    if (const auto duration = credibleDuration())
        return *duration;
    return std::min(std::max(0.0, readDouble(MpvProperty::TimePos).value_or(0.0)), mostPlayable());
}

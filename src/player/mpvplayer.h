// The player on libmpv: one mpv core, software rendering into the area widget, and the
// bookkeeping that turns mpv's asynchronous loading and end-of-file into the plain
// answers the set's callers rely on.
#pragma once

#include "player/enginereads.h"
#include "player/filecheck.h"
#include "player/playablefile.h"
#include "player/player.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>

struct mpv_handle;
struct mpv_event;
struct mpv_event_end_file;
struct mpv_event_property;
class MpvArea;

class MpvPlayer : public Player
{
    Q_OBJECT
public:
    // mpv options applied after the player's own and before the core starts; tests use
    // them to send the sound to a file (ao=pcm, ao-pcm-file=...).
    using Options = QList<QPair<QByteArray, QByteArray>>;

    explicit MpvPlayer(const Options &extraOptions = {}, QObject *parent = nullptr);
    ~MpvPlayer() override;

    bool setFile(const QString &path) override;
    std::optional<double> position() const override;
    bool setPosition(double seconds) override;
    std::optional<double> length() const override;
    bool setVolume(int hundredthsOfDecibel) override;
    bool play() override;
    bool stop() override;
    bool hasFile() const override;
    QWidget *area() override;

private:
    enum class State {
        Empty,    // nothing loaded
        Loading,  // set, and mpv has not yet said it has loaded
        Loaded,   // playing or stopped; may be at its end (eof-reached)
        Finished, // mpv dropped the file after playing it to its end
    };

    static void onWakeup(void *self);

    bool startEngine();
    void replaceEngine(const QString &entry);
    MpvArea *detachEngine();
    bool load(PlayableFile file, const QString &path);
    void checkFinished();
    void watchProgress();
    void passOverStuck();
    void handleEvents();
    void handleEvent(const mpv_event &event);
    void handleEndFile(const mpv_event_end_file &end);
    void logPropertyChange(const mpv_event_property &property);
    void handleFileLoaded();
    void handleShutdown();
    void backOffRetry();
    void giveUpLoading();
    void unload();

    bool setPause(bool pause);
    bool seekTo(double seconds);
    std::optional<double> readDouble(const char *name) const;
    bool readFlag(const char *name) const;
    bool pauseLoaded(bool paused);
    bool atEnd() const;
    double endValue() const;
    double withinItem(double seconds) const;
    double mostPlayable() const;
    std::optional<double> credibleDuration() const;
    std::optional<double> lengthLimit() const;

    Options m_options;
    mpv_handle *m_mpv = nullptr;
    // What the player's owner places and sizes; the picture of the engine in use fills it. The
    // owner may delete it first.
    QPointer<QWidget> m_holder;
    QPointer<MpvArea> m_area;
    // Carried over to an engine that takes the place of one that got stuck.
    std::optional<double> m_volume;
    bool m_paused = false;

    // What the player knows of the file last set; a new file or none starts it afresh.
    struct Item
    {
        State state = State::Empty;
        std::int64_t entryId = -1; // mpv's playlist entry of the file
        // A position given while the file loads, applied once it has loaded.
        std::optional<double> pendingPosition;
        // A seek asked for and not yet finished: until mpv has restarted playback at the new
        // place, time-pos and eof-reached still describe the old one.
        std::optional<double> seekTarget;
        bool seekRunning = false;
        // Position and length of a file mpv let go of at its end.
        double finishedAt = 0.0;
        QString path;
        // The file is still being opened and checked off the GUI thread; the engine has not
        // been given it yet.
        bool checking = false;
        // How far the item has come while playing, and until when it may stand there.
        struct Progress
        {
            double furthest = 0.0;
            std::uint64_t frames = 0; // new frames the engine had handed over by then
        };
        std::optional<Progress> progress;
        QDeadlineTimer stillUntil;
    };
    Item m_item;
    std::int64_t m_startedEntryId = -1; // the entry mpv started last, which may be an older one

    // Files mpv could not decode, one after another, and until when the last of them still
    // reads as loading: a playlist of nothing but broken files is then tried ever more
    // slowly, up to once in two seconds, instead of ten times a second.
    int m_failuresInARow = 0;
    QDeadlineTimer m_retryBackoff;
    QTimer m_loadTimer; // the bound on checking, and then loading, one file
    QTimer m_progressTimer;
    FileCheck m_check;

    // The files handed to mpv, by its playlist entry, open until mpv has opened each itself
    // or let it go.
    std::map<std::int64_t, PlayableFile> m_openFiles;
    // The entry each of mpv's playlist entries stands for, until mpv has ended it.
    std::map<std::int64_t, QString> m_entryPaths;

    // The engine's state as read while the GUI thread is awake (enginereads.h).
    mutable EngineReads m_reads;

    // mpv's wakeup callback runs on its threads; this keeps it to one queued call.
    std::atomic<bool> m_wakeupQueued = false;
};

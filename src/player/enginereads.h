// The player's reads of the engine's state, each read once while the GUI thread is awake. One
// tick of the set asks for the position, the length and the end several times over, and every
// read of a property stops mpv's core thread for a moment and waits for it: two wake-ups a
// read. What was read stands until the GUI thread next goes to sleep, for a few milliseconds
// at most, or until the player forgets it because it changed the engine's state itself.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QVarLengthArray>

#include <optional>

struct mpv_handle;

class EngineReads : public QObject
{
public:
    // Forgets everything read whenever the event loop of the calling thread goes to sleep.
    explicit EngineReads(QObject *parent = nullptr);

    // A property as a number (MPV_FORMAT_DOUBLE); nothing if mpv has none now.
    std::optional<double> number(mpv_handle *mpv, const char *name);
    // A property as a flag (MPV_FORMAT_FLAG); false if mpv has none now.
    bool flag(mpv_handle *mpv, const char *name);
    // The next read asks the engine again.
    void forget();

private:
    struct Read
    {
        const char *name = nullptr; // one of MpvProperty's names: compared by address
        bool isFlag = false;
        std::optional<double> value;
    };
    const Read &read(mpv_handle *mpv, const char *name, bool isFlag);

    mpv_handle *m_mpv = nullptr;
    QVarLengthArray<Read, 6> m_reads;
    QElapsedTimer m_since; // the first read that stands
};

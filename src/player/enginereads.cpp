// The engine's state read once a wake of the GUI thread; see enginereads.h.
#include "player/enginereads.h"

#include <QAbstractEventDispatcher>

#include <mpv/client.h>

namespace {
// Should the GUI thread stay awake for long (a burst of work), what was read is read again
// after this: a position may then be as old as this, which is less than a frame.
constexpr qint64 longestStandMs = 5;
} // namespace

EngineReads::EngineReads(QObject *parent) : QObject(parent)
{
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &EngineReads::forget);
}

std::optional<double> EngineReads::number(mpv_handle *mpv, const char *name)
{
    return read(mpv, name, false).value;
}

bool EngineReads::flag(mpv_handle *mpv, const char *name)
{
    return read(mpv, name, true).value.value_or(0.0) != 0.0;
}

void EngineReads::forget()
{
    m_reads.clear();
}

const EngineReads::Read &EngineReads::read(mpv_handle *mpv, const char *name, bool isFlag)
{
    if (mpv != m_mpv || (!m_reads.isEmpty() && m_since.hasExpired(longestStandMs))) {
        m_reads.clear();
        m_mpv = mpv;
    }
    for (const Read &known : m_reads) {
        if (known.name == name && known.isFlag == isFlag)
            return known;
    }
    if (m_reads.isEmpty())
        m_since.start();
    Read fresh{name, isFlag, std::nullopt};
    if (isFlag) {
        int value = 0;
        if (mpv && mpv_get_property(mpv, name, MPV_FORMAT_FLAG, &value) >= 0)
            fresh.value = value ? 1.0 : 0.0;
    } else {
        double value = 0.0;
        if (mpv && mpv_get_property(mpv, name, MPV_FORMAT_DOUBLE, &value) >= 0)
            fresh.value = value;
    }
    m_reads.append(fresh);
    return m_reads.last();
}

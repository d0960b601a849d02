// Tells when the window manager's stacking order of its clients changes: the set then comes
// together at once instead of at the docking timer's next tick, so that a satellite the window
// manager left over a window the user just raised over the set (i3 restacks only the frames
// above the first one that moved) is put back before it is seen there.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

class StackingWatch : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // Watches from its making on; nothing where the program does not run on X.
    explicit StackingWatch(QObject *parent = nullptr);
    ~StackingWatch() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    void changed();

private:
    std::uint32_t m_root = 0;
    std::uint32_t m_stacking = 0; // the atom of the window manager's list, 0 off X
};

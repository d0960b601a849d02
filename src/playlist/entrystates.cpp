// The states of the dialog's entries, learnt by a walk over them.
#include "playlist/entrystates.h"

#include "app/filelook.h"

#include <QFileInfo>

// Each path is entered once as Unknown, and a walk over the newly entered ones replaces that state
// batch by batch, with learnt() emitted after each batch.
EntryStates::EntryStates(QObject *parent) : QObject(parent) {}

void EntryStates::ask(const QStringList &paths)
{
    QStringList asked;
    for (const QString &path : paths) {
        if (m_states.contains(path))
            continue;
        // Entered before the walk starts, so a path repeated in this list, or passed again while
        // its answer is pending, is not asked about twice.
        m_states.insert(path, State::Unknown);
        asked << path;
    }
    if (asked.isEmpty())
        return;
    auto *walk = new filelook::Walk(
        asked, [](const QString &path) { return QVariant(QFileInfo::exists(path)); }, this);
    connect(walk, &filelook::Walk::answered, this, [this, walk](int first, int count) {
        for (int i = first; i < first + count; ++i) {
            const std::optional<QVariant> &answer = walk->answers().at(i);
            // An empty optional means no answer came; only a held value tells There from Missing.
            m_states[walk->items().at(i)] = !answer          ? State::NotAnswering
                                            : answer->toBool() ? State::There
                                                               : State::Missing;
        }
        Q_EMIT learnt();
    });
    connect(walk, &filelook::Walk::done, walk, &QObject::deleteLater);
    walk->start();
}

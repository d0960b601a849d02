// What the settings dialog knows of the files its entries name, learnt off the GUI thread: the
// dialog shows its entries at once and marks them as the answers come; painting the list never
// asks the disk. An entry whose file does not answer within the bound (a share that stopped
// answering) is marked as such.
#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

class EntryStates : public QObject
{
    Q_OBJECT
public:
    enum class State { Unknown, There, Missing, NotAnswering };

    explicit EntryStates(QObject *parent = nullptr);

    // Asks about the paths not asked about yet, in order.
    void ask(const QStringList &paths);
    State state(const QString &path) const { return m_states.value(path, State::Unknown); }

Q_SIGNALS:
    // Some states have become known.
    void learnt();

private:
    QHash<QString, State> m_states;
};

// Why a set that is on shows 無訊號: the words under it, worked out from the list and from what
// the set's last attempts found, and the files that would not play. Whether a file is there is
// asked on a thread of its own: a share that stopped answering must never hold the set.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace nothingplays {

// For an empty list: where files are added.
QString emptyHint();
// For a list whose entries name no file, with the first of them.
QString missingReason(const QString &firstMissing);
// For a list of files that are there but none of which plays, with the first of them; none
// while the files are still being looked at. The engine's reasons are the dialog's to show.
QString unplayableReason(const QString &firstThere = {});
// For a list whose playlist file does not answer (a share that stopped answering).
QString unreadReason();

} // namespace nothingplays

// The files the player could not play in this run, each with the engine's short reason; a file
// that plays again is taken off. Each one is said on stderr the first time it fails.
class FailedFiles
{
public:
    // False when the file was known already with the same reason.
    bool add(const QString &path, const QString &reason);
    void remove(const QString &path);
    std::optional<QString> reasonFor(const QString &path) const;
    // Moves on at every change, so a reason worked out before it is known to be stale.
    quint64 generation() const { return m_generation; }

private:
    QHash<QString, QString> m_reasons;
    QHash<QString, bool> m_said;
    quint64 m_generation = 0;
};

class NoSignalReason
{
public:
    // changed runs on the GUI thread when a look that took longer than the wait comes back.
    NoSignalReason(const FailedFiles &failures, std::function<void()> changed);

    // The reason for these entries, worked out again when they, the index or the failures
    // have changed since the last time; waits a moment for the look, which goes on past that.
    void update(const QStringList &entries, int index);
    // Forgets the last reason: the next update works it out afresh.
    void reset();
    QString text() const { return m_text; }

private:
    struct Look;
    void start();
    void finish(const Look &look);

    const FailedFiles &m_failures;
    std::function<void()> m_changed;
    // A look that comes back after the set has gone finds it expired.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::shared_ptr<Look> m_out;
    bool m_again = false;
    bool m_known = false;
    QStringList m_entries;
    int m_index = -1;
    quint64 m_failuresSeen = 0;
    QString m_text;
};

// Keeping the set's list as the playlist file says, without the GUI thread ever waiting on the
// file: the watch lives on a thread of its own, and every read of the file is a bounded look
// whose answer comes back queued. A rewrite that gives the list the set holds already changes
// nothing; a file that cannot be used keeps the list (a set left alone must not go dark because
// a program wrote the file carelessly); a list the set is still waiting for (its file did not
// answer at the start or after OK) is taken as soon as the file answers.
#pragma once

#include "controller/playlistwatch.h"
#include "app/filelook.h"
#include "playlist/playlistfile.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

class QThread;
class Set;

class PlaylistFollow : public QObject
{
    Q_OBJECT
public:
    // held says whether a dialog of the set is open: the file settings dialog reads and writes
    // the list itself, and the set takes what stands in the file once the dialog has closed.
    PlaylistFollow(Set &set, const QString &filePath, std::function<bool()> held,
                   playlistwatch::Timings timings = {}, QObject *parent = nullptr);
    ~PlaylistFollow() override;

    // Reads the file anew and takes what it says.
    void readAgain();

Q_SIGNALS:
    // A read of the file has answered, or counted as not answering, and was dealt with.
    void answered();

private:
    void settled();
    void await(filelook::Look<playlistfile::Reading> look);
    void take(const std::optional<playlistfile::Reading> &reading);
    void unusable(const QString &why);

    Set &m_set;
    QString m_file;
    std::function<bool()> m_held;
    playlistwatch::Timings m_timings;
    QThread *m_thread = nullptr;
    PlaylistWatch *m_watch = nullptr;
    QTimer m_heldRetry;
    QTimer m_listRetry;
    bool m_reading = false;
    bool m_readAgain = false;
    // Said once while the file cannot be used, and again only after it could be once more.
    bool m_unusable = false;
};

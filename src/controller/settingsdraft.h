// What the settings dialog edits, apart from its window: the stored auto-play flag as its box
// shows it and the playlist file's entries, read at each opening, and what OK hands to the set
// (Set::saveSettings), with what the user is told when nothing could be saved.
#pragma once

#include "controller/set.h"
#include "playlist/playlistfile.h"

#include <QString>
#include <QStringList>
#include <optional>

class SettingsDraft
{
public:
    explicit SettingsDraft(Set &set) : m_set(set) {}

    // The stored flag as the box shows it: 0 unchecked, 1 checked, 2 grayed (which the box then
    // offers as a third state); nothing for any other value, which leaves the box as it is.
    static std::optional<Qt::CheckState> autoPlayShown(const QString &stored);
    std::optional<Qt::CheckState> readAutoPlay() const;

    // A fresh opening: the list counts as unread until the playlist file has answered. The
    // file is read at once when it answers within Set::listWait, otherwise nothing comes back
    // and *later is the look that answers once it does.
    std::optional<playlistfile::Reading> readList(std::optional<Set::ListRead> *later);
    // The file's entries that go before the `added` ones the user put in while it was read, as
    // far as the list has room. From here on the list counts as read.
    QStringList take(const playlistfile::Reading &reading, int added);
    bool listRead() const { return m_listRead; }
    // Why an empty list is empty, where the file says: a hand-written list of plain paths stops
    // at its first line. Empty otherwise.
    static QString emptyReason(const playlistfile::Reading &reading, int count);
    // What the list says while the file does not answer.
    static QString unreadText();

    // OK: the entries and the box handed to the set; a grayed box does not ask for auto-play.
    // False, and *message is what the user is told, when nothing was saved: the list was never
    // read (saving it would replace the file's list with what was added alone), or the file
    // could not be written, which leaves the old one whole.
    bool save(const QStringList &entries, Qt::CheckState box, QString *message);

private:
    Set &m_set;
    bool m_listRead = false;
};

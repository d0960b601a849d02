// The panel's playlist in memory: never shown, read by count and by index, where an index
// that names no entry reads as the empty text. Unread while its file did not answer: it is then
// empty until the file does.
#pragma once

#include <QString>
#include <QStringList>

class EntryList
{
public:
    int count() const { return int(m_entries.size()); }
    QString text(int index) const
    {
        return index >= 0 && index < m_entries.size() ? m_entries.at(index) : QString();
    }
    void clear() { m_entries.clear(); }
    void append(const QStringList &entries) { m_entries.append(entries); }
    const QStringList &entries() const { return m_entries; }
    bool unread() const { return m_unread; }
    void setUnread(bool unread) { m_unread = unread; }

private:
    QStringList m_entries;
    bool m_unread = false;
};

// The file settings dialog's own small pieces: its buttons and keys, the wait pointer while OK
// saves, the rows of its list with what each says of its file, and the list's focus ring.
#pragma once

#include "playlist/entrystates.h"

#include <QListWidgetItem>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>
#include <utility>

class FailedFiles;
class QAction;
class QKeySequence;
class QPushButton;

namespace settingparts {

QPushButton *button(QWidget *parent, const char *name, const QString &caption);
// An action of the owner's own, answering its key while the owner has the focus.
QAction *action(QWidget *owner, const QString &caption, const QKeySequence &key);

// What an entry naming no file says; what one whose file does not answer says; what one whose
// file the set could not play says, with the engine's short reason.
QString missingText();
QString notAnsweringText();
QString unplayableText(const QString &reason);

// The hourglass while OK saves; every way out of OK gives the pointer back.
class WaitPointer
{
public:
    WaitPointer();
    ~WaitPointer() { restore(); }
    WaitPointer(const WaitPointer &) = delete;
    WaitPointer &operator=(const WaitPointer &) = delete;
    void restore();

private:
    bool m_shown = true;
};

// The Ming face draws "_" a pixel below its own descent, where a row of exactly the font's
// height would cut it off and a path's underscores would read as spaces.
class RowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 2);
    }
};

// An entry of the list. What it says beyond its text comes from what the dialog has learnt of
// its file off the GUI thread (EntryStates) and from what the set found when it last tried it
// (a file that is there but did not play), looked up each time it is asked for, so an entry
// moved never shows another's mark; none of it is kept or saved. Painting never asks the disk.
class EntryItem : public QListWidgetItem
{
public:
    EntryItem(const QString &path, const EntryStates *states, const FailedFiles &failed);
    QListWidgetItem *clone() const override;
    QVariant data(int role) const override;

private:
    EntryStates::State state() const;
    bool missing() const { return state() == EntryStates::State::Missing; }
    QString markText() const;

    const EntryStates *m_states = nullptr;
    const FailedFiles &m_failed;
};

// The list's own frame shows no focus in the desktop's style, unlike every other stop of the
// dialog's Tab order: a ring in the highlight colour is drawn over it while the list has the
// keyboard focus.
class FocusRing : public QWidget
{
public:
    explicit FocusRing(QWidget *list);

protected:
    void paintEvent(QPaintEvent *) override;
};

} // namespace settingparts

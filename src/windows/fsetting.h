// The file settings dialog: edits the playlist (files dropped onto the list, chosen, pasted or
// handed over from a command line; moved up and down, deleted) and the auto-play flag; OK
// saves both and parks the set at the first entry.
#pragma once

#include "controller/settingsdraft.h"
#include "playlist/fileinput.h"
#include "playlist/playlistfile.h"
#include "windows/settingparts.h"

#include <QDialog>
#include <QMessageBox>
#include <QStringList>

class EntryStates;
class QAction;
class QCheckBox;
class QDropEvent;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class Set;

class fSetting : public QDialog
{
    Q_OBJECT
public:
    // OK hands what the dialog holds to the set.
    explicit fSetting(Set &set, QWidget *parent = nullptr);

    // Fills the dialog from the stored flag and the playlist file, at every opening.
    void Load();

    QGroupBox *fraFile = nullptr;
    QLabel *lbl = nullptr;
    QListWidget *lstFile = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *cmdUp = nullptr;
    QPushButton *cmdDown = nullptr;
    QPushButton *cmdKill = nullptr;
    QCheckBox *chkAutoPlay = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    // Inside the empty list: why a playlist file gave no entries, and how else files are added.
    QLabel *lblEmpty = nullptr;
    QLabel *lblHint = nullptr;
    static QString addHint();
    // What an entry naming no file says, as its tooltip and to a screen reader; what one whose
    // file does not answer says; what the list says while the file does not answer.
    static QString missingText() { return settingparts::missingText(); }
    static QString notAnsweringText() { return settingparts::notAnsweringText(); }
    static QString unreadText() { return SettingsDraft::unreadText(); }
    // For a file the set could not play when it last tried, with the engine's short reason.
    static QString unplayableText(const QString &reason)
    {
        return settingparts::unplayableText(reason);
    }
    // The list's context menu; each also answers its key while the list has the focus.
    QAction *mnuAdd = nullptr;   // 加入檔案…
    QAction *mnuPaste = nullptr; // Ctrl+V
    QAction *mnuUp = nullptr;    // Ctrl+Up
    QAction *mnuDown = nullptr;  // Ctrl+Down
    QAction *mnuKill = nullptr;  // Delete

    // The list's entries in order, and its selected index (-1 when nothing is selected).
    QStringList entries() const;
    int selectedIndex() const;

    void lstFile_OLEDragDrop(QDropEvent *event);
    void lstFile_ContextMenu(const QPoint &at);
    void mnuAdd_Click();
    void mnuPaste_Click();
    // Files handed over from a command line, one line of text each (see commandline.h): the
    // local regular files are appended once they have answered, the rest named in a message.
    void addOffered(const QStringList &lines);
    void cmdUp_Click();
    void cmdDown_Click();
    void cmdKill_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The constructor's steps, in the order the dialog is built.
    void makeList();
    void makeListMenu();
    void makeEmptyListTexts();
    void makeButtons();
    void connectActs();

    void selectMoved(int from, int to);
    void addEntries(const QStringList &paths);
    void showRead(const playlistfile::Reading &reading);
    void showEmptyReason(const QString &why);
    void offer(const QList<fileinput::Offer> &offers, const QString &how);
    void placeHint();
    // Appends like a drop: in order, untested, as far as the list has room.
    void append(const QStringList &paths, const QString &how);
    void tellListFull(int offered, int added, const QString &how);
    void tellLater(QMessageBox::Icon icon, const QString &text);
    void tell(QMessageBox::Icon icon, const QString &text);

    Set &m_set;
    // The flag and the list as read at the opening, and OK's saving.
    SettingsDraft m_draft;
    QWidget *m_focusRing = nullptr;
    bool m_opened = false;
    EntryStates *m_states = nullptr;
};

// The file settings dialog.
#include "windows/fsetting.h"

#include "app/twips.h"
#include "controller/set.h"
#include "playlist/fileinput.h"
#include "playlist/entrystates.h"
#include "playlist/listops.h"
#include "playlist/playlistfile.h"
#include "windows/settingparts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <utility>

using settingparts::action;
using settingparts::button;
using settingparts::EntryItem;
using settingparts::FocusRing;
using settingparts::RowDelegate;
using settingparts::WaitPointer;

fSetting::fSetting(Set &set, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_set(set)
    , m_draft(set)
    , m_states(new EntryStates(this))
{
    setWindowTitle(QStringLiteral("檔案設定"));
    twips::setFixedSize(this, 5385, 4125);
    setSizeGripEnabled(false);
    makeList();
    makeListMenu();
    makeEmptyListTexts();
    makeButtons();
    connectActs();
}

void fSetting::makeList()
{
    fraFile = new QGroupBox(QStringLiteral("檔案"), this);
    fraFile->setObjectName(QStringLiteral("fraFile"));
    twips::place(fraFile, 75, 75, 5190, 3165);

    lbl = new QLabel(QStringLiteral("每次均重播這些檔案："), fraFile);
    lbl->setObjectName(QStringLiteral("lbl"));
    lbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // 165 twips is shorter than one line of the Ming face; the label grows downwards only, into
    // the gap above the list.
    twips::place(lbl, 150, 300, 1890, 225);

    lstFile = new QListWidget(fraFile);
    lstFile->setObjectName(QStringLiteral("lstFile"));
    lstFile->setSelectionMode(QAbstractItemView::SingleSelection);
    lstFile->setSortingEnabled(false);
    lstFile->setUniformItemSizes(true);
    lstFile->setItemDelegate(new RowDelegate(lstFile));
    // A long path keeps its file name in sight; the whole path is the entry's tooltip.
    lstFile->setTextElideMode(Qt::ElideMiddle);
    lstFile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Files arrive only by dropping; the list's own item dragging stays off.
    lstFile->setDragDropMode(QAbstractItemView::NoDragDrop);
    lstFile->viewport()->setAcceptDrops(true);
    lstFile->viewport()->installEventFilter(this);
    twips::place(lstFile, 150, 525, 4890, 2040);
    lbl->setBuddy(lstFile);
    lstFile->setAccessibleName(QStringLiteral("每次均重播這些檔案"));
    lstFile->setAccessibleDescription(addHint());
    lstFile->setToolTip(addHint());
    lstFile->installEventFilter(this);
    m_focusRing = new FocusRing(lstFile);
    m_focusRing->setGeometry(lstFile->rect());
}

void fSetting::makeListMenu()
{
    lstFile->setContextMenuPolicy(Qt::CustomContextMenu);
    mnuAdd = action(lstFile, QStringLiteral("加入檔案(&A)…"), QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuPaste = action(lstFile, QStringLiteral("貼上(&P)"), QKeySequence::Paste);
    mnuUp = action(lstFile, QStringLiteral("移上(&U)"), QKeySequence(Qt::CTRL | Qt::Key_Up));
    mnuDown = action(lstFile, QStringLiteral("移下(&D)"), QKeySequence(Qt::CTRL | Qt::Key_Down));
    mnuKill = action(lstFile, QStringLiteral("刪除(&K)"), QKeySequence::Delete);
}

void fSetting::makeEmptyListTexts()
{
    lblEmpty = new QLabel(lstFile->viewport());
    lblEmpty->setObjectName(QStringLiteral("lblEmpty"));
    lblEmpty->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblEmpty->setForegroundRole(QPalette::PlaceholderText);
    lblEmpty->move(4, 4);
    lblEmpty->hide();
    // Room under the last line for the Ming face's feet, which reach below its descent.
    lblEmpty->setContentsMargins(0, 0, 0, 2);
    // Beyond the drag of the hint under the list: what adds files without a mouse. It shows
    // while the list is empty, which is how a newcomer first sees it.
    lblHint = new QLabel(addHint(), lstFile->viewport());
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblHint->setForegroundRole(QPalette::PlaceholderText);
    lblHint->setWordWrap(true);
    lblHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblHint->setContentsMargins(0, 0, 0, 2);
    placeHint();
}

void fSetting::makeButtons()
{
    Label1 =
        new QLabel(QStringLiteral("加入檔案：從「我的電腦」中拖延檔案至上面方塊中。"), fraFile);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setWordWrap(true);
    twips::place(Label1, 225, 2625, 2415, 390);
    Label1->setToolTip(addHint());

    cmdUp = button(fraFile, "cmdUp", QStringLiteral("移上"));
    twips::place(cmdUp, 2775, 2625, 690, 315);
    cmdDown = button(fraFile, "cmdDown", QStringLiteral("移下"));
    twips::place(cmdDown, 3525, 2625, 690, 315);
    cmdKill = button(fraFile, "cmdKill", QStringLiteral("刪除"));
    twips::place(cmdKill, 4275, 2625, 690, 315);

    chkAutoPlay = new QCheckBox(QStringLiteral("啟動程式時，自動播放檔案。"), this);
    chkAutoPlay->setObjectName(QStringLiteral("chkAutoPlay"));
    twips::place(chkAutoPlay, 150, 3375, 3465, 240);

    cmdOK = button(this, "cmdOK", QStringLiteral("確定"));
    twips::place(cmdOK, 2925, 3750, 1140, 315);
    cmdOK->setDefault(true);
    cmdCancel = button(this, "cmdCancel", QStringLiteral("取消"));
    twips::place(cmdCancel, 4125, 3750, 1140, 315);

    setTabOrder(lstFile, cmdUp);
    setTabOrder(cmdUp, cmdDown);
    setTabOrder(cmdDown, cmdKill);
    setTabOrder(cmdKill, chkAutoPlay);
    setTabOrder(chkAutoPlay, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    lstFile->setFocus();
}

void fSetting::connectActs()
{
    connect(cmdUp, &QPushButton::clicked, this, &fSetting::cmdUp_Click);
    connect(cmdDown, &QPushButton::clicked, this, &fSetting::cmdDown_Click);
    connect(cmdKill, &QPushButton::clicked, this, &fSetting::cmdKill_Click);
    connect(cmdOK, &QPushButton::clicked, this, &fSetting::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &fSetting::cmdCancel_Click);
    connect(lstFile, &QWidget::customContextMenuRequested, this, &fSetting::lstFile_ContextMenu);
    connect(mnuAdd, &QAction::triggered, this, &fSetting::mnuAdd_Click);
    connect(mnuPaste, &QAction::triggered, this, &fSetting::mnuPaste_Click);
    connect(mnuUp, &QAction::triggered, this, &fSetting::cmdUp_Click);
    connect(mnuDown, &QAction::triggered, this, &fSetting::cmdDown_Click);
    connect(mnuKill, &QAction::triggered, this, &fSetting::cmdKill_Click);
    // The reason for an empty list goes with the first entry that comes in.
    connect(lstFile->model(), &QAbstractItemModel::rowsInserted, lblEmpty, &QWidget::hide);
    connect(lstFile->model(), &QAbstractItemModel::rowsInserted, lblHint, &QWidget::hide);
    connect(lstFile->model(), &QAbstractItemModel::rowsRemoved, this, [this] {
        if (lstFile->count() == 0)
            placeHint();
    });
    connect(m_states, &EntryStates::learnt, lstFile->viewport(), qOverload<>(&QWidget::update));
    // Grayed only ever comes from the store; once the user clicks, the box is a plain
    // checked-or-unchecked one again, so the user never chooses a value the store does not keep.
    connect(chkAutoPlay, &QCheckBox::clicked, chkAutoPlay,
            [this] { chkAutoPlay->setTristate(false); });
}

// The list is read even when the stored flag is no value the box knows: the box then stays
// unchecked, and the user still sees and can save the playlist.
void fSetting::Load()
{
    if (const std::optional<Qt::CheckState> shown = m_draft.readAutoPlay()) {
        if (*shown == Qt::PartiallyChecked)
            chkAutoPlay->setTristate(true);
        chkAutoPlay->setCheckState(*shown);
    }
    lstFile->clear();
    std::optional<Set::ListRead> later;
    if (const std::optional<playlistfile::Reading> reading = m_draft.readList(&later)) {
        showRead(*reading);
        return;
    }
    // A folder that does not answer: the dialog comes all the same, says so, and shows the list
    // if it answers while the dialog is open.
    showEmptyReason(unreadText());
    later->then(this, [this](const std::optional<playlistfile::Reading> &reading) {
        if (reading)
            showRead(*reading);
    });
}

// The entries go before any the user added while the file was still being read.
void fSetting::showRead(const playlistfile::Reading &reading)
{
    lblEmpty->hide();
    const QStringList entries = m_draft.take(reading, lstFile->count());
    for (int i = 0; i < entries.size(); ++i)
        lstFile->insertItem(i, new EntryItem(entries.at(i), m_states, m_set.failedFiles()));
    m_states->ask(entries);
    // The user is told why the list is empty rather than left with no word why.
    if (const QString why = SettingsDraft::emptyReason(reading, lstFile->count()); !why.isEmpty())
        showEmptyReason(why);
    else
        placeHint();
}

void fSetting::showEmptyReason(const QString &why)
{
    lblEmpty->setText(why);
    lblEmpty->adjustSize();
    lblEmpty->show();
    placeHint();
}

// When nothing was saved the dialog stays open, so the user loses no edit and can try again.
void fSetting::cmdOK_Click()
{
    WaitPointer wait;
    QString message;
    const bool saved = m_draft.save(entries(), chkAutoPlay->checkState(), &message);
    wait.restore();
    if (!saved) {
        tell(QMessageBox::Warning, message);
        return;
    }
    accept();
}

QString fSetting::addHint()
{
    return QStringLiteral("也可在方塊中按滑鼠右鍵選「加入檔案」，或按 Ctrl+O 選取檔案、"
                          "Ctrl+V 貼上複製的檔案。");
}

void fSetting::addEntries(const QStringList &paths)
{
    for (const QString &path : paths)
        lstFile->addItem(new EntryItem(path, m_states, m_set.failedFiles()));
    m_states->ask(paths);
}

// Under the reason for an empty list when there is one, else at the top of the list.
void fSetting::placeHint()
{
    const int top = lblEmpty->isHidden() ? 4 : lblEmpty->geometry().bottom() + 4;
    const int width = lstFile->viewport()->width() - 8;
    lblHint->setGeometry(4, top, width, lblHint->heightForWidth(width));
    lblHint->setVisible(lstFile->count() == 0);
}

QStringList fSetting::entries() const
{
    QStringList list;
    list.reserve(lstFile->count());
    for (int i = 0; i < lstFile->count(); ++i)
        list << lstFile->item(i)->text();
    return list;
}

// The current row alone is no selection: the list makes its first row current when it gets
// the focus, without selecting it.
int fSetting::selectedIndex() const
{
    const QList<QListWidgetItem *> selected = lstFile->selectedItems();
    return selected.isEmpty() ? -1 : lstFile->row(selected.first());
}

bool fSetting::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lstFile) {
        if (event->type() == QEvent::FocusIn) {
            m_focusRing->raise();
            m_focusRing->show();
        } else if (event->type() == QEvent::FocusOut) {
            m_focusRing->hide();
        }
    }
    if (watched == lstFile->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Only the formats are looked at here; the file list itself is fetched on the drop.
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (drag->mimeData() && drag->mimeData()->hasUrls()) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop:
            lstFile_OLEDragDrop(static_cast<QDropEvent *>(event));
            return true;
        case QEvent::Resize:
            placeHint();
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The drop is always a copy, so no source ever moves or deletes what it offered. What joins the
// list is sorted off the GUI thread, once the drop has finished.
void fSetting::lstFile_OLEDragDrop(QDropEvent *event)
{
    const QList<fileinput::Offer> offers = fileinput::droppedOffers(event->mimeData());
    if (offers.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    offer(offers, QStringLiteral("拖入"));
}

// One rule for a drop, a paste and a command line: local regular files join, a folder brings the
// media files directly inside it, and the rest is named in one message.
void fSetting::offer(const QList<fileinput::Offer> &offers, const QString &how)
{
    fileinput::sortLater(this, offers, [this, how](const fileinput::Sorted &sorted) {
        append(sorted.files, how);
        if (!sorted.leftOut.isEmpty())
            tellLater(QMessageBox::Information, sorted.leftOutText());
    });
}

void fSetting::append(const QStringList &paths, const QString &how)
{
    const int room = std::max(0, playlistfile::maxEntries - lstFile->count());
    const int added = std::min<int>(room, int(paths.size()));
    addEntries(paths.first(added));
    if (added < paths.size())
        tellListFull(int(paths.size()), added, how);
}

void fSetting::lstFile_ContextMenu(const QPoint &at)
{
    const bool selected = selectedIndex() >= 0;
    mnuUp->setEnabled(selected);
    mnuDown->setEnabled(selected);
    mnuKill->setEnabled(selected);
    QMenu menu(this);
    menu.addActions({mnuAdd, mnuPaste});
    menu.addSeparator();
    menu.addActions({mnuUp, mnuDown, mnuKill});
    menu.exec(lstFile->viewport()->mapToGlobal(at));
    // As shortcuts they stay live; each does nothing without a selection, like its button.
    for (QAction *a : {mnuUp, mnuDown, mnuKill})
        a->setEnabled(true);
}

void fSetting::mnuAdd_Click()
{
    QString lastThere;
    for (int i = lstFile->count() - 1; i >= 0 && lastThere.isEmpty(); --i) {
        if (m_states->state(lstFile->item(i)->text()) == EntryStates::State::There)
            lastThere = lstFile->item(i)->text();
    }
    QFileDialog chooser(this, QStringLiteral("加入檔案"), fileinput::chooserFolder(lastThere));
    chooser.setFileMode(QFileDialog::ExistingFiles);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setNameFilters(fileinput::chooserFilters());
    if (chooser.exec() != QDialog::Accepted)
        return;
    append(chooser.selectedFiles(), QStringLiteral("選取"));
}

void fSetting::mnuPaste_Click()
{
    const QList<fileinput::Offer> offers =
        fileinput::pastedOffers(QApplication::clipboard()->mimeData());
    if (offers.isEmpty()) {
        QApplication::beep();
        return;
    }
    offer(offers, QStringLiteral("貼上"));
}

void fSetting::addOffered(const QStringList &lines)
{
    if (!lines.isEmpty())
        offer(fileinput::handedOverOffers(lines), QStringLiteral("指定"));
}

void fSetting::tellListFull(int offered, int added, const QString &how)
{
    tellLater(QMessageBox::Information,
              QStringLiteral("播放清單最多只能有 %1 個檔案。%2的 %3 個檔案中，只加入了 %4 個。")
                  .arg(playlistfile::maxEntries)
                  .arg(how)
                  .arg(offered)
                  .arg(added));
}

// Told once the drop has finished, so the source of the drag is not kept waiting on the box,
// and once the dialog shows when the files came with its opening.
void fSetting::tellLater(QMessageBox::Icon icon, const QString &text)
{
    QTimer::singleShot(0, this, [this, icon, text] { tell(icon, text); });
}

// Qt's own box would say "OK" in English on a desktop without Qt's translations.
void fSetting::tell(QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, windowTitle(), text, QMessageBox::Ok, this);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("確定"));
    box.exec();
}

void fSetting::cmdUp_Click()
{
    const int from = selectedIndex();
    selectMoved(from, listops::moveUp(*lstFile->model(), from));
}

void fSetting::cmdDown_Click()
{
    const int from = selectedIndex();
    selectMoved(from, listops::moveDown(*lstFile->model(), from));
}

// The selection goes with the entry that moved.
void fSetting::selectMoved(int from, int to)
{
    if (from != to)
        lstFile->setCurrentRow(to, QItemSelectionModel::ClearAndSelect);
}

void fSetting::cmdKill_Click()
{
    const int selected = selectedIndex();
    if (listops::remove(*lstFile->model(), selected) != selected)
        lstFile->selectionModel()->clear();
}

void fSetting::cmdCancel_Click()
{
    reject();
}

// The window manager places the dialog as it places any new window; a plain dialog would
// centre itself over its parent instead. Belonging to the window it was opened from keeps it
// above that window and off the taskbar.
void fSetting::showEvent(QShowEvent *event)
{
    // The row the list marks is the row its keys and buttons act on: it opens on the first,
    // selected, also when files handed over with its opening filled it.
    if (!std::exchange(m_opened, true) && lstFile->count() > 0)
        lstFile->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    QWindow *window = windowHandle();
    if (QWidget *opener = QApplication::activeWindow();
        window && opener && opener != this && !window->transientParent())
        window->setTransientParent(opener->windowHandle());
    QWidget::showEvent(event);
}

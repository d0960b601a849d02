// The file settings dialog.
#include "windows/fsetting.h"

#include "app/filelook.h"
#include "app/twips.h"
#include "controller/set.h"
#include "playlist/fileinput.h"
#include "playlist/entrystates.h"
#include "playlist/listops.h"
#include "playlist/playlistfile.h"
#include "store/numbertext.h"
#include "store/settingsstore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace {

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// The hourglass while OK saves; every way out of OK gives the pointer back.
class WaitPointer
{
public:
    WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitPointer() { restore(); }
    WaitPointer(const WaitPointer &) = delete;
    WaitPointer &operator=(const WaitPointer &) = delete;
    void restore()
    {
        if (std::exchange(m_shown, false))
            QApplication::restoreOverrideCursor();
    }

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
    EntryItem(const QString &path, const EntryStates *states, const FailedFiles &failed)
        : QListWidgetItem(path, nullptr, QListWidgetItem::UserType)
        , m_states(states)
        , m_failed(failed)
    {}
    QListWidgetItem *clone() const override { return new EntryItem(text(), m_states, m_failed); }
    QVariant data(int role) const override
    {
        if (role != Qt::ToolTipRole && role != Qt::AccessibleDescriptionRole
            && role != Qt::ForegroundRole && role != Qt::DecorationRole)
            return QListWidgetItem::data(role);
        const QString mark = markText();
        switch (role) {
        case Qt::ToolTipRole:
            // The whole path: a long one is cut short in the middle of the row.
            return mark.isEmpty() ? text() : text() + QStringLiteral("\n") + mark;
        case Qt::AccessibleDescriptionRole:
            return mark.isEmpty() ? QVariant() : mark;
        case Qt::ForegroundRole:
            // Greyed: no file answers to it. A file that is there but did not play keeps its
            // colour and carries a mark of its own.
            if ((missing() || state() == EntryStates::State::NotAnswering) && listWidget())
                return listWidget()->palette().brush(QPalette::Disabled, QPalette::Text);
            return QListWidgetItem::data(role);
        case Qt::DecorationRole:
            if (!missing() && m_failed.reasonFor(text()) && listWidget())
                return listWidget()->style()->standardIcon(QStyle::SP_MessageBoxWarning);
            return QListWidgetItem::data(role);
        default:
            return QListWidgetItem::data(role);
        }
    }

private:
    EntryStates::State state() const
    {
        return m_states->state(QListWidgetItem::data(Qt::DisplayRole).toString());
    }
    bool missing() const { return state() == EntryStates::State::Missing; }
    QString markText() const
    {
        switch (state()) {
        case EntryStates::State::Missing:
            return fSetting::missingText();
        case EntryStates::State::NotAnswering:
            return fSetting::notAnsweringText();
        default:
            break;
        }
        if (const std::optional<QString> reason =
                m_failed.reasonFor(QListWidgetItem::data(Qt::DisplayRole).toString()))
            return fSetting::unplayableText(*reason);
        return {};
    }

    const EntryStates *m_states = nullptr;
    const FailedFiles &m_failed;
};

// The list's own frame shows no focus in the desktop's style, unlike every other stop of the
// dialog's Tab order: a ring in the highlight colour is drawn over it while the list has the
// keyboard focus.
class FocusRing : public QWidget
{
public:
    explicit FocusRing(QWidget *list) : QWidget(list)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Active, QPalette::Highlight));
        pen.setWidth(2);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

QAction *action(QWidget *owner, const QString &caption, const QKeySequence &key)
{
    auto *a = new QAction(caption, owner);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetShortcut);
    owner->addAction(a);
    return a;
}

} // namespace

fSetting::fSetting(Set &set, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_set(set)
    , m_states(new EntryStates(this))
{
    setWindowTitle(QStringLiteral("檔案設定"));
    twips::setFixedSize(this, 5385, 4125);
    setSizeGripEnabled(false);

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
    lstFile->setContextMenuPolicy(Qt::CustomContextMenu);
    mnuAdd = action(lstFile, QStringLiteral("加入檔案(&A)…"), QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuPaste = action(lstFile, QStringLiteral("貼上(&P)"), QKeySequence::Paste);
    mnuUp = action(lstFile, QStringLiteral("移上(&U)"), QKeySequence(Qt::CTRL | Qt::Key_Up));
    mnuDown = action(lstFile, QStringLiteral("移下(&D)"), QKeySequence(Qt::CTRL | Qt::Key_Down));
    mnuKill = action(lstFile, QStringLiteral("刪除(&K)"), QKeySequence::Delete);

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
    const QString stored = SettingsStore::instance().readAutoPlay();
    if (const std::optional<qint16> value = numbertext::toInt16(stored)) {
        switch (*value) {
        case 0:
            chkAutoPlay->setCheckState(Qt::Unchecked);
            break;
        case 1:
            chkAutoPlay->setCheckState(Qt::Checked);
            break;
        case 2:
            chkAutoPlay->setTristate(true);
            chkAutoPlay->setCheckState(Qt::PartiallyChecked);
            break;
        default:
            break;
        }
    }
    lstFile->clear();
    m_listRead = false;
    const QString file = playlistfile::path();
    filelook::Look<playlistfile::Reading> look([file] { return playlistfile::readFile(file); },
                                               file);
    if (const std::optional<playlistfile::Reading> reading = look.wait(Set::listWait)) {
        showRead(*reading);
        return;
    }
    // A folder that does not answer: the dialog comes all the same, says so, and shows the list
    // if it answers while the dialog is open.
    lblEmpty->setText(unreadText());
    lblEmpty->adjustSize();
    lblEmpty->show();
    placeHint();
    look.then(this, [this](const std::optional<playlistfile::Reading> &reading) {
        if (reading)
            showRead(*reading);
    });
}

// The entries go before any the user added while the file was still being read.
void fSetting::showRead(const playlistfile::Reading &reading)
{
    m_listRead = true;
    lblEmpty->hide();
    const int added = lstFile->count();
    const int room = std::max(0, playlistfile::maxEntries - added);
    const QStringList entries = reading.entries.first(std::min<qsizetype>(room, reading.entries.size()));
    for (int i = 0; i < entries.size(); ++i)
        lstFile->insertItem(i, new EntryItem(entries.at(i), m_states, m_set.failedFiles()));
    m_states->ask(entries);
    // A hand-written list of plain paths stops at its first line; the user is told so instead
    // of seeing an empty list with no word why.
    if (lstFile->count() == 0 && reading.stopLine == 2) {
        lblEmpty->setText(QStringLiteral("播放清單檔第 2 行沒有「#」，所以清單是空的。"));
        lblEmpty->adjustSize();
        lblEmpty->show();
    }
    placeHint();
}

QString fSetting::unreadText()
{
    return QStringLiteral("現在讀不到播放清單檔案（它沒有回應）。");
}

QString fSetting::addHint()
{
    return QStringLiteral("也可在方塊中按滑鼠右鍵選「加入檔案」，或按 Ctrl+O 選取檔案、"
                          "Ctrl+V 貼上複製的檔案。");
}

QString fSetting::missingText()
{
    return QStringLiteral("找不到這個檔案。");
}

QString fSetting::notAnsweringText()
{
    return QStringLiteral("這個檔案沒有回應（也許在連不上的共用資料夾裡）。");
}

QString fSetting::unplayableText(const QString &reason)
{
    const QString text = QStringLiteral("無法播放這個檔案");
    return reason.isEmpty() ? text + QStringLiteral("。")
                            : text + QStringLiteral("（") + reason + QStringLiteral("）。");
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

// The set writes the playlist file and the flag and parks at the first entry (Set::saveSettings).
// When the file cannot be written the dialog stays open, so the user loses no edit and can try
// again.
void fSetting::cmdOK_Click()
{
    // Saving a list never read would replace the one in the file with what was added alone.
    if (!m_listRead) {
        tell(QMessageBox::Warning, unreadText()
                                       + QStringLiteral("\n\n現在儲存會蓋掉檔案裡的清單，"
                                                        "所以沒有儲存。請稍後再試，或按「取消」。"));
        return;
    }
    WaitPointer wait;
    QString why;
    // A grayed box came from the store and was left alone; it does not ask for auto-play.
    if (!m_set.saveSettings(entries(), chkAutoPlay->checkState() == Qt::Checked, &why)) {
        const QString file = playlistfile::path();
        wait.restore();
        // The file is named (unless the reason already names it): beside a program in a folder
        // the user may not write, it is read from there and can only be saved there.
        const QString shown = QDir::toNativeSeparators(file);
        const QString where = why.contains(shown) ? QString() : QStringLiteral("\n檔案：") + shown;
        tell(QMessageBox::Warning,
             QStringLiteral("無法儲存播放清單：%1%2\n\n原來的播放清單沒有改變。"
                            "請修正後再按「確定」，或按「取消」放棄這些變更。")
                 .arg(why, where));
        return;
    }
    wait.restore();
    accept();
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

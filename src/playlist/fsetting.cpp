// The file settings dialog.
#include "playlist/fsetting.h"

#include "app/registry.h"
#include "app/twips.h"
#include "controller/fcontrol.h"
#include "playlist/fileinput.h"
#include "playlist/listops.h"
#include "playlist/numbertext.h"
#include "playlist/playlistfile.h"
#include "playlist/settingsstore.h"
#include "screen/fshow.h"
#include "screen/player/player.h"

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

QAction *action(QWidget *owner, const QString &caption, const QKeySequence &key)
{
    auto *a = new QAction(caption, owner);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetShortcut);
    owner->addAction(a);
    return a;
}

} // namespace

fSetting::fSetting(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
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
    twips::place(lbl, 150, 300, 1890, 165);

    lstFile = new QListWidget(fraFile);
    lstFile->setObjectName(QStringLiteral("lstFile"));
    lstFile->setSelectionMode(QAbstractItemView::SingleSelection);
    lstFile->setSortingEnabled(false);
    lstFile->setUniformItemSizes(true);
    lstFile->setItemDelegate(new RowDelegate(lstFile));
    // Files arrive only by dropping; the list's own item dragging stays off.
    lstFile->setDragDropMode(QAbstractItemView::NoDragDrop);
    lstFile->viewport()->setAcceptDrops(true);
    lstFile->viewport()->installEventFilter(this);
    twips::place(lstFile, 150, 525, 4890, 2040);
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

    Label1 =
        new QLabel(QStringLiteral("加入檔案：從「我的電腦」中拖延檔案至上面方塊中。"), fraFile);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setWordWrap(true);
    twips::place(Label1, 225, 2625, 2415, 390);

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
    // Grayed only ever comes from the store; once the user clicks, the box is a plain
    // checked-or-unchecked one again, so the user never chooses a value the store does not keep.
    connect(chkAutoPlay, &QCheckBox::clicked, chkAutoPlay,
            [this] { chkAutoPlay->setTristate(false); });
}

// The list is read even when the stored flag is no value the box knows: the box then stays
// unchecked, and the user still sees and can save the playlist.
void fSetting::Load()
{
    const QString stored = SettingsStore::instance().read(storekeys::application,
                                                          storekeys::section, storekeys::autoPlay);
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
    int stopLine = 0;
    lstFile->addItems(playlistfile::read(playlistfile::path(), &stopLine));
    // A hand-written list of plain paths stops at its first line; the user is told so instead
    // of seeing an empty list with no word why.
    if (lstFile->count() == 0 && stopLine == 2) {
        lblEmpty->setText(QStringLiteral("播放清單檔第 2 行沒有「#」，所以清單是空的。"));
        lblEmpty->adjustSize();
        lblEmpty->show();
    }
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
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The dropped files are only read as names: the drop is always a copy, so no source ever
// moves or deletes them.
void fSetting::lstFile_OLEDragDrop(QDropEvent *event)
{
    const QStringList paths = fileinput::droppedFiles(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    append(paths, QStringLiteral("拖入"));
}

void fSetting::append(const QStringList &paths, const QString &how)
{
    const int room = std::max(0, playlistfile::maxEntries - lstFile->count());
    const int added = std::min<int>(room, int(paths.size()));
    lstFile->addItems(paths.first(added));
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
    QFileDialog chooser(this, QStringLiteral("加入檔案"), fileinput::chooserFolder(entries()));
    chooser.setFileMode(QFileDialog::ExistingFiles);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setNameFilters(fileinput::chooserFilters());
    if (chooser.exec() != QDialog::Accepted)
        return;
    append(chooser.selectedFiles(), QStringLiteral("選取"));
}

void fSetting::mnuPaste_Click()
{
    const QStringList paths = fileinput::pastedFiles(QApplication::clipboard()->mimeData());
    if (paths.isEmpty()) {
        QApplication::beep();
        return;
    }
    append(paths, QStringLiteral("貼上"));
}

void fSetting::addOffered(const QStringList &lines)
{
    const fileinput::Sorted sorted = fileinput::sortOffered(lines);
    append(sorted.files, QStringLiteral("指定"));
    if (!sorted.leftOut.isEmpty())
        tellLater(QMessageBox::Information, sorted.leftOutText());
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

// The controller takes its list from the file just written, never from this dialog, so it
// holds exactly what the next start will read. When the file cannot be written nothing else
// is touched and the dialog stays open, so the user loses no edit and can try again.
void fSetting::cmdOK_Click()
{
    WaitPointer wait;
    QString why;
    const QString file = playlistfile::path();
    if (!playlistfile::write(file, entries(), &why)) {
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
    // A grayed box came from the store and was left alone; it does not ask for auto-play.
    const QString autoPlay =
        chkAutoPlay->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
    // Another program may hold the store just now; the choice is then written once it is free.
    if (!SettingsStore::instance().writeOrKeep(storekeys::application, storekeys::section,
                                               storekeys::autoPlay, autoPlay))
        qWarning("fSetting: the auto-play flag could not be stored yet; it is kept and written "
                 "as soon as the store takes writes");

    fControl &control = registry::get<fControl>();
    control.LoadList();
    control.NowIndex = 0;
    fShow &screen = registry::get<fShow>();
    // Each step is tried whatever the one before did: an empty playlist fails the file and
    // must still leave the player stopped at the start behind the black cover.
    Player &player = screen.mp();
    player.setFile(control.lstFile.text(0));
    player.stop();
    player.setPosition(0.0);
    screen.picBlack->show();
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
    QWindow *window = windowHandle();
    if (QWidget *opener = QApplication::activeWindow();
        window && opener && opener != this && !window->transientParent())
        window->setTransientParent(opener->windowHandle());
    QWidget::showEvent(event);
}

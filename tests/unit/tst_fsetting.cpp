// The file settings dialog: its list operations, what it loads, what OK saves and parks, what
// a failed save keeps, what Cancel keeps, what a drop adds, why a list reads empty, and what
// files handed over from a command line add.
#include "windows/fmenu.h"
#include "windows/fsetting.h"

#include "setfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QtTest>

namespace {

// First line of a saved playlist. The tests compare whole files byte for byte, so this text, its
// UTF-8 encoding and the CRLF after it all count: a list holding "/a" is this line and then
// "/a#/a", each ended by CRLF.
const QString header = QStringLiteral("Wayvista 模擬器播放清單");

// Gives a marker text rather than empty bytes when the file cannot be opened, so a
// before-and-after comparison can tell a file that vanished from one that was emptied.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Closes every message box as soon as it shows, keeping its text, so that a modal box
// inside the code under test cannot hold the test up.
class MessageBoxes
{
public:
    // A modal box runs its own event loop inside the call that opened it, and this timer keeps
    // firing in that loop. An instance therefore has to exist before the step that may raise a
    // box. The lambda holds a bare this, which is sound because the timer is a member and its
    // connection ends with it.
    MessageBoxes()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            for (QWidget *w : windows) {
                auto *box = qobject_cast<QMessageBox *>(w);
                // A box that was closed may stay among the top level widgets for a while. Without
                // the visibility check its text would be noted again on a later tick, and the
                // tests that count messages would see too many.
                if (box && box->isVisible()) {
                    texts << box->text();
                    // Hides the box and ends its event loop, so the code that opened it carries
                    // on.
                    box->done(QMessageBox::Ok);
                }
            }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

// A drop of the given data onto the list, as the window system delivers it; tells whether
// the list took it and with which action.
struct DropResult
{
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// Both events are delivered before this returns, but what the list adds may come later, so callers
// wait for the entries with QTRY_COMPARE. The data stays the caller's: it must live through this
// call, and may be dropped a second time.
DropResult drop(fSetting &dialog, QMimeData *data)
{
    QWidget *viewport = dialog.lstFile->viewport();
    const QPointF at(10, 10);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at.toPoint(), offered, data, Qt::LeftButton, Qt::NoModifier);
    // The enter has to go first, because Qt hands a drop to the widget that took the enter before
    // it.
    QCoreApplication::sendEvent(viewport, &enter);
    QDropEvent dropped(at, offered, data, Qt::LeftButton, Qt::NoModifier);
    // Proposes a move, so that a handler that leaves the action alone shows up in the result. The
    // drops test wants a copy back, since a source told that its files were moved may delete its
    // own.
    dropped.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(viewport, &dropped);
    return {dropped.isAccepted(), dropped.dropAction()};
}

// A file of the test's own to offer: what a drop or a paste adds must be there.
QString realFile(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    // Names may hold a folder, as "clips/c.mp4" does, and opening a file for writing does not
    // create the folder it lies in.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // Opening for writing is enough to create the file, which stays empty. A null string tells the
    // caller that it could not be made.
    return file.open(QIODevice::WriteOnly) ? path : QString();
}

// Encodes fully so that awkward names survive the trip through text: "#" becomes %23 instead of
// starting a fragment, and the line break in "c\nd" becomes %0A.
QString urlOf(const QString &path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// The caller owns the result and has to delete it, as drop() does not take it over.
QMimeData *urls(const QStringList &texts)
{
    auto *data = new QMimeData;
    QList<QUrl> list;
    for (const QString &t : texts)
        list << QUrl(t);
    data->setUrls(list);
    return data;
}

} // namespace

// Tests share one folder and one playlist path for the whole run. Most of them get a fresh dialog
// from open(), change it through its widgets, and compare three places: the playlist file, the
// stored settings and the running set. cleanup() then takes the windows down, so no test builds on
// the state of another.
class TestFSetting : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // The playlist path as the fixture set it up. One test points the path at a folder, and
    // cleanup() uses this to put it back.
    QString m_playlist;

    // The returned reference holds until the next open(), cleanup() or other destroy of the
    // dialog; a test that opens twice must not touch the first one again. A fixture that fails
    // ends the run with qFatal, because QVERIFY leaves by a plain return and cannot be used in a
    // function that returns a value.
    fSetting &open(const QStringList &playlist, const QMap<QString, QString> &stored = {})
    {
        // The registry keeps one dialog and would hand the old one back. It has to go before the
        // reset, so that get() below builds a new one from the new playlist and settings.
        registry::destroy<fSetting>();
        if (!setfixture::reset(playlist, stored))
            qFatal("the fixture could not be set up");
        // As the menu command does: the set is switched off before the dialog opens.
        setfixture::control().igSOff_Click();
        fSetting &dialog = registry::get<fSetting>(setfixture::set());
        dialog.show();
        return dialog;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        setfixture::prepare(m_dir);
        // Read after prepare(), which is given the folder the test files live in.
        m_playlist = playlistfile::path();
    }

    // QtTest runs this after each data row, failed ones too. A failed check leaves its test
    // function early, so clearing up at the end of a test would be skipped just when it matters.
    void cleanup()
    {
        registry::destroy<fSetting>();
        setfixture::dropWindows();
        playlistfile::setPath(m_playlist);
    }

    // One row is one click: the entries, the selected row, the button, then the entries and
    // selected row expected afterwards. A row number of -1 stands for no selection.
    void listOperations_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("selectedAfter");
        const QStringList abc{"/a", "/b", "/c"};
        // An empty neighbour blocks a move, while the empty entry itself can move. Row 2 going up
        // would swap with "" and stays put; row 1 going up swaps with "/a" and becomes row 0.
        const QStringList gap{"/a", "", "/c"};
        QTest::newRow("up") << abc << 1 << "up" << QStringList{"/b", "/a", "/c"} << 0;
        QTest::newRow("down") << abc << 1 << "down" << QStringList{"/a", "/c", "/b"} << 2;
        QTest::newRow("up on the first") << abc << 0 << "up" << abc << 0;
        QTest::newRow("down on the last") << abc << 2 << "down" << abc << 2;
        QTest::newRow("up, nothing selected") << abc << -1 << "up" << abc << -1;
        QTest::newRow("down, nothing selected") << abc << -1 << "down" << abc << -1;
        QTest::newRow("up past an empty entry") << gap << 2 << "up" << gap << 2;
        QTest::newRow("down past an empty entry") << gap << 0 << "down" << gap << 0;
        QTest::newRow("the empty entry moves")
            << gap << 1 << "up" << QStringList{"", "/a", "/c"} << 0;
        // A delete leaves nothing selected, so a second click on the button would do nothing until
        // a row is selected again. Tests that delete several entries set the row before each one.
        QTest::newRow("delete") << abc << 1 << "delete" << QStringList{"/a", "/c"} << -1;
        QTest::newRow("delete the last") << abc << 2 << "delete" << QStringList{"/a", "/b"} << -1;
        QTest::newRow("delete, nothing selected") << abc << -1 << "delete" << abc << -1;
    }
    void listOperations()
    {
        QFETCH(QStringList, entries);
        QFETCH(int, selected);
        QFETCH(QString, button);
        QFETCH(QStringList, after);
        QFETCH(int, selectedAfter);
        fSetting &dialog = open(entries);
        const QByteArray before = fileBytes(m_playlist);
        QCOMPARE(dialog.entries(), entries);
        // Clearing the selection model drops both the current row and the selection, which is the
        // state the rows with -1 need; a dialog that has just opened has its first row selected.
        if (selected >= 0)
            dialog.lstFile->setCurrentRow(selected);
        else
            dialog.lstFile->selectionModel()->clear();
        // Checks the starting point, so that a wrong selection is not mistaken for a wrong button.
        QCOMPARE(dialog.selectedIndex(), selected);
        // A name other than "up" or "down" presses delete, so a new kind of button needs its own
        // branch here.
        QPushButton *b = button == "up"     ? dialog.cmdUp
                         : button == "down" ? dialog.cmdDown
                                            : dialog.cmdKill;
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(dialog.entries(), after);
        QCOMPARE(dialog.selectedIndex(), selectedAfter);
        QCOMPARE(fileBytes(m_playlist), before); // nothing is saved before OK
    }

    // The stored numbers are not those of Qt::CheckState: "1" means checked, which Qt counts as 2,
    // and "2" means grayed, which Qt counts as 1. A plain cast would swap the two. A missing key,
    // a text that is no number, and a number out of range all read as unchecked.
    void load_data()
    {
        QTest::addColumn<QString>("stored"); // the absent marker for no key
        QTest::addColumn<int>("state");
        QTest::newRow("absent") << setfixture::absent << int(Qt::Unchecked);
        QTest::newRow("0") << "0" << int(Qt::Unchecked);
        QTest::newRow("1") << "1" << int(Qt::Checked);
        QTest::newRow("2 is grayed") << "2" << int(Qt::PartiallyChecked);
        QTest::newRow("no number") << "x" << int(Qt::Unchecked);
        QTest::newRow("a number the box does not know") << "5" << int(Qt::Unchecked);
    }
    void load()
    {
        QFETCH(QString, stored);
        QFETCH(int, state);
        QMap<QString, QString> store;
        // The marker for an absent key is never written to the store; the row leaves the key out
        // instead.
        if (stored != setfixture::absent)
            store.insert(storekeys::autoPlay, stored);
        const QStringList playlist{"/m/新聞.mp4", "/m/天氣.mp4"};
        fSetting &dialog = open(playlist, store);
        QCOMPARE(int(dialog.chkAutoPlay->checkState()), state);
        QCOMPARE(dialog.entries(), playlist);
        // The first row is both the one marked and the one selected.
        QCOMPARE(dialog.selectedIndex(), 0);
        QCOMPARE(dialog.lstFile->currentRow(), 0);
    }

    // The keys of a list that has just opened act on the row it shows marked, the first.
    void keysOnOpen_data()
    {
        // These rows press keys without choosing a row first, so they pass only if the marked row
        // is also the one the keys act on.
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QList<QKeyCombination>>("keys");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("selectedAfter");
        const QStringList ab{"/a", "/b"};
        using Keys = QList<QKeyCombination>;
        QTest::newRow("Delete") << ab << Keys{Qt::Key_Delete} << QStringList{"/b"} << -1;
        // The selection follows the entry that moves: "/a" goes from row 0 to row 1, and row 1 is
        // selected.
        QTest::newRow("Ctrl+Down")
            << ab << Keys{Qt::CTRL | Qt::Key_Down} << QStringList{"/b", "/a"} << 1;
        QTest::newRow("Ctrl+Up on the first") << ab << Keys{Qt::CTRL | Qt::Key_Up} << ab << 0;
        // With one entry Down has nowhere to go. The row has to stay selected all the same, or the
        // Delete after it would find nothing to remove.
        QTest::newRow("Down, one entry, Delete")
            << QStringList{"/a"} << Keys{Qt::Key_Down, Qt::Key_Delete} << QStringList{} << -1;
        QTest::newRow("End, one entry, Delete")
            << QStringList{"/a"} << Keys{Qt::Key_End, Qt::Key_Delete} << QStringList{} << -1;
        // Ends on row 1, which shows that Down starts from row 0. If nothing were current at
        // first, Down could land on row 0 instead.
        QTest::newRow("Down, two entries") << ab << Keys{Qt::Key_Down} << ab << 1;
        // On an empty list neither key may do anything, and the selected row stays -1.
        QTest::newRow("empty list")
            << QStringList{} << Keys{Qt::Key_Down, Qt::Key_Delete} << QStringList{} << -1;
    }
    void keysOnOpen()
    {
        QFETCH(QStringList, entries);
        QFETCH(QList<QKeyCombination>, keys);
        QFETCH(QStringList, after);
        QFETCH(int, selectedAfter);
        fSetting &dialog = open(entries);
        dialog.activateWindow();
        // Focus exists only in an active window, and the window system activates it in its own
        // time, so the focus check has to wait for this.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), dialog.lstFile);
        // Each combination is taken apart because keyClick wants the key and the modifiers
        // separately.
        for (const QKeyCombination key : keys)
            QTest::keyClick(dialog.lstFile, key.key(), key.keyboardModifiers());
        QCOMPARE(dialog.entries(), after);
        QCOMPARE(dialog.selectedIndex(), selectedAfter);
    }

    // A file the set could not play when it last tried is marked, with the engine's reason in
    // its tooltip; a missing one keeps its own words, and a file that played since has no mark.
    void unplayableEntries()
    {
        // Declared before the dialog is opened and alive to the end of the test, so the files are
        // still there whenever the look at the disk comes round to them.
        QTemporaryDir media;
        const QString broken = media.filePath(QStringLiteral("壞.mp4"));
        const QString fine = media.filePath(QStringLiteral("好.mp4"));
        const QString gone = media.filePath(QStringLiteral("gone.mp4"));
        // Creates both files empty. The third path is left without a file, which is what makes it
        // the missing one.
        for (const QString &path : {broken, fine})
            QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        fSetting &dialog = open({broken, fine, gone});
        // The signal is raised by hand on the fixture's player, so the test needs no engine and no
        // really broken file. It comes after the dialog opened, which has to mark an entry it is
        // already showing.
        Q_EMIT setfixture::player()->fileFailed(broken, QStringLiteral("unrecognized file format"));
        // The missing file fails in the engine as well. Its tooltip must still end up with the
        // text for a missing file, not with this reason.
        Q_EMIT setfixture::player()->fileFailed(gone, QStringLiteral("not a readable regular file"));
        const QString unplayable = fSetting::unplayableText(QStringLiteral("unrecognized file format"));
        QCOMPARE(unplayable, QStringLiteral("無法播放這個檔案（unrecognized file format）。"));
        // Missing once the look at the disk has answered.
        QTRY_COMPARE(dialog.lstFile->item(2)->toolTip(), gone + "\n" + fSetting::missingText());
        const QListWidgetItem *a = dialog.lstFile->item(0);
        QCOMPARE(a->toolTip(), broken + "\n" + unplayable);
        QCOMPARE(a->data(Qt::AccessibleDescriptionRole).toString(), unplayable);
        // The two marks stay apart: an unplayable entry has an icon and the normal text colour,
        // while a missing one has no icon and, as the next test checks, another colour.
        QVERIFY(!a->icon().isNull());
        QCOMPARE(a->foreground(), dialog.lstFile->item(1)->foreground());
        QCOMPARE(dialog.lstFile->item(1)->toolTip(), fine);
        QVERIFY(dialog.lstFile->item(1)->icon().isNull());
        QCOMPARE(dialog.lstFile->item(2)->toolTip(), gone + "\n" + fSetting::missingText());
        QVERIFY(dialog.lstFile->item(2)->icon().isNull());
    }

    // What the list says beyond its entries' texts: the whole path of a long one, cut in the
    // middle of its row; an entry naming no file greyed and told; how else files are added,
    // inside the empty list; its name, the caption above it. None of it is saved.
    void entriesAndHints()
    {
        QTemporaryDir media;
        const QString there = media.filePath(QStringLiteral("一個很長的資料夾名稱/很長的名字.mp4"));
        QVERIFY(QDir().mkpath(QFileInfo(there).path()));
        QFile(there).open(QIODevice::WriteOnly);
        const QString gone = media.filePath(QStringLiteral("gone.mp4"));
        fSetting &dialog = open({there, gone});
        // The accessible name gives a screen reader the caption that sighted users see above the
        // list.
        QCOMPARE(dialog.lstFile->accessibleName(), QStringLiteral("每次均重播這些檔案"));
        QCOMPARE(dialog.lstFile->textElideMode(), Qt::ElideMiddle);
        const QListWidgetItem *a = dialog.lstFile->item(0);
        const QListWidgetItem *b = dialog.lstFile->item(1);
        // Marked once the look at the disk answers, off the GUI thread.
        QTRY_COMPARE(b->toolTip(), gone + "\n" + fSetting::missingText());
        QCOMPARE(a->toolTip(), there);
        QCOMPARE(b->data(Qt::AccessibleDescriptionRole).toString(), fSetting::missingText());
        // Compares the two colours with each other rather than with a fixed one, so the test does
        // not depend on the palette.
        QVERIFY(a->foreground() != b->foreground());
        // The mark goes with the entry when it moves.
        const QString missingTip = b->toolTip();
        // Acts on row 0, which opening the dialog selected. The existing file goes to row 1, still
        // selected, and the missing one to row 0.
        dialog.cmdDown_Click();
        QCOMPARE(dialog.lstFile->item(0)->toolTip(), missingTip);
        QCOMPARE(dialog.lstFile->item(1)->toolTip(), there);
        QVERIFY(!dialog.lblHint->isVisible());

        const QByteArray before = fileBytes(m_playlist);
        // Removes row 1, the selection having followed the move. Nothing is selected after that,
        // hence the row set before the second delete, which empties the list.
        dialog.cmdKill_Click();
        dialog.lstFile->setCurrentRow(0);
        dialog.cmdKill_Click();
        QVERIFY(dialog.lblHint->isVisible());
        QVERIFY(dialog.lblHint->text().contains(QStringLiteral("Ctrl+O")));
        // The hint lies inside the list, so it has to fit in the viewport to be read whole.
        QVERIFY(dialog.lstFile->viewport()->rect().contains(dialog.lblHint->geometry()));
        std::unique_ptr<QMimeData> data(urls({QUrl::fromLocalFile(there).toString()}));
        QVERIFY(drop(dialog, data.get()).accepted);
        // The drop is taken at once, but the hint goes when the entry arrives, and that can be
        // later.
        QTRY_VERIFY(!dialog.lblHint->isVisible());
        QCOMPARE(fileBytes(m_playlist), before);
    }

    void keyboard()
    {
        fSetting &dialog = open({"/a"});
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), dialog.lstFile);
        // The tab order starting from the list. The list stands last as well, so the chain is
        // shown to close on itself.
        const QList<QWidget *> order{dialog.cmdUp,       dialog.cmdDown, dialog.cmdKill,
                                     dialog.chkAutoPlay, dialog.cmdOK,   dialog.cmdCancel,
                                     dialog.lstFile};
        for (QWidget *next : order) {
            // The key goes to whichever widget has the focus now, so every step builds on the one
            // before, and the first wrong stop ends the test.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // Enter on the list presses OK, which saves; Esc in a fresh dialog cancels.
        QFile::remove(m_playlist);
        // The playlist was removed just before, so the bytes read below can only come from this
        // save and not from the file that open() set up.
        QTest::keyClick(dialog.lstFile, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(fileBytes(m_playlist), (header + "\r\n/a#/a\r\n").toUtf8());

        // This destroys the first dialog, so its reference must not be used from here on.
        fSetting &again = open({"/a"});
        // Sent to the list, not to the dialog: the list has to let Esc through for the dialog to
        // close.
        QTest::keyClick(again.lstFile, Qt::Key_Escape);
        QVERIFY(!again.isVisible());
        QCOMPARE(again.result(), int(QDialog::Rejected));
    }

    // A row holds the playlist, how many entries to delete from its top, the stored flag, and then
    // the list and flag that OK should save. In the first row "/x" is deleted, leaving "/a" and
    // "/b".
    void ok_data()
    {
        QTest::addColumn<QStringList>("playlist");
        QTest::addColumn<int>("deletes");
        QTest::addColumn<QString>("storedFlag");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QString>("flag");
        QTest::newRow("entries, checked")
            << QStringList{"/x", "/a", "/b"} << 1 << "1" << QStringList{"/a", "/b"} << "1";
        QTest::newRow("empty list") << QStringList{"/a"} << 1 << "0" << QStringList{} << "0";
        // The flag is saved as "0" or "1" here: a grayed box loaded from "2" and left alone comes
        // back as "0".
        QTest::newRow("grayed asks for no auto-play")
            << QStringList{"/a"} << 0 << "2" << QStringList{"/a"} << "0";
    }
    void ok()
    {
        QFETCH(QStringList, playlist);
        QFETCH(int, deletes);
        QFETCH(QString, storedFlag);
        QFETCH(QStringList, saved);
        QFETCH(QString, flag);
        fSetting &dialog = open(playlist, {{storekeys::autoPlay, storedFlag}});
        fControl &control = setfixture::control();
        fShow &screen = setfixture::screen();
        // Puts the set on its second entry with the black cover hidden, the opposite of what OK
        // should leave. Otherwise the checks for index 0 and a visible cover could pass without OK
        // doing anything.
        control.NowIndex = 1;
        screen.picBlack->hide();
        for (int i = 0; i < deletes; ++i) {
            // Set again in each round, because a delete leaves no row selected.
            dialog.lstFile->setCurrentRow(0);
            dialog.cmdKill_Click();
        }
        // Drops the calls made during the setup, so the exact comparison below sees what OK caused
        // and nothing else.
        setfixture::player()->calls.clear();

        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        // A null pointer means that no override cursor is left on the stack, so a busy cursor set
        // while saving has been taken off again.
        QVERIFY(!QApplication::overrideCursor());
        QByteArray bytes = (header + "\r\n").toUtf8();
        for (const QString &e : saved)
            bytes += (e + "#" + e + "\r\n").toUtf8();
        QCOMPARE(fileBytes(m_playlist), bytes);
        QCOMPARE(setfixture::stored(storekeys::autoPlay), flag);
        QCOMPARE(control.lstFile.entries(), saved);
        // QCOMPARE wants the same type on both sides, hence the cast to the type of NowIndex.
        QCOMPARE(control.NowIndex, qint16(0));
        const QString first = saved.isEmpty() ? QString() : saved.first();
        // The order counts: the first entry is loaded, then stopped, then set to its start. For
        // "/a" that is "file:/a", "stop", "pos:0"; an empty list loads an empty name, so the first
        // call is just "file:".
        QCOMPARE(setfixture::player()->calls, (QStringList{"file:" + first, "stop", "pos:0"}));
        QVERIFY(!setfixture::player()->playing);
        // Asks whether the cover would show if the screen did, so the check does not depend on the
        // screen window being shown itself.
        QVERIFY(screen.picBlack->isVisibleTo(&screen));
        QVERIFY(!screen.tmrWait->isActive());

        // The next opening starts from the file, not from this dialog.
        registry::destroy<fSetting>();
        // Never shown, so this also proves that the entries are read when the dialog is built.
        QCOMPARE(registry::get<fSetting>(setfixture::set()).entries(), saved);
    }

    // Two ways to make the save fail. The playlist holds one entry per line, so an entry with a
    // line break cannot be written; and a folder in the playlist's place cannot be written as a
    // file.
    void okFailureKeepsEverything_data()
    {
        QTest::addColumn<bool>("folderInTheWay");
        QTest::newRow("an entry with a line break") << false;
        QTest::newRow("the playlist is a folder") << true;
    }
    void okFailureKeepsEverything()
    {
        QFETCH(bool, folderInTheWay);
        fSetting &dialog = open({"/a", "/b"}, {{storekeys::autoPlay, "0"}});
        fControl &control = setfixture::control();
        fShow &screen = setfixture::screen();
        const QByteArray fileBefore = fileBytes(m_playlist);
        control.NowIndex = 1;
        screen.picBlack->hide();
        setfixture::player()->calls.clear();

        const QString blocked = m_dir.filePath(QStringLiteral("blocked.hpl"));
        QTemporaryDir media;
        // The path is switched after the dialog has loaded its two entries, so the list is a good
        // one and only the save meets the folder.
        if (folderInTheWay) {
            QVERIFY(QDir().mkpath(blocked));
            playlistfile::setPath(blocked);
        }
        // In the folder row the new entry has a harmless name, so the folder is the one cause of
        // the failure. In the other row a file with a line break in its name really exists, as the
        // list takes in only what is there.
        const QString c = realFile(media, folderInTheWay ? "c" : "c\nd");
        // The data is deleted at the end of this statement, before the entry need have arrived, so
        // the dialog has to take what it wants from it during the drop.
        drop(dialog, std::unique_ptr<QMimeData>(urls({urlOf(c)})).get());
        QTRY_COMPARE(dialog.lstFile->count(), 3);
        dialog.chkAutoPlay->setChecked(true);
        const QStringList edited = dialog.entries();

        // Must stand before the click: OK does not return until its message box is closed.
        MessageBoxes boxes;
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);

        QCOMPARE(boxes.texts.size(), 1);
        // It names the file it could not save, which is where the list was read from.
        QVERIFY2(boxes.texts.first().startsWith(QStringLiteral("無法儲存播放清單："))
                     && boxes.texts.first().contains(playlistfile::path()),
                 qPrintable(boxes.texts.first()));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.entries(), edited);
        QVERIFY(dialog.chkAutoPlay->isChecked());
        QVERIFY(!QApplication::overrideCursor());
        // Compares the real playlist, not the blocked path. Together with the checks below it
        // shows that a failed save stops before the setting, the set's list, its index and the
        // player are touched.
        QCOMPARE(fileBytes(m_playlist), fileBefore);
        QCOMPARE(setfixture::stored(storekeys::autoPlay), QStringLiteral("0"));
        QCOMPARE(control.lstFile.entries(), (QStringList{"/a", "/b"}));
        QCOMPARE(control.NowIndex, qint16(1));
        QCOMPARE(setfixture::player()->calls, QStringList());
        QVERIFY(!screen.picBlack->isVisibleTo(&screen));

        // Once the cause is gone, the same dialog saves what the user had.
        if (folderInTheWay) {
            playlistfile::setPath(m_playlist);
        } else {
            // Row 2 is the entry with the line break, added after "/a" and "/b". Taking it out
            // removes the cause, where the other row puts the path back.
            dialog.lstFile->setCurrentRow(2);
            dialog.cmdKill_Click();
        }
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(control.lstFile.entries(), dialog.entries());
        QCOMPARE(setfixture::stored(storekeys::autoPlay), QStringLiteral("1"));
    }

    // The three ways out have to agree. Closing the window counts too, since QDialog treats it as
    // a rejection.
    void cancelKeepsNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("closed by the window manager") << "close";
    }
    // Makes one change of each kind before leaving, an entry added, an entry deleted and the box
    // unchecked, so that each would show if it got through.
    void cancelKeepsNothing()
    {
        QFETCH(QString, how);
        fSetting &dialog = open({"/a", "/b"}, {{storekeys::autoPlay, "1"}});
        fControl &control = setfixture::control();
        const QByteArray fileBefore = fileBytes(m_playlist);
        control.NowIndex = 1;
        setfixture::player()->calls.clear();
        QTemporaryDir media;
        drop(dialog, std::unique_ptr<QMimeData>(urls({urlOf(realFile(media, "c"))})).get());
        QTRY_COMPARE(dialog.lstFile->count(), 3);
        dialog.lstFile->setCurrentRow(0);
        dialog.cmdKill_Click();
        dialog.chkAutoPlay->setChecked(false);

        if (how == "cancel")
            QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
        else if (how == "esc")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();

        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(fileBytes(m_playlist), fileBefore);
        QCOMPARE(setfixture::stored(storekeys::autoPlay), QStringLiteral("1"));
        QCOMPARE(control.lstFile.entries(), (QStringList{"/a", "/b"}));
        QCOMPARE(control.NowIndex, qint16(1));
        QCOMPARE(setfixture::player()->calls, QStringList());
    }

    // A drop follows the rule of every way in: local files in order (twice too), a folder's
    // media files, and nothing of what is not local; what is left out is named.
    void drops_data()
    {
        // The column told is the number of messages expected. A row that leaves out something it
        // names expects one message however many things were left out.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("offered"); // names in the test's folder, or URLs
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<int>("told");
        // The folder "clips" gives its media file and passes over notes.txt without a message. The
        // same file offered twice is added twice.
        QTest::newRow("files in order, twice, and a folder")
            << "urls" << QStringList{"新 聞.mp4", "b.mp4", "新 聞.mp4", "clips"}
            << QStringList{"新 聞.mp4", "b.mp4", "新 聞.mp4", "clips/c.mp4"} << 0;
        QTest::newRow("only the local files of a mixed list")
            << "urls" << QStringList{"https://example.org/c.mp4", "b.mp4"}
            << QStringList{"b.mp4"} << 1;
        // The drop is still accepted although nothing comes of it: a list of URLs is taken as
        // such, and the message tells what was left out.
        QTest::newRow("no local file")
            << "urls" << QStringList{"https://example.org/c.mp4"} << QStringList{} << 1;
        // Text is refused even when it reads like the path of an existing file, and it raises no
        // message.
        QTest::newRow("plain text") << "text" << QStringList{"b.mp4"} << QStringList{} << 0;
    }
    void drops()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, offered);
        QFETCH(QStringList, added);
        QFETCH(int, told);
        QTemporaryDir media;
        for (const char *name : {"新 聞.mp4", "b.mp4", "clips/c.mp4", "clips/notes.txt"})
            QVERIFY(!realFile(media, name).isEmpty());
        // Turns names into paths in the test's folder and leaves web addresses as they are. It
        // serves both the offered and the expected lists, so the two cannot drift apart.
        const auto local = [&media](const QStringList &names) {
            QStringList paths;
            for (const QString &name : names)
                paths << (name.contains("://") ? name : media.filePath(name));
            return paths;
        };
        fSetting &dialog = open({"/first"});
        dialog.lstFile->setCurrentRow(0);
        MessageBoxes boxes;
        QMimeData *data = nullptr;
        if (kind == "urls") {
            QStringList list;
            for (const QString &path : local(offered))
                list << (path.contains("://") ? path : urlOf(path));
            data = urls(list);
        } else {
            data = new QMimeData;
            data->setText(local(offered).join('\n'));
        }
        const DropResult result = drop(dialog, data);
        delete data;
        // The entries arrive after the drop has returned. They go behind "/first", in the order
        // they were offered.
        QTRY_COMPARE(dialog.entries(), QStringList{"/first"} + local(added));
        QTRY_COMPARE(boxes.texts.size(), told);
        // Adding entries must not move the selection off the row the user had chosen.
        QCOMPARE(dialog.selectedIndex(), 0);
        QCOMPARE(result.accepted, kind == "urls");
        if (result.accepted)
            QCOMPARE(result.action, Qt::CopyAction);
    }

    // Reading stops at the first line without "#", even if good lines follow: the blank second
    // line hides the entry on the third. The reason is shown only when such a line leaves the list
    // empty, so a bad line after a good entry, a bare header and an empty file all say nothing.
    void whyTheListIsEmpty_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("told");
        const QByteArray head = header.toUtf8() + "\r\n";
        QTest::newRow("plain paths") << head + "/m/a.mp4\r\n/m/b.mp4\r\n" << 0 << true;
        QTest::newRow("a blank second line") << head + "\r\n/m/a.mp4#/m/a.mp4\r\n" << 0 << true;
        QTest::newRow("the header alone") << head << 0 << false;
        QTest::newRow("an empty file") << QByteArray() << 0 << false;
        QTest::newRow("a plain path after an entry") << head + "/m/a#/m/a\r\n/m/b\r\n"
                                                     << 1 << false;
    }
    void whyTheListIsEmpty()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, entries);
        QFETCH(bool, told);
        // open() cannot be used here, because it writes well-formed entries and these rows need
        // raw bytes in the file.
        if (!setfixture::reset(std::nullopt, {}))
            QFAIL("the fixture could not be set up");
        QFile out(playlistfile::path());
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
        // The bytes may still sit in the buffer until the file is closed, and the dialog built
        // next reads the file from the disk.
        out.close();
        fSetting &dialog = registry::get<fSetting>(setfixture::set());
        dialog.show();
        QCOMPARE(dialog.lstFile->count(), entries);
        QCOMPARE(dialog.lblEmpty->isVisible(), told);
        if (!told)
            return;
        QVERIFY(dialog.lblEmpty->text().contains(QStringLiteral("第 2 行沒有「#」")));
        // Inside the list, wholly visible, on one line.
        QVERIFY2(dialog.lstFile->viewport()->rect().contains(dialog.lblEmpty->geometry()),
                 qPrintable(QStringLiteral("%1 in %2")
                                .arg(dialog.lblEmpty->width())
                                .arg(dialog.lstFile->viewport()->width())));
        // Less than two line heights means that the text has not wrapped.
        QVERIFY(dialog.lblEmpty->height() < 2 * dialog.fontMetrics().height());
        // The first entry that comes in takes the reason away.
        QTemporaryDir media;
        std::unique_ptr<QMimeData> data(urls({urlOf(realFile(media, "c.mp4"))}));
        QVERIFY(drop(dialog, data.get()).accepted);
        QTRY_VERIFY(!dialog.lblEmpty->isVisible());
    }

    // Files named on a later start's command line: only local regular files join the list,
    // in order and after what it held; the rest are named in one message; nothing is saved.
    void filesHandedOver()
    {
        QTemporaryDir media;
        // A "#" is awkward twice over: it starts a fragment in a URL and separates the two halves
        // of a playlist line. This name has to come through whole.
        const QString a = media.filePath(QStringLiteral("a #1.mp4"));
        const QString b = media.filePath(QStringLiteral("新 聞.mkv"));
        for (const QString &path : {a, b}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        fSetting &dialog = open({"/first"});
        const QByteArray before = fileBytes(playlistfile::path());
        MessageBoxes boxes;
        const auto line = [](const QString &path) {
            return QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
        };
        // An empty folder is local and does exist, but it has no file to give, so it is named
        // among the things left out.
        QVERIFY(QDir(media.path()).mkdir("empty"));
        // The good files stand first and last with the refused ones between them, which shows that
        // a refusal does not end the run and that the order is kept.
        dialog.addOffered({line(a), line(media.filePath("missing.mp4")),
                           "https://example.org/c.mp4", line(media.filePath("empty")), line(b)});
        QTRY_COMPARE(dialog.entries(), (QStringList{"/first", a, b}));
        QTRY_COMPARE(boxes.texts.size(), 1);
        // Each refused item has to appear in the single message, while a file that was added must
        // not.
        for (const QString &named :
             {media.filePath("missing.mp4"), QString("https://example.org/c.mp4"),
              media.filePath("empty")})
            QVERIFY2(boxes.texts.first().contains(named), qPrintable(boxes.texts.first()));
        QVERIFY(!boxes.texts.first().contains(a));
        QCOMPARE(fileBytes(playlistfile::path()), before);
    }

    // A later start that hands files over while the dialog is open gives them to that dialog:
    // no second dialog opens inside the first, and nothing is saved until OK.
    void laterStartWhileTheDialogIsOpen()
    {
        QTemporaryDir media;
        const QString a = media.filePath(QStringLiteral("a.mp4"));
        const QString b = media.filePath(QStringLiteral("b.mp4"));
        for (const QString &path : {a, b}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(setfixture::reset(QStringList{"/first"}, {}));
        const QByteArray before = fileBytes(playlistfile::path());
        const auto line = [](const QString &path) {
            return QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
        };
        fMenu menu(setfixture::set());
        QStringList afterFirst, afterSecond;
        // Set inside the lambda and checked after the menu command. The QTRY checks in the lambda
        // return from the lambda alone, so without ran a failure there would look like a finished
        // run.
        bool sameDialog = false;
        bool ran = false;
        // Queued before the menu command is called, because that command does not return while the
        // dialog is open. The timer then fires in the dialog's own event loop, which is where a
        // later start would find the program.
        QTimer::singleShot(0, &menu, [&] {
            fSetting *open = &registry::get<fSetting>(setfixture::set());
            menu.OpenFiles({line(a)});
            QTRY_COMPARE(open->lstFile->count(), 2);
            // Copied now, because the dialog is gone by the time the results are compared.
            afterFirst = open->entries();
            menu.OpenFiles({line(b)});
            QTRY_COMPARE(open->lstFile->count(), 3);
            afterSecond = open->entries();
            // Compares addresses: the registry must still hold the dialog that was open before the
            // files came.
            sameDialog = &registry::get<fSetting>(setfixture::set()) == open && open->isVisible();
            ran = true;
            // Closes the dialog, which lets mnuFileSetting_Click() below return.
            open->reject();
        });
        menu.mnuFileSetting_Click();
        QVERIFY(ran);
        QVERIFY(sameDialog);
        QCOMPARE(afterFirst, (QStringList{"/first", a}));
        QCOMPARE(afterSecond, (QStringList{"/first", a, b}));
        // The menu command lets go of the dialog when it ends, so the next opening builds a new
        // one from the file.
        QVERIFY(!registry::isLoaded<fSetting>());
        QCOMPARE(fileBytes(playlistfile::path()), before);
    }

    void dropBeyondAFullList()
    {
        QStringList playlist;
        // Fills the list to one short of the limit. Of the three files dropped next, x1 takes the
        // last place and x2 and x3 are left out.
        for (int i = 0; i < playlistfile::maxEntries - 1; ++i)
            playlist << QStringLiteral("/m/%1").arg(i);
        fSetting &dialog = open(playlist);
        MessageBoxes boxes;
        QTemporaryDir media;
        std::unique_ptr<QMimeData> data(urls({urlOf(realFile(media, "x1")),
                                              urlOf(realFile(media, "x2")),
                                              urlOf(realFile(media, "x3"))}));
        QVERIFY(drop(dialog, data.get()).accepted);
        QTRY_COMPARE(dialog.lstFile->count(), playlistfile::maxEntries);
        QCOMPARE(dialog.entries().last(), media.filePath("x1"));
        QTRY_COMPARE(boxes.texts.size(), 1);
        // The message has to tell the limit as a number. 32767 is also the largest value of
        // qint16, the type NowIndex is compared as.
        QVERIFY2(boxes.texts.first().contains(QStringLiteral("32767")),
                 qPrintable(boxes.texts.first()));

        // A full list takes nothing more, and says so again.
        QVERIFY(drop(dialog, data.get()).accepted);
        QCOMPARE(dialog.lstFile->count(), playlistfile::maxEntries);
        // The count covers both drops, so 2 means that the second drop raised one message of its
        // own.
        QTRY_COMPARE(boxes.texts.size(), 2);
    }
};

// Builds the QApplication that the widgets need before a test runs. The include after it brings in
// the moc code for the Q_OBJECT class declared in this source file.
QTEST_MAIN(TestFSetting)
#include "tst_fsetting.moc"

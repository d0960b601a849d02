// Following the playlist file: where the set goes in a list read anew, which files are no
// playlist yet, the watch across renames and bursts, and the set following a rewritten list
// over a recording player as it is switched, held while a dialog is open.
#include "controller/playlistfollow.h"
#include "controller/playlistwatch.h"
#include "setfixture.h"
#include "setstandins.h"

#include <QElapsedTimer>
#include <QSaveFile>
#include <QSignalSpy>
#include <QtTest>

using L = QStringList;
using setfixture::player;

namespace {

bool put(const QString &file, const QByteArray &bytes)
{
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// As an editor or a script that saves atomically does: a new file renamed over the old one.
bool replace(const QString &file, const QByteArray &bytes)
{
    QSaveFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

// Short, so that the whole watch takes seconds; the program's own are longer.
constexpr playlistwatch::Timings fast{60, 400, 300, 50};

int warnings = 0;
QtMessageHandler previousHandler = nullptr;
void countWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("playlist file")))
        ++warnings;
    previousHandler(type, context, message);
}

} // namespace

class TestPlaylistWatch : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        setfixture::prepare(m_dir);
        previousHandler = qInstallMessageHandler(countWarnings);
    }
    void cleanup() { setfixture::dropWindows(); }

    void follow_data()
    {
        QTest::addColumn<L>("before");
        QTest::addColumn<int>("nowIndex");
        QTest::addColumn<L>("after");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("kept");
        QTest::newRow("entries added before it")
            << L{"a", "b"} << 1 << L{"x", "a", "y", "b"} << 3 << true;
        QTest::newRow("entries removed before it") << L{"a", "b", "c"} << 2 << L{"c"} << 0 << true;
        QTest::newRow("the same list reordered")
            << L{"a", "b", "c"} << 0 << L{"c", "b", "a"} << 2 << true;
        QTest::newRow("the second of a path listed twice")
            << L{"a", "b", "a"} << 2 << L{"x", "a", "b", "a"} << 3 << true;
        QTest::newRow("the second of two, one left")
            << L{"a", "b", "a"} << 2 << L{"b", "a"} << 1 << true;
        QTest::newRow("removed: the entry at its index")
            << L{"a", "b", "c"} << 1 << L{"a", "c"} << 1 << false;
        QTest::newRow("removed, the list now shorter")
            << L{"a", "b", "c"} << 2 << L{"a", "b"} << 0 << false;
        QTest::newRow("everything removed") << L{"a"} << 0 << L{} << 0 << false;
        QTest::newRow("a list that was empty") << L{} << 0 << L{"a", "b"} << 0 << false;
        QTest::newRow("an index beyond the old list")
            << L{"a"} << 3 << L{"a", "b", "c", "d"} << 3 << false;
    }
    void follow()
    {
        QFETCH(L, before);
        QFETCH(int, nowIndex);
        QFETCH(L, after);
        QFETCH(int, index);
        QFETCH(bool, kept);
        const playlistwatch::Place place = playlistwatch::follow(before, nowIndex, after);
        QCOMPARE(place.index, index);
        QCOMPARE(place.itemKept, kept);
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // "<folder>" for a folder in the file's place
        QTest::addColumn<bool>("usable");
        QTest::addColumn<L>("entries");
        QTest::newRow("entries") << QByteArray("H\r\n/a#/a\r\n/b#/b\r\n") << true << L{"/a", "/b"};
        QTest::newRow("the header alone is an empty list") << QByteArray("H\r\n") << true << L{};
        QTest::newRow("a last line without its line end")
            << QByteArray("H\n/a#/a\n/b#/b") << true << L{"/a", "/b"};
        QTest::newRow("no bytes: being written") << QByteArray() << false << L{};
        QTest::newRow("the header cut short: being written")
            << QByteArray("Wayvis") << false << L{};
        QTest::newRow("a folder") << QByteArray("<folder>") << false << L{};
    }
    void read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, usable);
        QFETCH(L, entries);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("playlist.hpl"));
        QVERIFY(bytes == "<folder>" ? QDir().mkdir(file) : put(file, bytes));
        const playlistfile::Reading reading = playlistfile::readFile(file);
        QCOMPARE(reading.usable, usable);
        QCOMPARE(reading.entries, entries);
        QCOMPARE(reading.problem.isEmpty(), usable);
        QVERIFY(!playlistfile::readFile(dir.filePath(QStringLiteral("missing.hpl"))).usable);
    }

    // One signal for each settled change, whatever way the file was changed, and none for
    // what is not the file.
    void watch()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("playlist.hpl"));
        QVERIFY(put(file, "H\r\n"));
        PlaylistWatch watch(file, fast);
        watch.begin();
        QSignalSpy settled(&watch, &PlaylistWatch::settled);
        const auto once = [&](const char *what) {
            QVERIFY2(settled.wait(5000), what);
            // Quiet for longer than the watch waits: nothing more comes of the same change.
            QTest::qWait(2 * fast.quietMs);
            QVERIFY2(settled.count() == 1, what);
            settled.clear();
        };
        const auto none = [&](const char *what) {
            QTest::qWait(3 * fast.quietMs);
            QVERIFY2(settled.isEmpty(), what);
        };

        QVERIFY(replace(file, "H\r\n/a#/a\r\n"));
        once("a file renamed over it");
        QVERIFY(put(file, "H\r\n/b#/b\r\n"));
        once("a write in place after the rename");
        // Writes closer together than the watch waits count once; a machine too busy to keep
        // them close may see more than one.
        QElapsedTimer gap;
        qint64 widest = 0;
        gap.start();
        for (int i = 0; i < 5; ++i) {
            QVERIFY(put(file, "H\r\n/c#/c\r\n" + QByteArray::number(i)));
            widest = std::max(widest, gap.restart());
            QTest::qWait(50);
        }
        QVERIFY(settled.wait(5000));
        QTest::qWait(2 * fast.quietMs);
        if (widest < fast.quietMs / 2)
            QCOMPARE(settled.count(), 1);
        settled.clear();
        // A file written without pause is still read while it goes on being written.
        QElapsedTimer writing;
        writing.start();
        for (int i = 0; writing.elapsed() < fast.longestMs + 1000; ++i) {
            QVERIFY(put(file, "H\r\n/g#/g\r\n" + QByteArray::number(i)));
            QTest::qWait(100);
        }
        QVERIFY2(!settled.isEmpty(), "nothing told while the writes went on");
        QTest::qWait(2 * fast.quietMs);
        settled.clear();
        QVERIFY(put(dir.filePath(QStringLiteral("other.txt")), "x"));
        none("another file in the folder");
        QVERIFY(QFile::remove(file));
        once("the file removed");
        QVERIFY(put(file, "H\r\n/d#/d\r\n"));
        once("the file made again");
        QVERIFY(put(file, "H\r\n/e#/e\r\n"));
        once("a write in place to the file made again");

        // A change the kernel does not tell of, as one made on another machine that shares the
        // folder: a write through a mapping changes the file's time but makes no event.
        // (tmpfs keeps no time for such a write; there the step is left out).
        const QDateTime before = QFileInfo(file).fileTime(QFileDevice::FileModificationTime);
        {
            QFile mapped(file);
            QVERIFY(mapped.open(QIODevice::ReadWrite));
            uchar *bytes = mapped.map(0, mapped.size());
            QVERIFY(bytes);
            QTest::qWait(20); // a time the file system can tell from the last write's
            bytes[4] = 'x';
            QVERIFY(mapped.unmap(bytes));
        }
        if (QFileInfo(file).fileTime(QFileDevice::FileModificationTime) != before) {
            QVERIFY2(settled.wait(fast.pollMs * 4), "a change no event told of");
            settled.clear();
            none("nothing more of it");
        } else {
            qInfo("no file time for a write through a mapping here: that step is left out");
        }

    }

    // A rewritten file as the panel takes it, switched off, warming up or on.
    void panelFollows_data()
    {
        QTest::addColumn<L>("before");
        QTest::addColumn<int>("nowIndex");
        QTest::addColumn<QString>("switched"); // off, warming, on
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<L>("list");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("calls");
        QTest::addColumn<int>("warned");
        const L ab{"/m/a", "/m/b"};
        const auto bytes = [](const L &entries) { return playlistfile::format(entries); };
        QTest::newRow("on: the item plays on at its new place")
            << ab << 1 << "on" << bytes({"/m/c", "/m/a", "/m/b"}) << L{"/m/c", "/m/a", "/m/b"} << 2
            << "" << 0;
        QTest::newRow("on: removed, the entry at its index starts")
            << ab << 1 << "on" << bytes({"/m/a", "/m/c"}) << L{"/m/a", "/m/c"} << 1 << "file:/m/c"
            << 0;
        QTest::newRow("off: removed, the first waits at its start")
            << ab << 1 << "off" << bytes({"/m/c"}) << L{"/m/c"} << 0 << "file:/m/c stop pos:0" << 0;
        QTest::newRow("warming up: removed, waits for the warm-up")
            << ab << 0 << "warming" << bytes({"/m/c"}) << L{"/m/c"} << 0 << "file:/m/c stop pos:0"
            << 0;
        QTest::newRow("on: everything removed")
            << ab << 0 << "on" << bytes({}) << L{} << 0 << "file:" << 0;
        QTest::newRow("the same list: nothing changes")
            << ab << 1 << "on" << bytes(ab) << ab << 1 << "" << 0;
        QTest::newRow("no bytes: the list is kept, said once")
            << ab << 1 << "on" << QByteArray() << ab << 1 << "" << 1;
    }
    void panelFollows()
    {
        QFETCH(L, before);
        QFETCH(int, nowIndex);
        QFETCH(QString, switched);
        QFETCH(QByteArray, file);
        QFETCH(L, list);
        QFETCH(int, index);
        QFETCH(QString, calls);
        QFETCH(int, warned);
        QVERIFY(setfixture::reset(before, {}));
        fControl &control = setfixture::control();
        fShow &screen = setfixture::screen();
        control.NowIndex = static_cast<qint16>(nowIndex);
        if (switched != QLatin1String("off"))
            control.igSOn_Click();
        if (switched == QLatin1String("on"))
            screen.tmrWait_Timer();
        player()->calls.clear();
        warnings = 0;

        PlaylistFollow follow(control.set(), playlistfile::path(), [] { return false; }, fast);
        QSignalSpy answered(&follow, &PlaylistFollow::answered);
        const auto readAgain = [&] {
            answered.clear();
            follow.readAgain();
            QVERIFY(answered.wait(5000));
        };
        QVERIFY(put(playlistfile::path(), file));
        readAgain();
        readAgain(); // the watch may tell of the same file twice
        QCOMPARE(control.lstFile.entries(), list);
        QCOMPARE(int(control.NowIndex), index);
        QCOMPARE(player()->calls.join(QLatin1Char(' ')), calls);
        QCOMPARE(warnings, warned);
        QCOMPARE(screen.tmrWait->isActive(), switched == QLatin1String("warming"));

        // Once the file reads again, it is taken, and a later fault is said again.
        if (warned) {
            QVERIFY(put(playlistfile::path(), playlistfile::format({"/m/b"})));
            readAgain();
            QCOMPARE(control.lstFile.entries(), L{"/m/b"});
            QCOMPARE(int(control.NowIndex), 0);
            QVERIFY(put(playlistfile::path(), QByteArray()));
            readAgain();
            QCOMPARE(warnings, 2);
        }
    }

    // The whole way from a rewrite to the set: the watch on its own thread tells, the follow
    // reads, and the set takes the new list; while a dialog is open it waits, and takes the
    // list once the dialog has closed.
    void followsWhileHeldBack()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("playlist.hpl"));
        QVERIFY(put(file, playlistfile::format({"/m/a"})));
        ScreenStandIn screen;
        PanelStandIn panel;
        Set set([&]() -> SetPanel & { return panel; }, [&]() -> SetScreen & { return screen; });
        set.list.append({"/m/a"});
        bool held = false;
        PlaylistFollow follow(set, file, [&held] { return held; }, fast);
        QVERIFY(replace(file, playlistfile::format({"/m/b"})));
        QTRY_COMPARE_WITH_TIMEOUT(set.list.entries(), L{"/m/b"}, 5000);
        QCOMPARE(screen.player.calls, QStringList({"file:/m/b", "stop", "pos:0"}));
        held = true;
        QVERIFY(replace(file, playlistfile::format({"/m/c"})));
        QTest::qWait(fast.quietMs + 6 * fast.heldRetryMs);
        QCOMPARE(set.list.entries(), L{"/m/b"});
        held = false;
        QTRY_COMPARE_WITH_TIMEOUT(set.list.entries(), L{"/m/c"}, 5000);
    }
};

QTEST_MAIN(TestPlaylistWatch)
#include "tst_playlistwatch.moc"

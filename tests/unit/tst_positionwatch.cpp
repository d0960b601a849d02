// The screen's two timers over a recording player: the 100 ms watch that stores progress and
// moves the list on at an item's end, and the 2000 ms warm-up.
#include "controller/nothingplays.h"
#include "setfixture.h"
#include "setstandins.h"
#include "windows/nosignal.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QTimer>
#include <QtTest>

using setfixture::player;
using setfixture::stored;


class TestPositionWatch : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // The set as the start-up leaves it, with the watch's timer held so that only the test
    // makes it tick.
    fControl &start(const QStringList &entries, const QString &storedIndex)
    {
        QMap<QString, QString> store{{storekeys::lastPos, QStringLiteral("x")}};
        if (!storedIndex.isNull())
            store.insert(storekeys::lastIndex, storedIndex);
        if (!setfixture::reset(entries, store))
            qFatal("the test's store or playlist cannot be written");
        fControl &control = setfixture::control();
        setfixture::screen().tmrCheckPos->stop();
        player()->calls.clear();
        return control;
    }

    static void tick() { setfixture::screen().tmrCheckPos_Timer(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QLocale::setDefault(QLocale::c());
        setfixture::prepare(m_dir);
    }
    void cleanup() { setfixture::dropWindows(); }

    void timersAsMade()
    {
        start({}, {});
        fShow &screen = setfixture::screen();
        QCOMPARE(screen.tmrWait->interval(), 2000);
        QCOMPARE(screen.tmrCheckPos->interval(), 100);
        QVERIFY(!screen.tmrWait->isActive());
        registry::destroy<fShow>();
        QVERIFY(setfixture::screen().tmrCheckPos->isActive());
    }

    void watch_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("storedIndex");
        QTest::addColumn<double>("position");
        QTest::addColumn<bool>("lengthFails");
        QTest::addColumn<double>("length");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("lastIndex");
        QTest::addColumn<QString>("lastPos");

        const QStringList two{"/m/a.mp4", "/m/b.mp4"};
        const QStringList one{"/m/a.mp4"};
        const QStringList none;
        const QString first;
        QTest::newRow("59.96 against 60.04 has ended")
            << two << first << 59.96 << false << 60.04 << 1 << 1 << QStringList{"file:/m/b.mp4"}
            << "0"
            << "59.96";
        QTest::newRow("59.94 against 60.0 has not")
            << two << first << 59.94 << false << 60.0 << 1 << 0 << QStringList{} << "0"
            << "59.94";
        QTest::newRow("after the last comes the first")
            << two << "1" << 7.0 << false << 7.0 << 1 << 0 << QStringList{"file:/m/a.mp4"} << "1"
            << "7";
        QTest::newRow("one item is set again")
            << one << first << 5.0 << false << 5.0 << 1 << 0 << QStringList{"file:/m/a.mp4"} << "0"
            << "5";
        QTest::newRow("an empty list never moves")
            << none << first << 3.0 << false << 3.0 << 3 << 0 << QStringList{} << "0"
            << "3";
        QTest::newRow("an empty list with an index beyond it")
            << none << "4" << 0.0 << false << 0.0 << 2 << 4 << QStringList{} << "4"
            << "0";
        QTest::newRow("length 0 and position under 0.05 end at once")
            << two << first << 0.04 << false << 0.0 << 1 << 1 << QStringList{"file:/m/b.mp4"} << "0"
            << "0.04";
        QTest::newRow("length 0 and position 0.06 do not")
            << two << first << 0.06 << false << 0.0 << 1 << 0 << QStringList{} << "0"
            << "0.06";
        QTest::newRow("a stored index beyond the list goes to the first")
            << two << "5" << 0.0 << false << 0.0 << 1 << 0 << QStringList{"file:/m/a.mp4"} << "5"
            << "0";
        QTest::newRow("the highest index goes to the first, not negative")
            << two << "32767" << 0.0 << false << 0.0 << 1 << 0 << QStringList{"file:/m/a.mp4"}
            << "32767"
            << "0";
        QTest::newRow("a stored index below the list goes to the first")
            << two << "-5" << 0.0 << false << 0.0 << 1 << 0 << QStringList{"file:/m/a.mp4"} << "-5"
            << "0";
        QTest::newRow("stopping short never ends")
            << two << first << 59.8 << false << 60.0 << 3 << 0 << QStringList{} << "0"
            << "59.8";
        QTest::newRow("back at 0 at the end never ends")
            << two << first << 0.0 << false << 60.0 << 3 << 0 << QStringList{} << "0"
            << "0";
        QTest::newRow("a length that fails ends the tick")
            << two << first << 0.0 << true << 0.0 << 2 << 0 << QStringList{} << "0"
            << "0";
    }
    void watch()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, storedIndex);
        QFETCH(double, position);
        QFETCH(bool, lengthFails);
        QFETCH(double, length);
        QFETCH(int, ticks);
        QFETCH(int, index);
        QFETCH(QStringList, files);

        fControl &control = start(entries, storedIndex);
        // On, so that a file set at an end plays; a set that is off parks it (the panel's table).
        control.igSOn_Click();
        setfixture::screen().tmrWait_Timer();
        player()->calls.clear();
        player()->positionValue = position;
        player()->lengthValue = lengthFails ? std::nullopt : std::optional<double>(length);
        for (int i = 0; i < ticks; ++i)
            tick();

        QCOMPARE(int(control.NowIndex), index);
        // Only the file is set at an end: no play, stop or resize goes with it.
        QCOMPARE(player()->calls, files);
        QTEST(stored(storekeys::lastIndex), "lastIndex");
        QTEST(stored(storekeys::lastPos), "lastPos");
    }

    // The same loop on the set alone, restored from the store and switched on by hand, with no
    // window made: the set's rules do not lean on the windows.
    void watchWithoutWindows_data() { watch_data(); }
    void watchWithoutWindows()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, storedIndex);
        QFETCH(double, position);
        QFETCH(bool, lengthFails);
        QFETCH(double, length);
        QFETCH(int, ticks);
        QFETCH(int, index);
        QFETCH(QStringList, files);

        QMap<QString, QString> store{{storekeys::lastPos, QStringLiteral("x")}};
        if (!storedIndex.isNull())
            store.insert(storekeys::lastIndex, storedIndex);
        QVERIFY(setfixture::reset(entries, store));
        ScreenStandIn screen;
        PanelStandIn panel;
        Set set([&]() -> SetPanel & { return panel; }, [&]() -> SetScreen & { return screen; });
        set.restore();
        QVERIFY(screen.cover);
        QVERIFY(!panel.on);
        set.switchOn();
        QVERIFY(panel.on && screen.lamp && screen.warming);
        set.endWarmUp();
        QVERIFY(!screen.cover && !screen.warming);
        screen.player.calls.clear();
        screen.player.positionValue = position;
        screen.player.lengthValue = lengthFails ? std::nullopt : std::optional<double>(length);
        for (int i = 0; i < ticks; ++i)
            set.tick();

        QCOMPARE(int(set.index), index);
        QCOMPARE(screen.player.calls, files);
        QTEST(stored(storekeys::lastIndex), "lastIndex");
        QTEST(stored(storekeys::lastPos), "lastPos");
        QVERIFY(!registry::isLoaded<fControl>());
        QVERIFY(!registry::isLoaded<fShow>());
    }

    // OK's writes without the dialog: the file, then the flag, then the set parked stopped at
    // the first entry of the file just written. A list the file cannot hold touches nothing.
    void saveSettings_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("written") << QStringList{"/m/b.mp4", "/m/c.mp4"} << true
                                 << QStringList{"file:/m/b.mp4", "stop", "pos:0"};
        QTest::newRow("a name with a line break")
            << QStringList{"/m/b\nc.mp4"} << false << QStringList{};
    }
    void saveSettings()
    {
        QFETCH(QStringList, entries);
        QFETCH(bool, saved);
        const QStringList before{"/m/a.mp4"};
        QVERIFY(setfixture::reset(before, {{storekeys::autoPlay, QStringLiteral("0")}}));
        ScreenStandIn screen;
        PanelStandIn panel;
        Set set([&]() -> SetPanel & { return panel; }, [&]() -> SetScreen & { return screen; });
        set.restore();
        screen.cover = false;
        screen.player.calls.clear();

        QString why;
        QCOMPARE(set.saveSettings(entries, true, &why), saved);
        QCOMPARE(why.isEmpty(), saved);
        QCOMPARE(playlistfile::read(playlistfile::path()), saved ? entries : before);
        QCOMPARE(set.list.entries(), saved ? entries : before);
        QCOMPARE(stored(storekeys::autoPlay), saved ? QStringLiteral("1") : QStringLiteral("0"));
        QTEST(screen.player.calls, "calls");
        QCOMPARE(screen.cover, saved);
        QCOMPARE(int(set.index), 0);
    }

    // The store trails the player by one tick: an index that a tick has just loaded is
    // stored at the next one.
    void storesEveryTick()
    {
        fControl &control = start({"/m/a.mp4", "/m/b.mp4"}, {});
        player()->lengthValue = 2.0;
        player()->positionValue = 1.25;
        tick();
        QCOMPARE(stored(storekeys::lastIndex), QStringLiteral("0"));
        QCOMPARE(stored(storekeys::lastPos), QStringLiteral("1.25"));
        player()->positionValue = 2.0;
        tick();
        QCOMPARE(int(control.NowIndex), 1);
        QCOMPARE(stored(storekeys::lastIndex), QStringLiteral("0"));
        QCOMPARE(stored(storekeys::lastPos), QStringLiteral("2"));
        tick();
        QCOMPARE(stored(storekeys::lastIndex), QStringLiteral("1"));
        QCOMPARE(stored(storekeys::lastPos), QStringLiteral("0"));
    }

    // A tick writes a key only when its text has changed: the store is durable already, and a
    // set standing still writes nothing at all. Every write looks at the store's files first
    // and makes the store anew when they are gone, which tells a write that was tried from one
    // that was not (SQLite itself leaves a row written with the same text untouched).
    void unchangedValuesAreNotWrittenAgain()
    {
        start({"/m/a.mp4", "/m/b.mp4"}, {});
        player()->lengthValue = 60.0;
        player()->positionValue = 1.5;
        tick();
        QCOMPARE(stored(storekeys::lastPos), QStringLiteral("1.5"));
        SettingsStore &store = SettingsStore::instance();
        for (const char *journal : {"-wal", "-shm"})
            QVERIFY(QFile::remove(store.path() + QLatin1String(journal)));
        const quint64 generation = store.generation();
        for (int i = 0; i < 5; ++i)
            tick();
        QCOMPARE(store.generation(), generation);
        player()->positionValue = 1.6;
        tick();
        QVERIFY(store.generation() > generation);
        QCOMPARE(stored(storekeys::lastPos), QStringLiteral("1.6"));
    }

    // A store that cannot be written (here another program holds its lock) does not stop the
    // list; once it can be written again, both keys are there, even one whose text had not
    // changed and that the store had lost meanwhile.
    void storeFailureKeepsTheLoop()
    {
        fControl &control = start({"/m/a.mp4"}, {});
        player()->lengthValue = 10.0;
        player()->positionValue = 1.0;
        tick();
        QCOMPARE(stored(storekeys::lastIndex), QStringLiteral("0"));

        sqlite3 *other = nullptr;
        QCOMPARE(
            sqlite3_open(QFile::encodeName(SettingsStore::instance().path()).constData(), &other),
            SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE; DELETE FROM settings WHERE key='LastIndex'",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        player()->positionValue = 10.0;
        tick();
        QCOMPARE(player()->calls, (QStringList{"file:/m/a.mp4", "stop"}));
        QCOMPARE(int(control.NowIndex), 0);
        QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        QCOMPARE(stored(storekeys::lastIndex), setfixture::absent);

        tick();
        QCOMPARE(stored(storekeys::lastIndex), QStringLiteral("0"));
        QCOMPARE(stored(storekeys::lastPos), QStringLiteral("0"));
    }

    // "無訊號" over the player area: only on a set that is on, once the list is empty or the
    // watch has been all round it with nothing opening; a file that opens takes it away.
    // "fail" has the file in the player and every later one fail to open, "open" lets the
    // next one open; "tick*3" is three ticks of the watch.
    void noSignal_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("hint");

        using L = QStringList;
        const L two{"/m/a.mp4", "/m/b.mp4"};
        QTest::newRow("empty list, off") << L{} << L{"tick"} << false << true;
        QTest::newRow("empty list, warming up") << L{} << L{"on", "tick"} << false << true;
        QTest::newRow("empty list, on") << L{} << L{"on", "warm"} << true << true;
        QTest::newRow("empty list, on, then off")
            << L{} << L{"on", "warm", "tick", "off"} << false << true;
        QTest::newRow("files that open") << two << L{"on", "warm", "tick*6"} << false << false;
        QTest::newRow("two failing, not yet all round")
            << two << L{"fail", "on", "warm", "tick*3"} << false << false;
        QTest::newRow("two failing, all round")
            << two << L{"fail", "on", "warm", "tick*4"} << true << false;
        QTest::newRow("all round while off, then on")
            << two << L{"fail", "tick*4", "on", "warm"} << true << false;
        QTest::newRow("a file opens again")
            << two << L{"fail", "on", "warm", "tick*4", "open", "tick*2"} << false << false;
        // A file that is there but does not open: no file is missing, none plays.
        QTest::newRow("a file there, failing, all round")
            << L{QCoreApplication::applicationFilePath(), "/m/b.mp4"}
            << L{"fail", "on", "warm", "tick*4"} << true << false;
    }
    void noSignal()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, events);
        fControl &control = start(entries, {});
        fShow &screen = setfixture::screen();
        for (const QString &event : events) {
            if (event == QLatin1String("fail")) {
                player()->failFile = true;
                player()->opened = false;
            } else if (event == QLatin1String("open")) {
                player()->failFile = false;
            } else if (event == QLatin1String("on")) {
                control.igSOn_Click();
            } else if (event == QLatin1String("warm")) {
                screen.tmrWait_Timer();
            } else if (event == QLatin1String("off")) {
                control.igSOff_Click();
            } else {
                for (int i = std::max(1, event.section(QLatin1Char('*'), 1).toInt()); i > 0; --i)
                    tick();
            }
        }
        QTEST(!screen.picNoSignal->isHidden(), "shown");
        QTEST(screen.picNoSignal->hint(), "hint");
        // The lines under the words say why, as drawn and as a screen reader reads them.
        if (screen.picNoSignal->isHidden())
            return;
        const QString why = entries.isEmpty() ? nothingplays::emptyHint()
                            : entries.first().startsWith("/m/")
                                ? nothingplays::missingReason("/m/a.mp4")
                                : nothingplays::unplayableReason(entries.first());
        QCOMPARE(screen.picNoSignal->lines(), why);
        QCOMPARE(screen.picNoSignal->accessibleDescription(), why);
        QCOMPARE(screen.picNoSignal->accessibleName(), QStringLiteral("無訊號"));
    }

    // While 無訊號 is up its reason follows the list as another program rewrites it: a file that
    // is not there is named, then one that is there and does not play, then a file that plays
    // takes the words away and names itself, and an empty list says where files are added.
    void noSignalFollowsRewrites()
    {
        QTemporaryDir media;
        const QString missing = media.filePath(QStringLiteral("一.mp4"));
        const QString broken = media.filePath(QStringLiteral("壞.mp4"));
        const QString good = media.filePath(QStringLiteral("二.mp4"));
        for (const QString &path : {broken, good}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(setfixture::reset(QStringList{missing}, {}));
        ScreenStandIn screen;
        PanelStandIn panel;
        FakePlayer &player = screen.player;
        // The stand-in player looks at no file: it fails those a real one would.
        player.failFile = true;
        Set set([&]() -> SetPanel & { return panel; }, [&]() -> SetScreen & { return screen; });
        set.restore();
        set.switchOn();
        screen.cover = screen.warming = false;
        auto ticks = [&](int n) {
            for (int i = 0; i < n; ++i)
                set.tick();
        };
        ticks(3);
        QVERIFY(screen.noSignal);
        QCOMPARE(screen.reason, nothingplays::missingReason(missing));

        player.failReason = QStringLiteral("unrecognized file format");
        set.follow({broken});
        ticks(3);
        QVERIFY(screen.noSignal);
        QCOMPARE(screen.reason, nothingplays::unplayableReason(broken));
        QCOMPARE(set.failedFiles().reasonFor(broken), QStringLiteral("unrecognized file format"));

        player.failFile = false;
        player.lengthValue = 30.0;
        set.follow({good});
        ticks(1);
        QVERIFY(!screen.noSignal);
        QCOMPARE(screen.item, good);

        set.follow({});
        ticks(2);
        QVERIFY(screen.noSignal);
        QVERIFY(screen.emptyHint);
        QCOMPARE(screen.item, QString());
    }

    // Each file that fails is said on stderr once in a run, however often the loop comes back
    // to it; the set's record of it goes once it plays.
    void failedFilesSaidOnce()
    {
        static QStringList said;
        said.clear();
        const QtMessageHandler before = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { said << text; });
        FailedFiles failed;
        QVERIFY(failed.add("/m/a.mp4", "loading failed"));
        QVERIFY(!failed.add("/m/a.mp4", "loading failed"));
        QVERIFY(failed.add("/m/b.mp4", "unrecognized file format"));
        failed.remove("/m/a.mp4");
        QVERIFY(!failed.reasonFor("/m/a.mp4"));
        QVERIFY(failed.add("/m/a.mp4", "loading failed"));
        qInstallMessageHandler(before);
        QCOMPARE(said.size(), 2);
        QVERIFY2(said[0].contains("/m/a.mp4") && said[0].contains("loading failed"), qPrintable(said[0]));
        QVERIFY2(said[1].contains("/m/b.mp4"), qPrintable(said[1]));
    }

    // The one test on the clock: switched off before the warm-up ends, the set never plays.
    void offWithinWarmUpNeverPlays()
    {
        fControl &control = start({"/m/a.mp4"}, {});
        fShow &screen = setfixture::screen();
        control.igSOn_Click();
        QTest::qWait(1000);
        control.igSOff_Click();
        QTest::qWait(1600);
        QVERIFY(!player()->calls.contains(QStringLiteral("play")));
        QVERIFY(!screen.tmrWait->isActive());
        QVERIFY(!screen.picBlack->isHidden());
        QCOMPARE(screen.areaWidth(), 0.0f);
    }

    // Every step runs though play fails (nothing loaded: an empty list).
    void warmUpStepsRunWhenPlayFails()
    {
        start({}, {});
        fShow &screen = setfixture::screen();
        setfixture::control().igSOn_Click();
        QVERIFY(screen.tmrWait->isActive());
        QVERIFY(!screen.mp().play());
        player()->calls.clear();
        screen.tmrWait_Timer();
        QCOMPARE(player()->calls, QStringList{"play"});
        QCOMPARE(screen.areaWidth(), 4635.0f);
        QCOMPARE(screen.areaHeight(), 3435.0f);
        QVERIFY(screen.picBlack->isHidden());
        QVERIFY(!screen.tmrWait->isActive());
    }
};

QTEST_MAIN(TestPositionWatch)
#include "tst_positionwatch.moc"

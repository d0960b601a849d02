// The settings dialog's reading and saving without its window: what OK hands to the set, what
// it refuses and what the user is told then, and how much of the file's list joins a list the
// user has already filled.
#include "controller/settingsdraft.h"
#include "setfixture.h"
#include "setstandins.h"

#include <QDir>
#include <QLocale>
#include <QtTest>

class TestSettingsDraft : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QLocale::setDefault(QLocale::c());
        setfixture::prepare(m_dir);
    }

    // Only a checked box asks for auto-play: a grayed one, kept from the store, saves 0. What is
    // refused touches neither the file nor the flag nor the player.
    void save_data()
    {
        QTest::addColumn<bool>("read");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("box");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("told"); // what the user is told begins so
        const QStringList two{"/m/b.mp4", "/m/c.mp4"};
        const QString none;
        QTest::newRow("checked") << true << two << int(Qt::Checked) << true << "1" << none;
        QTest::newRow("unchecked") << true << two << int(Qt::Unchecked) << true << "0" << none;
        QTest::newRow("grayed") << true << two << int(Qt::PartiallyChecked) << true << "0" << none;
        QTest::newRow("the list never read")
            << false << two << int(Qt::Checked) << false << "2" << SettingsDraft::unreadText();
        QTest::newRow("a name the file cannot hold")
            << true << QStringList{"/m/b\nc.mp4"} << int(Qt::Checked) << false << "2"
            << "無法儲存播放清單：";
    }
    void save()
    {
        QFETCH(bool, read);
        QFETCH(QStringList, entries);
        QFETCH(int, box);
        QFETCH(bool, saved);
        QFETCH(QString, told);
        const QStringList before{"/m/a.mp4"};
        QVERIFY(setfixture::reset(before, {{storekeys::autoPlay, QStringLiteral("2")}}));
        ScreenStandIn screen;
        PanelStandIn panel;
        Set set([&]() -> SetPanel & { return panel; }, [&]() -> SetScreen & { return screen; });
        SettingsDraft draft(set);
        QCOMPARE(draft.readAutoPlay(), std::optional(Qt::PartiallyChecked));
        const std::optional<playlistfile::Reading> reading = draft.readList(nullptr);
        QVERIFY(reading);
        QVERIFY(!draft.listRead());
        if (read)
            QCOMPARE(draft.take(*reading, 0), before);

        QString message;
        QCOMPARE(draft.save(entries, Qt::CheckState(box), &message), saved);
        QFETCH(QString, flag);
        QCOMPARE(setfixture::stored(storekeys::autoPlay), flag);
        QCOMPARE(playlistfile::read(playlistfile::path()), saved ? entries : before);
        const QStringList parked{"file:/m/b.mp4", "stop", "pos:0"};
        QCOMPARE(screen.player.calls, saved ? parked : QStringList());
        QVERIFY2(message.startsWith(told), qPrintable(message));
        // The file that could not be written is named, once.
        if (!saved && read)
            QCOMPARE(message.count(QDir::toNativeSeparators(playlistfile::path())), 1);
    }

    // The file's entries go before those the user added while it was read, as far as the list
    // has room; the reason for an empty list is said only for a list that is empty.
    void take_data()
    {
        QTest::addColumn<int>("added");
        QTest::addColumn<QStringList>("taken");
        const QStringList two{"/m/a.mp4", "/m/b.mp4"};
        QTest::newRow("an empty list") << 0 << two;
        QTest::newRow("room for one") << playlistfile::maxEntries - 1 << QStringList{"/m/a.mp4"};
        QTest::newRow("a full list") << playlistfile::maxEntries << QStringList{};
        QTest::newRow("beyond full") << playlistfile::maxEntries + 3 << QStringList{};
    }
    void take()
    {
        QFETCH(int, added);
        ScreenStandIn screen;
        PanelStandIn panel;
        Set set([&]() -> SetPanel & { return panel; }, [&]() -> SetScreen & { return screen; });
        SettingsDraft draft(set);
        playlistfile::Reading reading;
        reading.entries = QStringList{"/m/a.mp4", "/m/b.mp4"};
        QTEST(draft.take(reading, added), "taken");
        QVERIFY(draft.listRead());

        playlistfile::Reading plain;
        plain.stopLine = 2;
        QVERIFY(!SettingsDraft::emptyReason(plain, 0).isEmpty());
        QVERIFY(SettingsDraft::emptyReason(plain, 1).isEmpty());
        QVERIFY(SettingsDraft::emptyReason(reading, 0).isEmpty());
    }
};

QTEST_MAIN(TestSettingsDraft)
#include "tst_settingsdraft.moc"

// The panel over a recording player: what each sequence of clicks on the switch and the knob
// leaves of the set, and what the start-up makes of the stored texts and the playlist.
#include "app/twips.h"
#include "setfixture.h"
#include "windows/fmenu.h"
#include "windows/fsetting.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QTimer>
#include <QtTest>

using setfixture::player;

namespace {

// Where a user clicks, in twips on the panel: the hot spots' centres, the 關 glyph above the
// rocker and the middle of the knob, which no hot spot covers.
QPoint at(float left, float top)
{
    return QPoint(twips::toPixels(left), twips::toPixels(top));
}

const QMap<QString, QPoint> &places()
{
    static const QMap<QString, QPoint> map{
        {"on", at(525 + 195, 1875 + 157)},    {"off", at(525 + 195, 1575 + 157)},
        {"vol1", at(4050 + 157, 2100 + 232)}, {"vol2", at(3600 + 157, 2250 + 232)},
        {"vol3", at(3150 + 157, 2100 + 232)}, {"glyph", at(450 + 285, 900 + 150)},
        {"knob", at(2925 + 847, 900 + 1080)},
    };
    return map;
}

// A click where a user would make it: on whatever takes the mouse at that point of the panel.
void clickPanel(fControl &control, const QPoint &point)
{
    QWidget *target = control.childAt(point);
    if (!target)
        target = &control;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&control, point));
}

QString switchShows(const fControl &control)
{
    const qint64 key = control.igSwitch->pixmap().cacheKey();
    return key == control.igOn.cacheKey()    ? QStringLiteral("on")
           : key == control.igOff.cacheKey() ? QStringLiteral("off")
                                             : QStringLiteral("other");
}

QString knobShows(const fControl &control)
{
    const qint64 key = control.igVolume->pixmap().cacheKey();
    return key == control.igVol1.cacheKey()   ? QStringLiteral("high")
           : key == control.igVol2.cacheKey() ? QStringLiteral("middle")
           : key == control.igVol3.cacheKey() ? QStringLiteral("low")
                                              : QStringLiteral("other");
}

} // namespace

class TestPanel : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    static fControl &startShown(const std::optional<QStringList> &entries,
                                const QMap<QString, QString> &stored = {})
    {
        if (!setfixture::reset(entries, stored))
            qFatal("the test's store or playlist cannot be written");
        fControl &control = setfixture::control();
        control.show();
        setfixture::screen().show();
        return control;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QLocale::setDefault(QLocale::c());
        setfixture::prepare(m_dir);
    }
    void cleanup()
    {
        setfixture::dropWindows();
        QLocale::setDefault(QLocale::c());
    }

    // "warm" is the warm-up timer firing; "settings" is the File settings command, which
    // switches off before its dialog opens.
    void switchAndKnob_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("switchPicture");
        QTest::addColumn<bool>("warming");
        QTest::addColumn<bool>("black");
        QTest::addColumn<bool>("fullArea");
        QTest::addColumn<QString>("knob");
        QTest::addColumn<QStringList>("calls");

        using L = QStringList;
        QTest::newRow("off at start") << L{} << "off" << false << true << false << "high" << L{};
        QTest::newRow("on: warming up")
            << L{"on"} << "on" << true << true << false << "high" << L{};
        QTest::newRow("on, off within the warm-up never plays")
            << L{"on", "off"} << "off" << false << true << false << "high" << L{"stop"};
        QTest::newRow("on, warm-up ends: playing")
            << L{"on", "warm"} << "on" << false << false << true << "high" << L{"play"};
        QTest::newRow("on while warming up keeps warming")
            << L{"on", "on"} << "on" << true << true << false << "high" << L{};
        QTest::newRow("on while on warms up again")
            << L{"on", "warm", "on"} << "on" << true << false << true << "high" << L{"play"};
        QTest::newRow("on while on, its warm-up runs again")
            << L{"on", "warm", "on", "warm"} << "on" << false << false << true << "high"
            << L{"play", "play"};
        QTest::newRow("off while on") << L{"on", "warm", "off"} << "off" << false << true << false
                                      << "high" << L{"play", "stop"};
        QTest::newRow("off while off changes nothing")
            << L{"off", "off"} << "off" << false << true << false << "high" << L{"stop", "stop"};
        QTest::newRow("knob middle while off")
            << L{"vol2"} << "off" << false << true << false << "middle" << L{"vol:-400"};
        QTest::newRow("knob low, then high, while off")
            << L{"vol3", "vol1"} << "off" << false << true << false << "high"
            << L{"vol:-800", "vol:0"};
        QTest::newRow("knob low while off, then on")
            << L{"vol3", "on", "warm"} << "on" << false << false << true << "low"
            << L{"vol:-800", "play"};
        QTest::newRow("knob while warming up")
            << L{"on", "vol2"} << "on" << true << true << false << "middle" << L{"vol:-400"};
        QTest::newRow("File settings while on") << L{"on", "warm", "settings"} << "off" << false
                                                << true << false << "high" << L{"play", "stop"};
        QTest::newRow("File settings while warming up")
            << L{"on", "settings"} << "off" << false << true << false << "high" << L{"stop"};
        QTest::newRow("the rocker outside its hot spots")
            << L{"on", "warm", "glyph"} << "on" << false << false << true << "high" << L{"play"};
        QTest::newRow("the knob outside its hot spots")
            << L{"vol2", "knob"} << "off" << false << true << false << "middle" << L{"vol:-400"};
        // "end" is the item reaching its end and the position watch's next tick. Only a set that
        // is on plays the next item; off or warming up it is parked at its start, stopped.
        QTest::newRow("an item ends while on: the next plays")
            << L{"on", "warm", "end"} << "on" << false << false << true << "high"
            << L{"play", "file:/m/a.mp4"};
        QTest::newRow("an item found at its end while off: the next is parked")
            << L{"end"} << "off" << false << true << false << "high" << L{"file:/m/a.mp4", "stop"};
        QTest::newRow("off just before an item's end: the next is parked")
            << L{"on", "warm", "off", "end"} << "off" << false << true << false << "high"
            << L{"play", "stop", "file:/m/a.mp4", "stop"};
        QTest::newRow("an item ends while warming up: the warm-up plays the next")
            << L{"on", "end", "warm"} << "on" << false << false << true << "high"
            << L{"file:/m/a.mp4", "stop", "play"};
    }
    // The menu's File settings as a user chooses it: the dialog opens, modal, and is cancelled.
    static void openAndCancelFileSettings()
    {
        fMenu menu(setfixture::set());
        menu.tmrCheckPos->stop(); // the start-up never ran: nothing to dock
        bool opened = false;
        QTimer::singleShot(0, &menu, [&] {
            auto *dialog = qobject_cast<fSetting *>(QApplication::activeModalWidget());
            opened = dialog != nullptr;
            if (dialog)
                dialog->cmdCancel_Click();
        });
        menu.mnuFileSetting_Click();
        QVERIFY(opened);
    }

    // Clicks and timer events as in the table above; the keys a user presses on the screen
    // window are named as Qt names them ("Space", "Down", "Plus").
    static void run(fControl &control, const QStringList &events)
    {
        fShow &screen = setfixture::screen();
        player()->calls.clear();
        for (const QString &event : events) {
            const QKeySequence key(event);
            if (event == QLatin1String("warm")) {
                screen.tmrWait_Timer();
            } else if (event == QLatin1String("end")) {
                player()->lengthValue = 10.0;
                player()->positionValue = 10.0;
                screen.tmrCheckPos_Timer();
            } else if (event == QLatin1String("settings")) {
                openAndCancelFileSettings();
            } else if (places().contains(event)) {
                clickPanel(control, places().value(event));
            } else if (!key.isEmpty()) {
                QTest::keyClick(&screen, Qt::Key(key[0].key()), key[0].keyboardModifiers());
            } else {
                qFatal("no such event: %s", qPrintable(event));
            }
        }
    }

    // All that shows of the set, and what the player was asked.
    static QString state(const fControl &control)
    {
        const fShow &screen = setfixture::screen();
        return QStringLiteral("switch %1, lamp %2, warming %3, black %4, area %5x%6, knob %7, %8")
            .arg(switchShows(control))
            .arg(screen.lamp())
            .arg(screen.tmrWait->isActive())
            .arg(screen.picBlack->isVisible())
            .arg(screen.areaWidth())
            .arg(screen.areaHeight())
            .arg(knobShows(control), player()->calls.join(QLatin1Char(' ')));
    }

    void switchAndKnob()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, calls);
        fControl &control = startShown(QStringList{"/m/a.mp4"});
        fShow &screen = setfixture::screen();
        run(control, events);

        QTEST(switchShows(control), "switchPicture");
        QCOMPARE(screen.lamp(), switchShows(control) == QLatin1String("on"));
        QTEST(screen.tmrWait->isActive(), "warming");
        QTEST(screen.picBlack->isVisible(), "black");
        QFETCH(bool, fullArea);
        QCOMPARE(screen.areaWidth(), fullArea ? 4635.0f : 0.0f);
        QCOMPARE(screen.areaHeight(), fullArea ? 3435.0f : 0.0f);
        QTEST(knobShows(control), "knob");
        QCOMPARE(player()->calls, calls);
    }

    // The keys do exactly what the clicks they stand for do: Space the half of the rocker
    // that switches the set the other way, Up/+ and Down/- the hot spot one position louder
    // or quieter, nothing at the knob's stops.
    void keysAsClicks_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("clicks");

        using L = QStringList;
        QTest::newRow("Space while off") << L{"Space"} << L{"on"};
        QTest::newRow("Space while warming up") << L{"Space", "Space"} << L{"on", "off"};
        QTest::newRow("Space while on") << L{"Space", "warm", "Space"} << L{"on", "warm", "off"};
        QTest::newRow("Space, off by a click, Space")
            << L{"Space", "off", "Space"} << L{"on", "off", "on"};
        QTest::newRow("Space after File settings")
            << L{"on", "warm", "settings", "Space"} << L{"on", "warm", "settings", "on"};
        QTest::newRow("Down, Down, Down") << L{"Down", "Down", "Down"} << L{"vol2", "vol3"};
        QTest::newRow("Up at high") << L{"Up"} << L{};
        QTest::newRow("Down, Up, Up") << L{"Down", "Up", "Up"} << L{"vol2", "vol1"};
        QTest::newRow("-, -, +") << L{"-", "-", "+"} << L{"vol2", "vol3", "vol2"};
        QTest::newRow("Up from a clicked low") << L{"vol3", "Up"} << L{"vol3", "vol2"};
        QTest::newRow("Ctrl+Down is not the knob") << L{"Ctrl+Down", "Ctrl+Space"} << L{};
    }
    void keysAsClicks()
    {
        QFETCH(QStringList, keys);
        QFETCH(QStringList, clicks);
        fControl &control = startShown(QStringList{"/m/a.mp4"});
        run(control, clicks);
        const QString clicked = state(control);
        setfixture::dropWindows();
        fControl &again = startShown(QStringList{"/m/a.mp4"});
        run(again, keys);
        QCOMPARE(state(again), clicked);
    }

    // A screen reader finds each hot spot as a button by its name, and pressing it there does
    // what the click does.
    void hotSpotsForAccessibility_data()
    {
        QTest::addColumn<QString>("spot");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("click");
        QTest::addColumn<QStringList>("before"); // so that the press changes what shows

        using L = QStringList;
        QTest::newRow("igSOn") << "igSOn"
                               << "開"
                               << "on" << L{};
        QTest::newRow("igSOff") << "igSOff"
                                << "關"
                                << "off" << L{"on"};
        QTest::newRow("igSVol1") << "igSVol1"
                                 << "音量 高"
                                 << "vol1" << L{"vol3"};
        QTest::newRow("igSVol2") << "igSVol2"
                                 << "音量 中"
                                 << "vol2" << L{};
        QTest::newRow("igSVol3") << "igSVol3"
                                 << "音量 低"
                                 << "vol3" << L{};
    }
    void hotSpotsForAccessibility()
    {
        QFETCH(QString, spot);
        QFETCH(QString, name);
        QFETCH(QString, click);
        QFETCH(QStringList, before);
        fControl &control = startShown(QStringList{"/m/a.mp4"});
        run(control, before + QStringList{click});
        const QString clicked = state(control);
        setfixture::dropWindows();

        fControl &again = startShown(QStringList{"/m/a.mp4"});
        // The press comes a moment later, through the event loop; no tick in between.
        setfixture::screen().tmrCheckPos->stop();
        run(again, before);
        const QString unpressed = state(again);
        QVERIFY(unpressed != clicked);
        auto *widget = again.findChild<QWidget *>(spot);
        QVERIFY(widget);
        // The tooltip names the spot and the keys that do the same.
        QVERIFY2(widget->toolTip().startsWith(name + QStringLiteral("（")),
                 qPrintable(widget->toolTip()));
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(button);
        QCOMPARE(button->role(), QAccessible::RadioButton);
        QCOMPARE(button->text(QAccessible::Name), name);
        QVERIFY(button->actionInterface());
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(state(again), clicked);
        QVERIFY(button->state().checkable);
        QVERIFY(button->state().checked);
    }

    // What a screen reader is told of the switch and the knob: the checked state of the rocker
    // and of the knob position the pictures show, whatever made it (a click, a key, the
    // start-up's auto-play). The events that tell a change are read through the desktop's bus
    // by the end-to-end accessibility test: this platform sends none.
    void whatAScreenReaderIsTold_data()
    {
        QTest::addColumn<QString>("autoPlay");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("knob"); // the checked knob spot
        using L = QStringList;
        QTest::newRow("off at start") << "0" << L{} << false << "igSVol1";
        QTest::newRow("auto-play at start") << "1" << L{} << true << "igSVol1";
        QTest::newRow("clicked on") << "0" << L{"on"} << true << "igSVol1";
        QTest::newRow("Space, Space") << "0" << L{"Space", "Space"} << false << "igSVol1";
        QTest::newRow("on, off") << "0" << L{"on", "warm", "off"} << false << "igSVol1";
        QTest::newRow("Down") << "0" << L{"Down"} << false << "igSVol2";
        QTest::newRow("Up at high") << "0" << L{"Up"} << false << "igSVol1";
        QTest::newRow("clicked low") << "0" << L{"vol3"} << false << "igSVol3";
    }
    void whatAScreenReaderIsTold()
    {
        QFETCH(QString, autoPlay);
        QFETCH(QStringList, events);
        QFETCH(bool, on);
        QFETCH(QString, knob);
        fControl &control = startShown(QStringList{"/m/a.mp4"}, {{storekeys::autoPlay, autoPlay}});
        run(control, events);

        QAccessibleInterface *rocker = QAccessible::queryAccessibleInterface(control.igSwitch);
        QCOMPARE(rocker->role(), QAccessible::CheckBox);
        QCOMPARE(rocker->text(QAccessible::Name), QStringLiteral("電源"));
        QVERIFY(rocker->state().checkable);
        QCOMPARE(bool(rocker->state().checked), on);
        for (const char *spot : {"igSVol1", "igSVol2", "igSVol3"}) {
            QAccessibleInterface *position =
                QAccessible::queryAccessibleInterface(control.findChild<QWidget *>(spot));
            QCOMPARE(bool(position->state().checked), knob == QLatin1String(spot));
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(&control)->role(), QAccessible::Window);
        QCOMPARE(QAccessible::queryAccessibleInterface(&setfixture::screen())->role(),
                 QAccessible::Window);

        // Pressed, the rocker works as Space does.
        rocker->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QTRY_COMPARE(bool(rocker->state().checked), !on);
    }

    // The one case on the clock: the warm-up ends by itself about 2000 ms after switching on.
    void warmUpEndsByItself()
    {
        fControl &control = startShown(QStringList{"/m/a.mp4"});
        fShow &screen = setfixture::screen();
        // An item far from its end, so that the running position watch leaves it alone.
        player()->lengthValue = 60.0;
        player()->calls.clear();
        QElapsedTimer clock;
        clock.start();
        clickPanel(control, places().value("on"));
        QTRY_VERIFY_WITH_TIMEOUT(player()->calls.contains(QStringLiteral("play")), 6000);
        QVERIFY2(clock.elapsed() >= 1900, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!screen.tmrWait->isActive());
        QVERIFY(!screen.picBlack->isVisible());
        QCOMPARE(screen.areaWidth(), 4635.0f);
        QCOMPARE(player()->calls, QStringList{"play"});
    }

    void startUp_data()
    {
        QTest::addColumn<bool>("hasPlaylist");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("lastIndex"); // null: not stored
        QTest::addColumn<QString>("lastPos");
        QTest::addColumn<QString>("autoPlay");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("switchedOn");

        const QStringList two{"/m/a.mp4", "/m/b.mp4"};
        const QStringList three{"/m/a.mp4", "/m/b.mp4", "/m/c.mp4"};
        const QString none;
        using L = QStringList;
        QTest::newRow("first run") << false << L{} << "C" << none << none << none << 0
                                   << L{"file:", "stop", "pos:0"} << false;
        QTest::newRow("AutoPlay 1") << true << two << "C" << none << none << "1" << 0
                                    << L{"file:/m/a.mp4", "stop", "pos:0"} << true;
        QTest::newRow("AutoPlay 0") << true << two << "C" << none << none << "0" << 0
                                    << L{"file:/m/a.mp4", "stop", "pos:0"} << false;
        QTest::newRow("AutoPlay 2") << true << two << "C" << none << none << "2" << 0
                                    << L{"file:/m/a.mp4", "stop", "pos:0"} << false;
        QTest::newRow("AutoPlay no number") << true << two << "C" << none << none << "x" << 0
                                            << L{"file:/m/a.mp4", "stop", "pos:0"} << false;
        QTest::newRow("LastIndex 1")
            << true << two << "C"
            << "1" << none << none << 1 << L{"file:/m/b.mp4", "stop", "pos:0"} << false;
        QTest::newRow("LastIndex 40000")
            << true << two << "C"
            << "40000" << none << none << 0 << L{"file:/m/a.mp4", "stop", "pos:0"} << false;
        QTest::newRow("LastIndex no number")
            << true << two << "C"
            << "x" << none << none << 0 << L{"file:/m/a.mp4", "stop", "pos:0"} << false;
        QTest::newRow("LastIndex -1")
            << true << two << "C"
            << "-1" << none << none << -1 << L{"file:", "stop", "pos:0"} << false;
        QTest::newRow("LastIndex 3 of two")
            << true << two << "C"
            << "3" << none << none << 3 << L{"file:", "stop", "pos:0"} << false;
        QTest::newRow("LastIndex 2.5 to even")
            << true << three << "C"
            << "2.5" << none << none << 2 << L{"file:/m/c.mp4", "stop", "pos:0"} << false;
        QTest::newRow("LastIndex 1.5 to even")
            << true << three << "C"
            << "1.5" << none << none << 2 << L{"file:/m/c.mp4", "stop", "pos:0"} << false;
        QTest::newRow("LastPos 12.5")
            << true << two << "C"
            << "1"
            << "12.5" << none << 1 << L{"file:/m/b.mp4", "stop", "pos:12.5"} << false;
        QTest::newRow("LastPos 12,5 with a decimal comma")
            << true << two << "de_DE"
            << "1"
            << "12,5" << none << 1 << L{"file:/m/b.mp4", "stop", "pos:12.5"} << false;
        QTest::newRow("LastPos no number") << true << two << "C" << none << "x"
                                           << "1" << 0 << L{"file:/m/a.mp4", "stop"} << true;
    }
    void startUp()
    {
        QFETCH(bool, hasPlaylist);
        QFETCH(QStringList, entries);
        QFETCH(QString, locale);
        QFETCH(QString, lastIndex);
        QFETCH(QString, lastPos);
        QFETCH(QString, autoPlay);
        QFETCH(bool, switchedOn);

        QLocale::setDefault(QLocale(locale));
        QMap<QString, QString> stored;
        if (!lastIndex.isNull())
            stored.insert(storekeys::lastIndex, lastIndex);
        if (!lastPos.isNull())
            stored.insert(storekeys::lastPos, lastPos);
        if (!autoPlay.isNull())
            stored.insert(storekeys::autoPlay, autoPlay);
        QVERIFY(setfixture::reset(hasPlaylist ? std::optional(entries) : std::nullopt, stored));

        fControl &control = setfixture::control();
        fShow &screen = setfixture::screen();
        QCOMPARE(control.lstFile.entries(), entries);
        QTEST(int(control.NowIndex), "index");
        QTEST(player()->calls, "calls");
        QVERIFY(!player()->playing);
        QCOMPARE(switchShows(control), switchedOn ? QStringLiteral("on") : QStringLiteral("off"));
        QCOMPARE(screen.tmrWait->isActive(), switchedOn);
        QVERIFY(!screen.picBlack->isHidden());
        QCOMPARE(screen.areaWidth(), 0.0f);
        QCOMPARE(screen.areaHeight(), 0.0f);
        QCOMPARE(knobShows(control), QStringLiteral("high"));
    }
};

QTEST_MAIN(TestPanel)
#include "tst_panel.moc"

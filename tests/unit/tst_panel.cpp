// The panel over a recording player: what each sequence of clicks on the switch and the knob
// leaves of the set, and what the start-up makes of the stored texts and the playlist.
#include "app/twips.h"
#include "setfixture.h"
#include "windows/fmenu.h"
#include "windows/fsetting.h"

#include <QAccessible>
#include <QApplication>
#include <QWheelEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QTimer>
#include <QtTest>

using setfixture::player;

namespace {

// Where a user clicks, in twips on the panel: the centres of the hot spots of the panel's design.
QPoint at(float left, float top)
{
    // Both the click map and the rows of clickAreas and wheel go through this conversion, so a
    // table can be checked against the panel's design in twips while the mouse events get whole
    // pixels.
    return QPoint(twips::toPixels(left), twips::toPixels(top));
}

// The keys of this map double as event names: run() looks an event up here and turns a hit into a
// click at its point. A new spot added here can be used in the tables at once.
const QMap<QString, QPoint> &places()
{
    // Each sum is a corner plus half the spot's size. For "on", 525 + 195 = 720 and 1875 + 157 =
    // 2032, the point that clickAreas calls igSOn's centre.
    static const QMap<QString, QPoint> map{
        {"on", at(525 + 195, 1875 + 157)},    {"off", at(525 + 195, 1575 + 157)},
        {"vol1", at(4050 + 157, 2100 + 232)}, {"vol2", at(3600 + 157, 2250 + 232)},
        {"vol3", at(3150 + 157, 2100 + 232)},
    };
    return map;
}

// A click where a user would make it: on whatever takes the mouse at that point of the panel.
void clickPanel(fControl &control, const QPoint &point)
{
    // childAt gives null where no child lies under the point. The click then goes to the panel
    // itself, so the black around the pictures is tested too.
    QWidget *target = control.childAt(point);
    if (!target)
        target = &control;
    // mouseClick sends the event straight to the widget it is given and reads the position in that
    // widget's coordinates, hence the mapping from the panel's.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&control, point));
}

// Tells the picture by the pixmap's cache key instead of comparing pixels: copies of one QPixmap
// share the key until one of them is changed. A picture that is neither of the two gives "other",
// which matches no table row.
QString switchShows(const fControl &control)
{
    const qint64 key = control.igSwitch->pixmap().cacheKey();
    return key == control.igOn.cacheKey()    ? QStringLiteral("on")
           : key == control.igOff.cacheKey() ? QStringLiteral("off")
                                             : QStringLiteral("other");
}

// Works as switchShows does. The numbering runs from loud to quiet: igVol1 is the high position
// and igVol3 the low one.
QString knobShows(const fControl &control)
{
    const qint64 key = control.igVolume->pixmap().cacheKey();
    return key == control.igVol1.cacheKey()   ? QStringLiteral("high")
           : key == control.igVol2.cacheKey() ? QStringLiteral("middle")
           : key == control.igVol3.cacheKey() ? QStringLiteral("low")
                                              : QStringLiteral("other");
}

} // namespace

// Most tests start a fresh set with startShown, drive it through run() and then read the pictures,
// the black cover, the area and the calls the player recorded. The player and the windows belong
// to setfixture and are shared, so cleanup() drops the windows after each row to keep one row's
// state out of the next.
class TestPanel : public QObject
{
    Q_OBJECT
private:
    // Handed to setfixture in initTestCase. As a member it lasts for all test functions, and the
    // directory is removed when the test object goes.
    QTemporaryDir m_dir;

    // Gives a set with both windows on show. The reference belongs to these windows: after
    // setfixture::dropWindows() call this again, as keysAsClicks does, and don't use the old one.
    static fControl &startShown(const std::optional<QStringList> &entries,
                                const QMap<QString, QString> &stored = {})
    {
        // The store and the playlist are written before the control is asked for, since the
        // start-up reads them. QVERIFY can't be used here because it returns without a value, and
        // this function has to return a reference; hence qFatal.
        if (!setfixture::reset(entries, stored))
            qFatal("the test's store or playlist cannot be written");
        fControl &control = setfixture::control();
        // The windows must really be shown, because isVisible() in the checks is false for a child
        // of a hidden window.
        control.show();
        setfixture::screen().show();
        return control;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Fixes the decimal point, so that the machine's own locale has no say in how stored
        // numbers are read.
        QLocale::setDefault(QLocale::c());
        setfixture::prepare(m_dir);
    }
    // QtTest calls this after each data row, also a failed one. The locale is put back because
    // startUp changes the default, and a row with a decimal comma would otherwise affect those
    // after it.
    void cleanup()
    {
        setfixture::dropWindows();
        QLocale::setDefault(QLocale::c());
    }

    // "warm" is the warm-up timer firing; "settings" is the File settings command, which
    // switches off before its dialog opens.
    void switchAndKnob_data()
    {
        // "events" goes to run(), and the other columns are the state expected afterwards. "calls"
        // starts with the first event: run() clears what the start-up asked of the player, so "off
        // at start" expects an empty list.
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
        // The proof is the missing "play": switching off during the warm-up leaves a single "stop"
        // in the record.
        QTest::newRow("on, off within the warm-up never plays")
            << L{"on", "off"} << "off" << false << true << false << "high" << L{"stop"};
        QTest::newRow("on, warm-up ends: playing")
            << L{"on", "warm"} << "on" << false << false << true << "high" << L{"play"};
        QTest::newRow("on while warming up keeps warming")
            << L{"on", "on"} << "on" << true << true << false << "high" << L{};
        // A second click on "on" restarts the warm-up but leaves the picture alone: warming is
        // true while black stays false and the area full. The next "play" comes when that warm-up
        // ends.
        QTest::newRow("on while on warms up again")
            << L{"on", "warm", "on"} << "on" << true << false << true << "high" << L{"play"};
        QTest::newRow("on while on, its warm-up runs again")
            << L{"on", "warm", "on", "warm"} << "on" << false << false << true << "high"
            << L{"play", "play"};
        QTest::newRow("off while on") << L{"on", "warm", "off"} << "off" << false << true << false
                                      << "high" << L{"play", "stop"};
        // The state doesn't change, yet each click on "off" still sends the player a "stop", so
        // two clicks give two.
        QTest::newRow("off while off changes nothing")
            << L{"off", "off"} << "off" << false << true << false << "high" << L{"stop", "stop"};
        // The level is in hundredths of a decibel: -400 is 4 dB below full, -800 is 8 dB below and
        // 0 is full level.
        QTest::newRow("knob middle while off")
            << L{"vol2"} << "off" << false << true << false << "middle" << L{"vol:-400"};
        QTest::newRow("knob low, then high, while off")
            << L{"vol3", "vol1"} << "off" << false << true << false << "high"
            << L{"vol:-800", "vol:0"};
        // The level is sent when the knob turns and not again when the set starts to play, so
        // "vol:-800" appears once, before "play".
        QTest::newRow("knob low while off, then on")
            << L{"vol3", "on", "warm"} << "on" << false << false << true << "low"
            << L{"vol:-800", "play"};
        QTest::newRow("knob while warming up")
            << L{"on", "vol2"} << "on" << true << true << false << "middle" << L{"vol:-400"};
        QTest::newRow("File settings while on") << L{"on", "warm", "settings"} << "off" << false
                                                << true << false << "high" << L{"play", "stop"};
        QTest::newRow("File settings while warming up")
            << L{"on", "settings"} << "off" << false << true << false << "high" << L{"stop"};
        // "end" is the item reaching its end and the position watch's next tick. Only a set that
        // is on plays the next item; off or warming up it is parked at its start, stopped.
        QTest::newRow("an item ends while on: the next plays")
            << L{"on", "warm", "end"} << "on" << false << false << true << "high"
            << L{"play", "file:/m/a.mp4"};
        // The playlist has one entry, so the next item after /m/a.mp4 is /m/a.mp4 again. Parking
        // shows as the file being opened and then a "stop" with no "play" after it.
        QTest::newRow("an item found at its end while off: the next is parked")
            << L{"end"} << "off" << false << true << false << "high" << L{"file:/m/a.mp4", "stop"};
        QTest::newRow("off just before an item's end: the next is parked")
            << L{"on", "warm", "off", "end"} << "off" << false << true << false << "high"
            << L{"play", "stop", "file:/m/a.mp4", "stop"};
        // The item is parked first (file, stop), and the "play" comes from the end of the warm-up,
        // not from the change of item.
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
        // Queued before the command is called, because a modal dialog holds that call until it
        // closes. The timer fires inside the dialog's own event loop, and capturing by reference
        // is fine since this function is still waiting there.
        QTimer::singleShot(0, &menu, [&] {
            // The cast gives null both when no modal window is up and when it is some other
            // dialog, so "opened" is true just for the File settings.
            auto *dialog = qobject_cast<fSetting *>(QApplication::activeModalWidget());
            opened = dialog != nullptr;
            if (dialog)
                dialog->cmdCancel_Click();
        });
        menu.mnuFileSetting_Click();
        // A failure here returns from this helper alone. The test is marked as failed, but run()
        // goes on with the next event.
        QVERIFY(opened);
    }

    // Clicks and timer events as in the table above; the keys a user presses on the screen
    // window are named as Qt names them ("Space", "Down", "Plus").
    static void run(fControl &control, const QStringList &events)
    {
        fShow &screen = setfixture::screen();
        // Drops what the start-up recorded, so that the calls compared later come from the events
        // alone.
        player()->calls.clear();
        for (const QString &event : events) {
            // Parsed for every event but used last: the named events and the places are tried
            // first, so their names win over any reading as a key.
            const QKeySequence key(event);
            if (event == QLatin1String("warm")) {
                // Calls the timer's handler directly, so the rows need not wait for the real
                // warm-up.
                screen.tmrWait_Timer();
            } else if (event == QLatin1String("end")) {
                // With length and position both 10.0 the item stands at its end, and the handler
                // called next finds it there.
                player()->lengthValue = 10.0;
                player()->positionValue = 10.0;
                screen.tmrCheckPos_Timer();
            } else if (event == QLatin1String("settings")) {
                openAndCancelFileSettings();
            } else if (places().contains(event)) {
                clickPanel(control, places().value(event));
            } else if (!key.isEmpty()) {
                // Keys go to the screen window, not the panel. A text such as "Ctrl+Down" is split
                // into the key and its modifier, as keyClick takes them apart.
                QTest::keyClick(&screen, Qt::Key(key[0].key()), key[0].keyboardModifiers());
            } else {
                // A misspelt event in a table stops the run instead of being skipped, which could
                // let a row pass without testing anything.
                qFatal("no such event: %s", qPrintable(event));
            }
        }
    }

    // All that shows of the set, and what the player was asked.
    static QString state(const fControl &control)
    {
        // One text for the whole state lets keysAsClicks compare two sets in a single step, and a
        // failure prints both in full. A new visible part of the set has to be added here to be
        // covered by that comparison.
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
        // The lamp has no column of its own: it must agree with the switch's picture, during the
        // warm-up as well as while playing.
        QCOMPARE(screen.lamp(), switchShows(control) == QLatin1String("on"));
        QTEST(screen.tmrWait->isActive(), "warming");
        QTEST(screen.picBlack->isVisible(), "black");
        QFETCH(bool, fullArea);
        // The area is all or nothing: 4635 by 3435 once the set plays, 0 by 0 while it is off or
        // warming up from off.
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
        // Each row gives two event lists that must end in the same state with the same calls.
        // Clicks and timer events may stand among the keys.
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("clicks");

        using L = QStringList;
        QTest::newRow("Space while off") << L{"Space"} << L{"on"};
        QTest::newRow("Space while warming up") << L{"Space", "Space"} << L{"on", "off"};
        QTest::newRow("Space while on") << L{"Space", "warm", "Space"} << L{"on", "warm", "off"};
        // Space goes by the set's present state, not by its own last press: after the click on
        // "off" it switches on again.
        QTest::newRow("Space, off by a click, Space")
            << L{"Space", "off", "Space"} << L{"on", "off", "on"};
        QTest::newRow("Space after File settings")
            << L{"on", "warm", "settings", "Space"} << L{"on", "warm", "settings", "on"};
        // From high, the first two steps reach middle and low. The third meets the stop and must
        // not even send the level again, so two clicks match three keys.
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
        // The state is kept as text because the windows it describes are dropped before the keys
        // run on a fresh set.
        const QString clicked = state(control);
        setfixture::dropWindows();
        fControl &again = startShown(QStringList{"/m/a.mp4"});
        run(again, keys);
        QCOMPARE(state(again), clicked);
    }

    // The panel answers at its hot spots, each toward its own state; the rest of the pictures
    // (the letters, the rocker's lowest pixels, the knob's face, the caption, the speaker) and
    // the black around do nothing. Points in twips on the panel.
    void clickAreas_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("after");

        using L = QStringList;
        // The two starting states are opposites, and each row takes the one its point could
        // change. A dead spot that did react would show: the letter 關 is clicked with the set on,
        // the letter 開 with it off.
        const L offHigh{};
        const L onLow{"on", "vol3"};
        QTest::newRow("igSOff's centre") << at(720, 1732) << onLow << "on 0, knob low";
        QTest::newRow("igSOn's centre") << at(720, 2032) << offHigh << "on 1, knob high";
        // The upper half runs from 1575 to about 1575 + 2 × 157 = 1889 and the lower one starts at
        // 1875, so 1882 lies in both. The lower half, "on", takes the click.
        QTest::newRow("where the halves touch") << at(720, 1882) << offHigh << "on 1, knob high";
        QTest::newRow("igSVol1's centre") << at(4207, 2332) << onLow << "on 1, knob high";
        QTest::newRow("igSVol2's centre") << at(3757, 2482) << onLow << "on 1, knob middle";
        QTest::newRow("igSVol3's centre") << at(3307, 2332) << offHigh << "on 0, knob low";
        QTest::newRow("the letter 關") << at(735, 1050) << onLow << "on 1, knob low";
        QTest::newRow("the letter 開") << at(735, 2800) << offHigh << "on 0, knob high";
        QTest::newRow("the rocker's lowest pixels") << at(735, 2325) << offHigh << "on 0, knob high";
        QTest::newRow("the knob's centre") << at(3765, 1830) << offHigh << "on 0, knob high";
        QTest::newRow("the caption 音量") << at(3765, 1080) << onLow << "on 1, knob low";
        QTest::newRow("the speaker") << at(2265, 712) << onLow << "on 1, knob low";
        QTest::newRow("the black under the rocker") << at(735, 3200) << offHigh << "on 0, knob high";
    }
    void clickAreas()
    {
        QFETCH(QPoint, point);
        QFETCH(QStringList, before);
        fControl &control = startShown(QStringList{"/m/a.mp4"});
        run(control, before);
        clickPanel(control, point);
        // switchedOn() is already true during the warm-up: onLow has no "warm" event, yet its rows
        // expect "on 1". The flag prints as 1 or 0.
        QTEST(QStringLiteral("on %1, knob %2").arg(control.set().switchedOn()).arg(knobShows(control)),
              "after");
    }

    // Over the knob the wheel turns it a step, away from the user louder, and stops at its ends;
    // elsewhere on the panel it does nothing.
    void wheel_data()
    {
        QTest::addColumn<QPoint>("point");
        // Angle deltas as Qt reports them: 120 is one notch of an ordinary wheel, and negative
        // values turn toward the user.
        QTest::addColumn<QList<int>>("notches");
        QTest::addColumn<QString>("knob");
        QTest::newRow("down, down, down") << at(3765, 1830) << QList<int>{-120, -120, -120} << "low";
        QTest::newRow("down, up") << at(3765, 1080) << QList<int>{-120, 120} << "high";
        // Half notches add up: the first two make -120 and turn the knob one step to middle, and
        // the third, -60, isn't enough for another.
        QTest::newRow("half notches") << at(4275, 2490) << QList<int>{-60, -60, -60} << "middle";
        QTest::newRow("off the knob") << at(735, 1350) << QList<int>{-120} << "high";
    }
    void wheel()
    {
        QFETCH(QPoint, point);
        QFETCH(QList<int>, notches);
        fControl &control = startShown(QStringList{"/m/a.mp4"});
        for (int delta : notches) {
            QWidget *target = control.childAt(point) ? control.childAt(point) : &control;
            // A wheel event carries its position twice, local to the receiver and global, and both
            // must name the same point.
            const QPointF local = target->mapFrom(&control, point);
            QWheelEvent event(local, control.mapToGlobal(QPointF(point)), {}, {0, delta},
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &event);
        }
        QTEST(knobShows(control), "knob");
    }

    // One accessible control a physical control, no doubles: the rocker a check box, the knob a
    // control of three steps that a screen reader reads and sets; each click area still has its
    // own tooltip, which names it.
    void oneControlEach()
    {
        fControl &control = startShown(QStringList{"/m/a.mp4"});
        QAccessibleInterface *panel = QAccessible::queryAccessibleInterface(&control);
        QStringList children;
        // The children are listed in order with role and name, so an extra entry, such as a click
        // area showing up as a control of its own, makes the comparison fail.
        for (int i = 0; i < panel->childCount(); ++i)
            children << QStringLiteral("%1 %2").arg(panel->child(i)->role()).arg(
                panel->child(i)->text(QAccessible::Name));
        QCOMPARE(children, (QStringList{QStringLiteral("%1 電源").arg(QAccessible::CheckBox),
                                        QStringLiteral("%1 喇叭").arg(QAccessible::Graphic),
                                        QStringLiteral("%1 音量").arg(QAccessible::Slider)}));
        QAccessibleInterface *knob = QAccessible::queryAccessibleInterface(control.igVolume);
        QAccessibleValueInterface *value = knob->valueInterface();
        QVERIFY(value);
        // The value rises with loudness, 2 for high and 0 for low, so it runs against the
        // numbering of igVol1 to igVol3.
        QCOMPARE(value->currentValue().toInt(), 2);
        QCOMPARE(knob->text(QAccessible::Description), QStringLiteral("高"));
        value->setCurrentValue(0);
        // QTRY_COMPARE keeps the event loop running until the picture changes, so the new value
        // need not take effect within the call.
        QTRY_COMPARE(knobShows(control), QStringLiteral("low"));
        QCOMPARE(value->currentValue().toInt(), 0);
        QCOMPARE(knob->text(QAccessible::Description), QStringLiteral("低"));
        QVERIFY(knob->state().focusable);
        QVERIFY(QAccessible::queryAccessibleInterface(control.igSwitch)->state().focusable);

        // Just the beginning of each tooltip is compared, up to the opening bracket; what stands
        // in the brackets may change freely.
        const std::pair<QWidget *, const char *> tips[] = {
            {control.igSOff, "關（"},      {control.igSOn, "開（"},
            {control.igSVol1, "音量 高（"}, {control.igSVol2, "音量 中（"},
            {control.igSVol3, "音量 低（"}};
        for (const auto &[spot, tip] : tips)
            QVERIFY2(spot->toolTip().startsWith(QString::fromUtf8(tip)), qPrintable(spot->toolTip()));
    }

    // Reached by Tab, the switch and the knob keep the focus and work by Space and Enter; Tab
    // goes from the switch to the knob, and on past it.
    void keysOnTheFocusedControl()
    {
        fControl &control = startShown(QStringList{"/m/a.mp4"});
        // hasFocus() is true only in the active window, so the panel is made active before it
        // takes the focus.
        QApplication::setActiveWindow(&control);
        control.takeFocus(true);
        QTRY_VERIFY(control.igSwitch->hasFocus());
        QTest::keyClick(control.igSwitch, Qt::Key_Return);
        QVERIFY(control.set().switchedOn());
        QTest::keyClick(control.igSwitch, Qt::Key_Tab);
        QVERIFY(control.igVolume->hasFocus());
        // On the focused knob, Space turns it one step quieter, from high to middle. On the screen
        // window the same key works the switch; the last check here makes sure the set stayed on.
        QTest::keyClick(control.igVolume, Qt::Key_Space);
        QCOMPARE(knobShows(control), QStringLiteral("middle"));
        QTest::keyClick(control.igVolume, Qt::Key_Down);
        QCOMPARE(knobShows(control), QStringLiteral("low"));
        QVERIFY(control.set().switchedOn());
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
        // Started before the click, so the measured time can't come out shorter than the real
        // wait.
        clock.start();
        clickPanel(control, places().value("on"));
        // The generous limit is for slow machines; the lower bound on the next line is the real
        // test. Its 1900 allows for Qt's coarse timers, which may be off by 5 percent, 100 ms of
        // 2000.
        QTRY_VERIFY_WITH_TIMEOUT(player()->calls.contains(QStringLiteral("play")), 6000);
        QVERIFY2(clock.elapsed() >= 1900, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!screen.tmrWait->isActive());
        QVERIFY(!screen.picBlack->isVisible());
        QCOMPARE(screen.areaWidth(), 4635.0f);
        QCOMPARE(player()->calls, QStringList{"play"});
    }

    void startUp_data()
    {
        // "calls" here is what the start-up itself asked of the player, since these rows send no
        // events and nothing clears the record.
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
        // A default QString is null, which differs from an empty text: startUp() leaves the key
        // out of the store for it.
        const QString none;
        using L = QStringList;
        QTest::newRow("first run") << false << L{} << "C" << none << none << none << 0
                                   << L{"file:", "stop", "pos:0"} << false;
        // Switched on means warming up, not playing, so no "play" is expected. The rows below show
        // that "0", "2" and a text that is no number leave the set off.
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
        // Not every index beyond the playlist falls back to 0: 40000 does, while -1 and 3 below
        // are kept as they are and open an empty file name.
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
        // Together with the 1.5 row this pins down rounding half to even: both give 2, where
        // rounding halves up would make 2.5 a 3 and cutting off would make 1.5 a 1.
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
        // The stored text is read by the user's locale, but the player gets the same number as in
        // the row above.
        QTest::newRow("LastPos 12,5 with a decimal comma")
            << true << two << "de_DE"
            << "1"
            << "12,5" << none << 1 << L{"file:/m/b.mp4", "stop", "pos:12.5"} << false;
        // An unreadable position differs from a missing one: no "pos" call is made at all, where a
        // missing one gives "pos:0". AutoPlay is still obeyed.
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

        // Set before the control is asked for, because the start-up reads the stored numbers by
        // the default locale.
        QLocale::setDefault(QLocale(locale));
        QMap<QString, QString> stored;
        if (!lastIndex.isNull())
            stored.insert(storekeys::lastIndex, lastIndex);
        if (!lastPos.isNull())
            stored.insert(storekeys::lastPos, lastPos);
        if (!autoPlay.isNull())
            stored.insert(storekeys::autoPlay, autoPlay);
        // std::nullopt stands for no playlist at all, which is a different case from a playlist
        // without entries.
        QVERIFY(setfixture::reset(hasPlaylist ? std::optional(entries) : std::nullopt, stored));

        fControl &control = setfixture::control();
        fShow &screen = setfixture::screen();
        QCOMPARE(control.lstFile.entries(), entries);
        // The cast gives the type of the "index" column, which QTEST needs to compare the two.
        QTEST(int(control.NowIndex), "index");
        QTEST(player()->calls, "calls");
        QVERIFY(!player()->playing);
        QCOMPARE(switchShows(control), switchedOn ? QStringLiteral("on") : QStringLiteral("off"));
        QCOMPARE(screen.tmrWait->isActive(), switchedOn);
        // The windows aren't shown in this test, so isVisible() would be false in any case.
        // isHidden() tells whether the cover itself was hidden.
        QVERIFY(!screen.picBlack->isHidden());
        QCOMPARE(screen.areaWidth(), 0.0f);
        QCOMPARE(screen.areaHeight(), 0.0f);
        QCOMPARE(knobShows(control), QStringLiteral("high"));
    }
};

// Widgets need a QApplication, which this macro creates before it runs the tests; the guiless
// variant would not do.
QTEST_MAIN(TestPanel)
#include "tst_panel.moc"

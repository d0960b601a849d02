// The sums that keep the satellites docked under the main window.
#include "app/docking.h"
#include "app/twips.h"

#include <QtTest>

// Checks the docking sums on plain structs, with no window involved. docking::plan takes a
// Geometry, the places and states of the main window and its two satellites, and returns Moves, in
// which an unset field means nothing to write. setArea gives the box around the whole set and
// fitOnScreen says where that box must go, while together and bringTogether judge a bottom-first
// window order and say how to mend it. The plan and area tests count in twips, 15 to a pixel.
// Declaring the types here lets them serve as test columns.
Q_DECLARE_METATYPE(docking::Geometry)
Q_DECLARE_METATYPE(docking::Moves)
Q_DECLARE_METATYPE(docking::Area)
Q_DECLARE_METATYPE(std::optional<docking::Place>)
Q_DECLARE_METATYPE(docking::Stacking)
Q_DECLARE_METATYPE(std::vector<docking::Restack>)

namespace {

// Builds the settled layout that plan leaves alone: the panel right under the main window, the
// screen beside it at the same height. docked(1500, 1200, 660, 4815) puts the panel at 1500, 1860
// and the screen at 6315, 1860. The rows below change one field or two of it to get their case.
docking::Geometry docked(float left, float top, float height, float panelWidth)
{
    docking::Geometry g;
    g.menuLeft = left;
    g.menuTop = top;
    g.menuHeight = height;
    g.controlLeft = left;
    g.controlTop = top + height;
    g.controlWidth = panelWidth;
    g.showLeft = left + panelWidth;
    g.showTop = top + height;
    g.controlVisible = g.showVisible = true;
    return g;
}

} // namespace

class TestDocking : public QObject
{
    Q_OBJECT
private slots:
    void plan_data()
    {
        QTest::addColumn<docking::Geometry>("geometry");
        QTest::addColumn<docking::Moves>("expected");

        // The screen's place is left at its defaults and the panel's is plainly wrong, so all four
        // coordinates have to be written.
        docking::Geometry moved;
        moved.menuLeft = 1500;
        moved.menuTop = 1200;
        moved.menuHeight = 660;
        moved.controlWidth = 4815;
        moved.controlLeft = 705;
        moved.controlTop = 2220;
        moved.controlVisible = moved.showVisible = true;
        docking::Moves all;
        // Both tops are 1200 + 660 = 1860; the screen's left is 1500 + 4815 = 6315.
        all.controlLeft = 1500;
        all.controlTop = 1860;
        all.showLeft = 6315;
        all.showTop = 1860;
        QTest::newRow("example: both moved") << moved << all;

        QTest::newRow("nothing moved writes nothing")
            << docked(1500, 1200, 660, 4815) << docking::Moves{};

        docking::Geometry onlyScreen = docked(1500, 1200, 660, 4815);
        // The screen's left is still right, so just its top is expected in the answer.
        onlyScreen.showTop = 0;
        docking::Moves screenTop;
        screenTop.showTop = 1860;
        QTest::newRow("only the screen moved") << onlyScreen << screenTop;

        docking::Geometry minimised = docked(1500, 1200, 660, 4815);
        minimised.menuMinimised = true;
        docking::Moves hide;
        hide.hideBoth = true;
        QTest::newRow("minimised hides both") << minimised << hide;
        // plan does not look at whether the satellites are already hidden: the answer stays the
        // same while the main window is minimised.
        minimised.controlVisible = minimised.showVisible = false;
        QTest::newRow("minimised hides both again on every tick") << minimised << hide;

        docking::Geometry hidden = docked(1500, 1200, 660, 4815);
        // The panel's place is still right, so showing it comes without any coordinates.
        hidden.controlVisible = false;
        docking::Moves showPanel;
        showPanel.showControl = true;
        QTest::newRow("a hidden panel is shown, a visible screen is not shown again")
            << hidden << showPanel;

        docking::Geometry iconified = docked(1500, 1200, 660, 4815);
        iconified.showMinimised = true;
        docking::Moves restoreScreen;
        restoreScreen.showShow = true;
        QTest::newRow("a satellite the window manager iconified is shown again")
            << iconified << restoreScreen;
        // Both are minimised now, and the main window's state wins: hide, with no request to show.
        iconified.menuMinimised = true;
        QTest::newRow("but not while the main window is minimised") << iconified << hide;

        // Large coordinates still add exactly in single precision at whole pixels.
        QTest::newRow("far away, docked")
            << docked(15 * 7000, 15 * 5000, 15 * 55, 4815) << docking::Moves{};
    }
    void plan()
    {
        QFETCH(docking::Geometry, geometry);
        QFETCH(docking::Moves, expected);
        const docking::Moves m = docking::plan(geometry);
        // An unset field equals only another unset one, so a needless write of the right place
        // fails here too.
        QCOMPARE(m.controlLeft, expected.controlLeft);
        QCOMPARE(m.controlTop, expected.controlTop);
        QCOMPARE(m.showLeft, expected.showLeft);
        QCOMPARE(m.showTop, expected.showTop);
        QCOMPARE(m.hideBoth, expected.hideBoth);
        QCOMPARE(m.showControl, expected.showControl);
        QCOMPARE(m.showShow, expected.showShow);
    }

    void fitOnScreen_data()
    {
        QTest::addColumn<docking::Area>("set");
        QTest::addColumn<docking::Area>("screen");
        QTest::addColumn<std::optional<docking::Place>>("expected");

        // The set of the design sizes: 10575 wide, 660 + 5205 high; a screen 1280 by 800 px.
        const docking::Area screen{0, 0, 1280 * 15, 800 * 15};
        const float w = 10575, h = 5865;
        // A row's values must have exactly the column's type, so the place is wrapped in an
        // optional here.
        const auto at = [](float left, float top) {
            return std::optional(docking::Place{left, top});
        };
        // The far edges are at 7200 + 10575 = 17775 and 5500 + 5865 = 11365, inside 19200 by
        // 12000.
        QTest::newRow("wholly on the screen: stays")
            << docking::Area{7200, 5500, w, h} << screen << std::optional<docking::Place>();
        // An edge lying exactly on the screen's edge counts as inside.
        QTest::newRow("touching the bottom-right corner: stays")
            << docking::Area{19200 - w, 12000 - h, w, h} << screen
            << std::optional<docking::Place>();
        // The bottom is at 11025 + 5865 = 16890, which is 4890 too low, so the top goes up to
        // 6135. The left is fine and stays.
        QTest::newRow("past the bottom: up by as much")
            << docking::Area{7200, 11025, w, h} << screen << at(7200, 12000 - h);
        // The right edge is at 19575, 375 too far, so the left becomes 8625.
        QTest::newRow("past the right: left by as much")
            << docking::Area{9000, 900, w, h} << screen << at(19200 - w, 900);
        QTest::newRow("past the top-left: onto the edges")
            << docking::Area{-300, -600, w, h} << screen << at(0, 0);
        // This screen is 9600 by 5400, smaller than the set both ways. Lining up the right edges
        // would put the left at -975; the top-left corner takes precedence.
        QTest::newRow("larger than the screen: its top-left corner on it")
            << docking::Area{3000, 3000, w, h} << docking::Area{0, 0, 640 * 15, 360 * 15}
            << at(0, 0);
        // A second screen right of the first, with a panel taking its top 30 px.
        const docking::Area second{1280 * 15, 30 * 15, 1920 * 15, 1050 * 15};
        // The set's top at 0 lies above this screen's 450, so it comes down by that much, while
        // the left is already inside and stays.
        QTest::newRow("second screen, past its bottom and under its panel")
            << docking::Area{1300 * 15, 0, w, h} << second << at(1300 * 15, 450);
        // The screen ends at 30 + 1050 = 1080 px, or 16200 twips. The set would reach 13500 + 5865
        // = 19365, so its top goes to 10335.
        QTest::newRow("second screen, past its bottom")
            << docking::Area{1300 * 15, 900 * 15, w, h} << second << at(1300 * 15, 1080 * 15 - h);
    }
    void fitOnScreen()
    {
        QFETCH(docking::Area, set);
        QFETCH(docking::Area, screen);
        QFETCH(std::optional<docking::Place>, expected);
        QCOMPARE(docking::fitOnScreen(set, screen), expected);
    }

    void setArea()
    {
        docking::Geometry g = docked(1500, 1200, 660, 4815);
        // The width is that of the panel and screen side by side, 4815 + 5760 = 10575, equal here
        // to the main window's. The height is 660 plus the taller satellite, 5205 and not 3420.
        const docking::Area a = docking::setArea(g, 10575, 3420, 5760, 5205);
        QCOMPARE(a.left, 1500.0f);
        QCOMPARE(a.top, 1200.0f);
        QCOMPARE(a.width, 10575.0f);
        QCOMPARE(a.height, 5865.0f);
        // A main window wider than the satellites (a window manager's minimum width) counts.
        QCOMPARE(docking::setArea(g, 12000, 3420, 5760, 5205).width, 12000.0f);
    }

    // Places are read in device pixels: under a frame of an odd height at twice the scale the
    // satellites go on the very next device pixel row, and once there a tick writes nothing.
    void devicePixels_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("panelWidth");
        QTest::newRow("1x") << 1.0 << 287 << 469 << 82 << 321;
        // 55 device pixels are 27.5 logical ones at this scale, so sums in whole logical pixels
        // could not hit row 767 + 55 = 822.
        QTest::newRow("2x, odd frame") << 2.0 << 965 << 767 << 55 << 642;
        QTest::newRow("2x, odd left") << 2.0 << 1 << 3 << 67 << 642;
        QTest::newRow("1.25x") << 1.25 << 333 << 101 << 57 << 401;
        QTest::newRow("1.5x") << 1.5 << 7 << 9 << 61 << 482;
    }

    void devicePixels()
    {
        QFETCH(double, ratio);
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, height);
        QFETCH(int, panelWidth);
        const auto t = [ratio](int pixels) { return twips::fromDevicePixels(pixels, ratio); };
        docking::Geometry g;
        g.menuLeft = t(left);
        g.menuTop = t(top);
        g.menuHeight = t(height);
        g.controlWidth = t(panelWidth);
        g.controlVisible = g.showVisible = true;
        // The satellites' places were left at their defaults, away from every row's targets, so
        // plan sets all four coordinates and they can be dereferenced below.
        const docking::Moves moves = docking::plan(g);
        QCOMPARE(twips::toDevicePixels(*moves.controlLeft, ratio), left);
        QCOMPARE(twips::toDevicePixels(*moves.controlTop, ratio), top + height);
        QCOMPARE(twips::toDevicePixels(*moves.showLeft, ratio), left + panelWidth);
        QCOMPARE(twips::toDevicePixels(*moves.showTop, ratio), top + height);

        g.controlLeft = t(left);
        // This converts the sum, while plan adds two converted numbers. The two may differ by a
        // rounding error, which must not count as a move or each tick would write again.
        g.controlTop = t(top + height);
        g.showLeft = t(left + panelWidth);
        g.showTop = t(top + height);
        const docking::Moves again = docking::plan(g);
        QVERIFY(!again.controlLeft && !again.controlTop && !again.showLeft && !again.showTop);
    }

    // Bottom first; 1 is the strip, 2 the panel, 3 the screen, the others another program's.
    void together_data()
    {
        QTest::addColumn<docking::Stacking>("order");
        QTest::addColumn<bool>("together");

        // What lies below the set does not matter, only what comes between its windows.
        QTest::newRow("on top") << docking::Stacking{9, 1, 2, 3} << true;
        QTest::newRow("satellites either way round") << docking::Stacking{1, 3, 2} << true;
        // Under another program's window as one: the set is not raised over it.
        QTest::newRow("whole under another") << docking::Stacking{1, 2, 3, 9} << true;
        QTest::newRow("only the strip raised") << docking::Stacking{2, 3, 9, 1} << false;
        QTest::newRow("another between strip and panel") << docking::Stacking{1, 9, 2, 3} << false;
        QTest::newRow("another between the satellites") << docking::Stacking{1, 2, 9, 3} << false;
        // Nothing comes between the three here; the order fails because the strip has to be the
        // lowest.
        QTest::newRow("a satellite under the strip") << docking::Stacking{2, 1, 3} << false;
        // An absent satellite is passed over, and the strip and the remaining one are judged
        // alone.
        QTest::newRow("one satellite unmapped") << docking::Stacking{1, 3, 9} << true;
        QTest::newRow("one satellite unmapped, covered") << docking::Stacking{1, 9, 3} << false;
        // Minimised or not listed at all: nothing to put right.
        QTest::newRow("strip not listed") << docking::Stacking{2, 9, 3} << true;
        QTest::newRow("no list") << docking::Stacking{} << true;
    }

    void together()
    {
        QFETCH(docking::Stacking, order);
        QFETCH(bool, together);
        QCOMPARE(docking::together(order, 1, 2, 3), together);
    }

    // Bottom first, as above; what the set restacks on the X server's order, in turn.
    void bringTogether_data()
    {
        using R = std::vector<docking::Restack>;
        QTest::addColumn<docking::Stacking>("order");
        // The order 2, 1, 9, 3 appears twice below to show what this changes. Without focus the
        // set gathers at the strip and stays under 9; with focus the strip first goes right under
        // the screen, so the set ends above 9.
        QTest::addColumn<bool>("focused");
        QTest::addColumn<R>("restacks");

        QTest::newRow("together") << docking::Stacking{9, 1, 2, 3} << true << R{};
        QTest::newRow("whole under another") << docking::Stacking{1, 2, 3, 9} << false << R{};
        // Each step names the window to move, the one to move it next to, and whether it goes
        // above that one. From 2, 3, 9, 1 the first step gives 3, 9, 1, 2 and the second 9, 1, 2,
        // 3.
        const R onStrip{{2, 1, true}, {3, 2, true}};
        QTest::newRow("the strip clicked") << docking::Stacking{2, 3, 9, 1} << true << onStrip;
        // Another window raised over the set, the screen left over it: the screen comes down.
        QTest::newRow("another raised") << docking::Stacking{2, 1, 9, 3} << false << onStrip;
        // The screen chosen from outside the set: the strip comes up to it.
        QTest::newRow("the screen chosen")
            << docking::Stacking{2, 1, 9, 3} << true << R{{1, 3, false}, {2, 1, true}, {3, 2, true}};
        // The top window sits directly on the strip already, so the strip needs no step of its own
        // even though the set has the focus.
        QTest::newRow("the panel chosen, the strip right under it")
            << docking::Stacking{3, 9, 1, 2} << true << onStrip;
        // With the panel absent the screen is placed on the strip itself.
        QTest::newRow("one satellite unmapped")
            << docking::Stacking{1, 9, 3} << false << R{{3, 1, true}};
        // Without the strip there is nothing to gather around, so 9 may stay between the
        // satellites.
        QTest::newRow("strip not shown") << docking::Stacking{2, 9, 3} << true << R{};
    }

    void bringTogether()
    {
        QFETCH(docking::Stacking, order);
        QFETCH(bool, focused);
        QFETCH(std::vector<docking::Restack>, restacks);
        // The order of the steps is compared too, because each one is relative to the stacking the
        // one before it left.
        QVERIFY(docking::bringTogether(order, 1, 2, 3, focused) == restacks);
    }
};

// Without a GUI application object the test runs on a machine that has no display.
QTEST_GUILESS_MAIN(TestDocking)
#include "tst_docking.moc"

// The sums that keep the satellites docked under the main window.
#include "app/docking.h"

#include <QtTest>

Q_DECLARE_METATYPE(docking::Geometry)
Q_DECLARE_METATYPE(docking::Moves)

namespace {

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

        docking::Geometry moved;
        moved.menuLeft = 1500;
        moved.menuTop = 1200;
        moved.menuHeight = 660;
        moved.controlWidth = 4815;
        moved.controlLeft = 705;
        moved.controlTop = 2220;
        moved.controlVisible = moved.showVisible = true;
        docking::Moves all;
        all.controlLeft = 1500;
        all.controlTop = 1860;
        all.showLeft = 6315;
        all.showTop = 1860;
        QTest::newRow("example: both moved") << moved << all;

        QTest::newRow("nothing moved writes nothing")
            << docked(1500, 1200, 660, 4815) << docking::Moves{};

        docking::Geometry onlyScreen = docked(1500, 1200, 660, 4815);
        onlyScreen.showTop = 0;
        docking::Moves screenTop;
        screenTop.showTop = 1860;
        QTest::newRow("only the screen moved") << onlyScreen << screenTop;

        docking::Geometry minimised = docked(1500, 1200, 660, 4815);
        minimised.menuMinimised = true;
        docking::Moves hide;
        hide.hideBoth = true;
        QTest::newRow("minimised hides both") << minimised << hide;
        minimised.controlVisible = minimised.showVisible = false;
        QTest::newRow("minimised hides both again on every tick") << minimised << hide;

        docking::Geometry hidden = docked(1500, 1200, 660, 4815);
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
        iconified.menuMinimised = true;
        QTest::newRow("but not while the main window is minimised") << iconified << hide;

        // Large coordinates still add exactly in single precision at whole pixels.
        QTest::newRow("far away, docked") << docked(15 * 7000, 15 * 5000, 15 * 55, 4815)
                                          << docking::Moves{};
    }
    void plan()
    {
        QFETCH(docking::Geometry, geometry);
        QFETCH(docking::Moves, expected);
        const docking::Moves m = docking::plan(geometry);
        QCOMPARE(m.controlLeft, expected.controlLeft);
        QCOMPARE(m.controlTop, expected.controlTop);
        QCOMPARE(m.showLeft, expected.showLeft);
        QCOMPARE(m.showTop, expected.showTop);
        QCOMPARE(m.hideBoth, expected.hideBoth);
        QCOMPARE(m.showControl, expected.showControl);
        QCOMPARE(m.showShow, expected.showShow);
    }
};

QTEST_GUILESS_MAIN(TestDocking)
#include "tst_docking.moc"

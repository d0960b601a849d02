// Which monitor the set belongs on, and where the main window goes so that the set lies whole on
// it, over two monitors side by side (the right one lower than the screen) in twips.
#include "app/screens.h"

#include <QtTest>

// Makes the type usable as a test data column, in addColumn and QFETCH. The macro has to stand
// outside any namespace. Qt covers std::vector by itself once its element type is declared.
Q_DECLARE_METATYPE(docking::Area)
Q_DECLARE_METATYPE(std::optional<docking::Place>)

namespace {

// The set's size divides evenly by this, 705 x 391 pixels, so the expected places below come out
// exact in float.
constexpr float px = 15; // twips a pixel
// The set of the design sizes: 10575 wide, 660 + 5205 high.
constexpr float w = 10575, h = 5865;
// The order counts: nearest() is expected to answer with an index into this list, 0 for the left
// and 1 for the right. Under the right one, from 768 to 1024 pixels down, lies no monitor.
const std::vector<docking::Area> twoMonitors{{0, 0, 1280 * px, 1024 * px},
                                             {1280 * px, 0, 1280 * px, 768 * px}};

docking::Area set(float leftPx, float topPx)
{
    return {leftPx * px, topPx * px, w, h};
}

std::optional<docking::Place> at(float leftPx, float topPx)
{
    return docking::Place{leftPx * px, topPx * px};
}

} // namespace

class TestScreens : public QObject
{
    Q_OBJECT
private slots:
    void wholeOnOne_data()
    {
        QTest::addColumn<docking::Area>("set");
        QTest::addColumn<std::vector<docking::Area>>("monitors");
        QTest::addColumn<std::optional<docking::Place>>("expected");
        // An empty place means that nothing is to be moved, as opposed to a place equal to the
        // present one.
        const std::optional<docking::Place> stays;
        QTest::newRow("whole on the left: stays") << set(100, 100) << twoMonitors << stays;
        QTest::newRow("whole on the right: stays") << set(1500, 300) << twoMonitors << stays;
        // The set spans 800 to 1505: 480 pixels on the left, 225 on the right. Its left edge goes
        // to 1280 - 705 = 575.
        QTest::newRow("over the seam, mostly left: onto the left's right edge")
            << set(800, 100) << twoMonitors << at(1280 - w / px, 100);
        QTest::newRow("over the seam, mostly right: onto the right's left edge")
            << set(1200, 100) << twoMonitors << at(1280, 100);
        QTest::newRow("hanging below the lower right one: up onto it")
            << set(1600, 600) << twoMonitors << at(1600, 768 - h / px);
        // The right monitor, which went, had held it.
        QTest::newRow("on no monitor, right of all: onto the nearest's right edge")
            << set(1700, 200) << std::vector<docking::Area>{twoMonitors[0]}
            << at(1280 - w / px, 200);
        // The set's top is 132 pixels below the right monitor, while its left edge is 420 pixels
        // past the left one. The top goes up to 768 - 391 = 377.
        QTest::newRow("on no monitor, under the lower right one: onto it")
            << set(1700, 900) << twoMonitors << at(1700, 768 - h / px);
        QTest::newRow("above every monitor: down onto the one it is over")
            << set(1500, -600) << twoMonitors << at(1500, 0);
        // 705 x 391 fits 640 x 360 in neither direction.
        QTest::newRow("larger than its monitor: its top-left corner on it")
            << set(300, 300) << std::vector<docking::Area>{{0, 0, 640 * px, 360 * px}}
            << at(0, 0);
        QTest::newRow("larger than its monitor and placed so already: stays")
            << set(0, 0) << std::vector<docking::Area>{{0, 0, 640 * px, 360 * px}} << stays;
        QTest::newRow("no monitor: stays") << set(-5000, 100) << std::vector<docking::Area>{}
                                           << stays;
    }
    void wholeOnOne()
    {
        QFETCH(docking::Area, set);
        QFETCH(std::vector<docking::Area>, monitors);
        QFETCH(std::optional<docking::Place>, expected);
        const auto place = screens::wholeOnOne(set, monitors);
        QCOMPARE(place, expected);
        if (place) {
            // Moved there, it stays: a second look moves nothing.
            const docking::Area moved{place->left, place->top, set.width, set.height};
            QCOMPARE(screens::wholeOnOne(moved, monitors), std::optional<docking::Place>());
        }
    }

    void nearest_data()
    {
        QTest::addColumn<docking::Area>("set");
        QTest::addColumn<int>("expected");
        QTest::newRow("holds most of it") << set(1100, 100) << 1;
        // From 927.5 to 1632.5, the seam at 1280 leaves exactly 352.5 pixels on either side, so
        // only the order decides.
        QTest::newRow("equal shares: the first") << set(1280 - w / px / 2, 100) << 0;
        QTest::newRow("on none: the closest edge") << set(1700, 800) << 1;
        QTest::newRow("on none, far left: the left") << set(-2000, 300) << 0;
    }
    void nearest()
    {
        QFETCH(docking::Area, set);
        QFETCH(int, expected);
        QCOMPARE(screens::nearest(set, twoMonitors), std::optional<std::size_t>(expected));
    }
};

// The monitors are plain rectangles handed in, so the test needs no display and no GUI
// application.
QTEST_GUILESS_MAIN(TestScreens)
#include "tst_screens.moc"

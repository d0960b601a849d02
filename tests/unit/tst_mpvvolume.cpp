// The player's volume in decibels on mpv's cubic scale: the sound drops by the decibels asked
// for, and a level outside what the player takes is refused rather than clamped.
#include "player/mpvvolume.h"

#include <QtTest>
#include <cmath>

class TestMpvVolume : public QObject
{
    Q_OBJECT
private slots:
    void level_data()
    {
        QTest::addColumn<int>("hundredthsOfDecibel");
        QTest::addColumn<double>("volume"); // mpv's volume property; negative where refused
        QTest::newRow("full level") << 0 << 100.0;
        QTest::newRow("-4 dB, the knob's middle") << -400 << 85.7696;
        QTest::newRow("-8 dB, the knob's lowest") << -800 << 73.5642;
        QTest::newRow("-60 dB") << -6000 << 10.0;
        QTest::newRow("-100 dB, the quietest") << -10000 << 2.1544;
        QTest::newRow("louder than full") << 1 << -1.0;
        QTest::newRow("below the quietest") << -10001 << -1.0;
        QTest::newRow("far below") << std::numeric_limits<int>::min() << -1.0;
    }
    void level()
    {
        QFETCH(int, hundredthsOfDecibel);
        QFETCH(double, volume);
        const std::optional<double> mapped =
            mpvvolume::fromHundredthsOfDecibel(hundredthsOfDecibel);
        QCOMPARE(mapped.has_value(), volume >= 0);
        if (!mapped)
            return;
        QVERIFY2(std::abs(*mapped - volume) < 1e-4, qPrintable(QString::number(*mapped, 'f', 6)));
        // The gain mpv applies, (volume / 100)^3, is the level asked for.
        const double gainDb = 20.0 * std::log10(std::pow(*mapped / 100.0, 3.0));
        QVERIFY(std::abs(gainDb - hundredthsOfDecibel / 100.0) < 1e-9);
    }
};

QTEST_GUILESS_MAIN(TestMpvVolume)
#include "tst_mpvvolume.moc"

// The player's reads of a real mpv core: asked again while the GUI thread is awake, a property
// is not read from the engine a second time; once the event loop has slept, after a few
// milliseconds of work, when the player forgets, or for another engine, it is read afresh.
#include "player/enginereads.h"

#include <mpv/client.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <clocale>
#include <optional>

namespace {

struct Core
{
    Core()
    {
        std::setlocale(LC_NUMERIC, "C");
        mpv = mpv_create();
        if (!mpv)
            return;
        for (const char *option : {"config", "terminal"})
            mpv_set_option_string(mpv, option, "no");
        mpv_set_option_string(mpv, "vo", "null");
        mpv_set_option_string(mpv, "ao", "null");
        mpv_set_option_string(mpv, "idle", "yes");
        if (mpv_initialize(mpv) < 0) {
            mpv_terminate_destroy(mpv);
            mpv = nullptr;
        }
    }
    ~Core()
    {
        if (mpv)
            mpv_terminate_destroy(mpv);
    }
    // Behind the reads' back, as the engine's own playing changes its state.
    void setVolume(double volume) const
    {
        mpv_set_property(mpv, "volume", MPV_FORMAT_DOUBLE, &volume);
    }
    mpv_handle *mpv = nullptr;
};

constexpr char volume[] = "volume";
constexpr char duration[] = "duration"; // none while idle
constexpr char idleActive[] = "idle-active";

// Lets the event loop go to sleep once, as between two ticks of the set.
void sleepOnce()
{
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

class TestEngineReads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readOnceWhileAwake()
    {
        Core core;
        QVERIFY(core.mpv);
        EngineReads reads;
        // The second read must fall within the few milliseconds a read stands; on a loaded
        // machine the first try may not.
        std::optional<double> second;
        for (int attempt = 0; attempt < 5; ++attempt) {
            reads.forget();
            core.setVolume(100);
            QElapsedTimer window;
            window.start();
            QCOMPARE(reads.number(core.mpv, volume), 100.0);
            core.setVolume(50);
            second = reads.number(core.mpv, volume);
            if (window.elapsed() < 4)
                break;
        }
        QCOMPARE(second, 100.0);

        sleepOnce();
        QCOMPARE(reads.number(core.mpv, volume), 50.0);

        core.setVolume(30);
        reads.forget();
        QCOMPARE(reads.number(core.mpv, volume), 30.0);

        // A long stretch of work without sleeping reads again after a few milliseconds.
        core.setVolume(20);
        QElapsedTimer busy;
        busy.start();
        while (!busy.hasExpired(20)) {
        }
        QCOMPARE(reads.number(core.mpv, volume), 20.0);

        // Another engine's state is its own.
        Core other;
        QVERIFY(other.mpv);
        other.setVolume(70);
        QCOMPARE(reads.number(other.mpv, volume), 70.0);
        QCOMPARE(reads.number(core.mpv, volume), 20.0);
    }

    void missingPropertiesAndFlags()
    {
        Core core;
        QVERIFY(core.mpv);
        EngineReads reads;
        QCOMPARE(reads.number(core.mpv, duration), std::nullopt);
        QCOMPARE(reads.flag(core.mpv, duration), false);
        QCOMPARE(reads.flag(core.mpv, idleActive), true);
        QCOMPARE(reads.number(nullptr, volume), std::nullopt);
        QCOMPARE(reads.flag(nullptr, idleActive), false);
    }
};

QTEST_GUILESS_MAIN(TestEngineReads)
#include "tst_enginereads.moc"

// The soak: ten thousand item changes of tiny clips through the real loop (the screen's position
// watch, the libmpv player rendering every frame into the shown player area, the settings store
// written at every tick). Nothing may crash or stall, and the process's memory, open files and
// threads must level off. The watch ticks every 10 ms here instead of 100 ms, only so that the
// run takes minutes instead of an hour; what it does at each tick is the same.
#include "setfixture.h"
#include "testmedia.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTimer>
#include <QtTest>

namespace {

struct Sample
{
    int transitions = 0;
    double seconds = 0;
    qint64 rssKiB = 0;
    int files = 0;
    int threads = 0;
};

qint64 rssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

int entriesOf(const char *folder)
{
    return int(QDir(QString::fromLatin1(folder))
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                   .size());
}

} // namespace

class TestSoak : public QObject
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
        fShow::setPlayerFactory({}); // the real player
    }

    void tenThousandItemChanges()
    {
        const int total = qEnvironmentVariableIsSet("KADRIX_SOAK_TRANSITIONS")
                              ? qEnvironmentVariableIntValue("KADRIX_SOAK_TRANSITIONS")
                              : 10000;
        // A few frames each, in several colours and sizes, one with sound.
        QStringList clips;
        clips << TestMedia::clip(m_dir.path(), 0.12, QStringLiteral("red"), false, QSize(320, 240))
              << TestMedia::clip(m_dir.path(), 0.12, QStringLiteral("blue"), true, QSize(640, 360))
              << TestMedia::clip(m_dir.path(), 0.12, QString(), false, QSize(160, 120))
              << TestMedia::audioOnly(m_dir.path(), 0.12);
        for (const QString &clip : clips)
            QVERIFY(!clip.isEmpty());
        QVERIFY(setfixture::reset(clips, {}));

        fControl &control = setfixture::control();
        fShow &screen = setfixture::screen();
        screen.show();
        screen.tmrCheckPos->setInterval(10);
        screen.tmrWait_Timer(); // switched on, the area at its full size

        QList<Sample> samples;
        QElapsedTimer clock;
        clock.start();
        QElapsedTimer sinceChange;
        sinceChange.start();
        int transitions = 0;
        qint16 last = control.NowIndex;
        auto sample = [&] {
            samples.append({transitions, clock.elapsed() / 1000.0, rssKiB(),
                            entriesOf("/proc/self/fd"), entriesOf("/proc/self/task")});
        };
        sample();
        while (transitions < total) {
            QTest::qWait(2);
            if (control.NowIndex != last) {
                last = control.NowIndex;
                ++transitions;
                sinceChange.restart();
                if (transitions % 250 == 0)
                    sample();
            }
            QVERIFY2(sinceChange.elapsed() < 10000,
                     qPrintable(QStringLiteral("no item change for 10 s after %1, at item %2")
                                    .arg(transitions)
                                    .arg(control.NowIndex)));
        }

        qInfo("transitions  seconds  RSS(KiB)  fds  threads");
        for (const Sample &s : samples)
            qInfo("%11d  %7.1f  %8lld  %3d  %7d", s.transitions, s.seconds, s.rssKiB, s.files,
                  s.threads);

        // Level: after the first tenth (caches filled, threads started), the second half
        // reaches no higher than the first. A sample may fall while a file loads, with its
        // threads and files open for a moment, so the highest of each half are compared.
        const qsizetype settled = samples.size() / 10;
        const qsizetype middle = (settled + samples.size()) / 2;
        auto highest = [&](qsizetype from, qsizetype to, auto field) {
            qint64 top = 0;
            for (qsizetype i = from; i < to; ++i)
                top = std::max<qint64>(top, field(samples.at(i)));
            return top;
        };
        const auto rss = [](const Sample &s) { return s.rssKiB; };
        const auto files = [](const Sample &s) { return qint64(s.files); };
        const auto threads = [](const Sample &s) { return qint64(s.threads); };
        const qsizetype n = samples.size();
        qInfo(
            "RSS %lld KiB when settled; highest %lld KiB in the first half, %lld KiB in the second",
            samples.at(settled).rssKiB, highest(settled, middle, rss), highest(middle, n, rss));
        QVERIFY2(highest(middle, n, rss) - highest(settled, middle, rss) < 8 * 1024,
                 "memory keeps growing");
        QVERIFY2(highest(settled, n, rss) - samples.at(settled).rssKiB < 64 * 1024,
                 "memory keeps growing");
        QVERIFY2(highest(middle, n, files) <= highest(settled, middle, files) + 2,
                 "open files keep growing");
        QVERIFY2(highest(middle, n, threads) <= highest(settled, middle, threads) + 2,
                 "threads keep growing");
    }

    void cleanupTestCase() { setfixture::dropWindows(); }
};

int main(int argc, char **argv)
{
    // The run takes longer than Qt Test's five minutes for a test function.
    qputenv("QTEST_FUNCTION_TIMEOUT", "7200000");
    QApplication app(argc, argv);
    TestSoak test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_soak.moc"

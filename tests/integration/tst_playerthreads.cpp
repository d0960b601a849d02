// The decoder's threads as the real libmpv player starts them, file by file: none of their own
// for a small clip, frame threads for a 4K one, and none again for the next small clip, so one
// heavy file's choice does not stay with the files after it.
#include "player/mpvplayer.h"
#include "testmedia.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

const MpvPlayer::Options silent{{"ao", "null"}};
constexpr int playTimeout = 20000;

int threadsOfThisProcess()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

// Threads of the process once the file plays: its decoder is open by then.
int threadsWhilePlaying(MpvPlayer &player, const QString &file)
{
    if (!player.setFile(file))
        return -1;
    if (!QTest::qWaitFor([&] { return player.position().value_or(0) > 0.4; }, playTimeout))
        return -1;
    return threadsOfThisProcess();
}

} // namespace

class TestPlayerThreads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void threadsFollowEachFile()
    {
        if (QThread::idealThreadCount() < 2)
            QSKIP("one CPU: the engine's count is one thread too");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString small = TestMedia::clip(dir.path(), 3.0, QStringLiteral("red"), false);
        const QString large =
            TestMedia::clip(dir.path(), 3.0, QStringLiteral("blue"), false, QSize(3840, 2160));
        QVERIFY(!small.isEmpty());
        QVERIFY(!large.isEmpty());

        MpvPlayer player(silent);
        const int smallThreads = threadsWhilePlaying(player, small);
        QVERIFY(smallThreads > 0);
        const int largeThreads = threadsWhilePlaying(player, large);
        // 4K at 25 fps takes three frame threads (or the engine's count, three on two CPUs); a
        // decoder on one thread starts none.
        QVERIFY2(largeThreads >= smallThreads + 2,
                 qPrintable(QStringLiteral("%1 threads for the small clip, %2 for the 4K one")
                                .arg(smallThreads)
                                .arg(largeThreads)));
        const int smallAgain = threadsWhilePlaying(player, small);
        QVERIFY2(smallAgain > 0 && smallAgain < largeThreads - 1,
                 qPrintable(QStringLiteral("%1 threads for the 4K clip, %2 for the small one after")
                                .arg(largeThreads)
                                .arg(smallAgain)));
    }
};

QTEST_MAIN(TestPlayerThreads)
#include "tst_playerthreads.moc"

// Looks at files off the GUI thread: an answer that comes in time, one that does not and counts
// as not answering, a walk that goes on past a thing that does not answer, and a thing still
// out that is not asked again until it is back.
#include "app/filelook.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// Holds every look of "stuck" until released, as a share that stopped answering holds a stat.
struct Share
{
    std::mutex mutex;
    std::condition_variable released;
    bool answering = false;
    std::atomic<int> asked{0};

    QVariant look(const QString &path)
    {
        if (path == QLatin1String("stuck")) {
            ++asked;
            std::unique_lock lock(mutex);
            released.wait(lock, [this] { return answering; });
        }
        return path.toUpper();
    }
    void release()
    {
        const std::lock_guard lock(mutex);
        answering = true;
        released.notify_all();
    }
};

} // namespace

class TestFileLook : public QObject
{
    Q_OBJECT
private slots:
    void lookAnswersOrCountsAsNotAnswering()
    {
        filelook::Look<int> quick([] { return 7; });
        QCOMPARE(quick.wait(std::chrono::seconds(5)), std::optional<int>(7));

        auto share = std::make_shared<Share>();
        filelook::Look<QVariant> held([share] { return share->look("stuck"); }, "stuck");
        QCOMPARE(held.wait(std::chrono::milliseconds(20)), std::nullopt);
        QObject context;
        std::optional<std::optional<QVariant>> answer;
        held.then(&context, [&answer](std::optional<QVariant> a) { answer = a; },
                  std::chrono::milliseconds(50));
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, std::nullopt);
        // Still out: asked again, it fails at once and leaves no second thread behind.
        QVERIFY(filelook::stillOut("stuck"));
        filelook::Look<QVariant> again([share] { return share->look("stuck"); }, "stuck");
        QCOMPARE(again.wait(std::chrono::seconds(1)), std::nullopt);
        QCOMPARE(share->asked.load(), 1);
        share->release();
        QTRY_VERIFY(!filelook::stillOut("stuck"));
    }

    void walkGoesOnPastWhatDoesNotAnswer()
    {
        auto share = std::make_shared<Share>();
        filelook::Walk walk({"a", "stuck", "c", "stuck", "e"},
                            [share](const QString &p) { return share->look(p); }, nullptr,
                            std::chrono::milliseconds(100));
        QSignalSpy done(&walk, &filelook::Walk::done);
        walk.start();
        QVERIFY(done.wait(5000));
        const QList<std::optional<QVariant>> answers = walk.answers();
        QCOMPARE(answers.size(), 5);
        QCOMPARE(answers.at(0), std::optional<QVariant>("A"));
        QCOMPARE(answers.at(1), std::nullopt);
        QCOMPARE(answers.at(2), std::optional<QVariant>("C"));
        // The second time, the look still out stands for it: not asked again.
        QCOMPARE(answers.at(3), std::nullopt);
        QCOMPARE(answers.at(4), std::optional<QVariant>("E"));
        QCOMPARE(share->asked.load(), 1);
        share->release();
        QTRY_VERIFY(!filelook::stillOut("stuck"));
    }
};

QTEST_MAIN(TestFileLook)
#include "tst_filelook.moc"

// Where the start-up resumes after a run that ended abnormally on a marked item, and where a
// crash leaves its mark whatever was at the mark's path before.
#include "controller/crashmark.h"

#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A file that can't be opened gives a text of its own, so a failed comparison tells it from an
// empty file.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

class TestCrashMark : public QObject
{
    Q_OBJECT
private slots:
    void resumeAfter_data()
    {
        QTest::addColumn<int>("marked"); // -1: no mark
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("resume"); // -1: resume as stored
        QTest::newRow("no mark") << -1 << 1 << 3 << -1;
        QTest::newRow("the stored item") << 1 << 1 << 3 << 2;
        QTest::newRow("the last item: round to the first") << 2 << 2 << 3 << 0;
        // The mark counts when it is the stored item or the one after it. Here 2 follows 1, so the
        // start-up resumes after the mark, at (2 + 1) % 3 = 0.
        QTest::newRow("moved on, not yet stored") << 2 << 1 << 3 << 0;
        QTest::newRow("moved on round the end") << 0 << 2 << 3 << 1;
        // A stored index past the end has item 0 as its next, so mark 0 is accepted and gives 1. A
        // plain remainder, 40001 % 3 = 2, would not match it.
        QTest::newRow("an index beyond the list stored") << 0 << 40000 << 3 << 1;
        // After stored item 1 comes 2, so a mark of 0 is neither of the two and is ignored.
        QTest::newRow("another item") << 0 << 1 << 3 << -1;
        QTest::newRow("beyond a shortened list") << 5 << 5 << 3 << -1;
        QTest::newRow("empty list") << 0 << 0 << 0 << -1;
        QTest::newRow("one entry: nothing else to play") << 0 << 0 << 1 << 0;
    }
    void resumeAfter()
    {
        QFETCH(int, marked);
        QFETCH(int, stored);
        QFETCH(int, count);
        QFETCH(int, resume);
        const auto result = crashmark::resumeAfter(
            marked < 0 ? std::nullopt : std::optional<int>(marked), stored, count);
        QCOMPARE(result.value_or(-1), resume);
    }

    // A process of its own installs the mark at a path that already holds something, and
    // aborts while item 4 plays: the mark must land in a regular file of its own there, and
    // nothing that was there may be written through.
    void crashLeavesItsMark_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("nothing") << "nothing";
        QTest::newRow("an old mark of its own") << "file";
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a second name of another file") << "hardlink";
        QTest::newRow("a symbolic link to another file") << "symlink";
        QTest::newRow("an empty folder") << "folder";
    }
    void crashLeavesItsMark()
    {
        QFETCH(QString, before);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString mark = dir.filePath(QStringLiteral("crashed-item"));
        const QString other = dir.filePath(QStringLiteral("other"));
        const QByteArray otherText = "another file of the user\n";
        {
            // The block closes the file, so its text is on disk before links are made to it and
            // before the fork.
            QFile file(other);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(otherText);
        }
        const QByteArray markName = QFile::encodeName(mark);
        if (before == QLatin1String("file")) {
            QFile file(mark);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("1\n");
        } else if (before == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(markName.constData(), 0600), 0);
        } else if (before == QLatin1String("hardlink")) {
            QCOMPARE(::link(QFile::encodeName(other).constData(), markName.constData()), 0);
        } else if (before == QLatin1String("symlink")) {
            QVERIFY(QFile::link(other, mark));
        } else if (before == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(mark));
        }
        // The abort has to end a process other than the test, so a child makes it and the parent
        // looks at what is left.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The abort is intended, so no core file should be left by it.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            // _exit skips the exit handlers and buffered output copied from the parent. A failed
            // install shows below as status 768, which is 3 in the high byte.
            if (!crashmark::install(mark))
                ::_exit(3);
            crashmark::setItem(4);
            ::abort();
        }
        int status = 0;
        // Opening a FIFO that nobody reads can block for ever, so the child is polled against ten
        // seconds and not simply waited for.
        QDeadlineTimer deadline(10000);
        pid_t ended = 0;
        while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && !deadline.hasExpired())
            QThread::msleep(20);
        if (ended == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            QFAIL("the start-up was held at the mark's path");
        }
        // Leaving the mark must not swallow the crash: the child still has to die of SIGABRT.
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT,
                 qPrintable(QStringLiteral("child ended with status %1").arg(status)));

        struct stat now
        {};
        // lstat does not follow a symbolic link, so a link left in place fails the regular-file
        // check even though its target would pass.
        QCOMPARE(::lstat(markName.constData(), &now), 0);
        QVERIFY(S_ISREG(now.st_mode));
        // A count of 2 would mean the mark still shares its file with the other name, as in the
        // hard link case.
        QCOMPARE(int(now.st_nlink), 1);
        QCOMPARE(contents(mark), QByteArray("4\n"));
        QCOMPARE(contents(other), otherText);
    }
};

// No test here needs a window, so this main runs without a display.
QTEST_GUILESS_MAIN(TestCrashMark)
#include "tst_crashmark.moc"

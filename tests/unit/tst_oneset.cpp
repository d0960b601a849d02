// Where the set keeps its lock and socket, and how it opens the lock, whatever is in the way.
#include "app/oneset.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives a text of its own, so that a failed read is not mistaken for
// an empty file.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Creates the file or replaces what it held; true only if every byte was taken. The file is closed
// on return, so a later open sees the whole text.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What a test puts at a path: nothing, a folder of a mode, a plain file, a FIFO, a symbolic
// link or a second name of `other`.
bool plant(const QString &what, const QString &path, const QString &other)
{
    const QByteArray name = QFile::encodeName(path);
    if (what == QLatin1String("nothing"))
        return true;
    // The mode is the octal number after the seven characters of "folder ", so "folder 1777"
    // includes the sticky bit. mkdir() is subject to the umask, which could turn 0777 into 0755;
    // chmod() then sets the exact mode.
    if (what.startsWith(QLatin1String("folder ")))
        return ::mkdir(name.constData(), 0700) == 0
               && ::chmod(name.constData(), what.mid(7).toUInt(nullptr, 8)) == 0;
    if (what == QLatin1String("file"))
        return writeFile(path, "12345\n");
    if (what == QLatin1String("fifo"))
        return ::mkfifo(name.constData(), 0600) == 0;
    if (what == QLatin1String("symlink"))
        return QFile::link(other, path);
    if (what == QLatin1String("hardlink"))
        return ::link(QFile::encodeName(other).constData(), name.constData()) == 0;
    // An unknown word fails the caller's QVERIFY instead of running the row with nothing in place.
    return false;
}

} // namespace

// Each test builds its scene in a new temporary folder, lets plant() put the row's obstacle at the
// path in question, calls the function and then looks at the file system as well as the result.
// Guards undo changes to the environment and close descriptors even when a check returns early.
class TestOneSet : public QObject
{
    Q_OBJECT
private slots:
    void privateFolder_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("otherUser"); // asked for as another user than its owner
        QTest::addColumn<bool>("isPrivate");
        QTest::newRow("the user's, 0700") << "folder 700" << false << true;
        QTest::newRow("another user's, 0700") << "folder 700" << true << false;
        QTest::newRow("open to the group") << "folder 750" << false << false;
        // One bit for others is enough to refuse a folder, even if it lets them enter but not list
        // it.
        QTest::newRow("others may enter") << "folder 701" << false << false;
        QTest::newRow("everyone's, sticky") << "folder 1777" << false << false;
        QTest::newRow("a link to a private folder") << "symlink" << false << false;
        QTest::newRow("a plain file") << "file" << false << false;
        QTest::newRow("nothing") << "nothing" << false << false;
    }
    void privateFolder()
    {
        QFETCH(QString, what);
        QFETCH(bool, otherUser);
        QFETCH(bool, isPrivate);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("private"));
        // The link's target is itself a private folder of this user, so the link row can be
        // refused only for being a link.
        QVERIFY(::mkdir(QFile::encodeName(target).constData(), 0700) == 0);
        const QString path = dir.filePath(QStringLiteral("runtime"));
        QVERIFY(plant(what, path, target));
        QString why;
        // Giving a folder to another user takes privileges, so the test asks on behalf of the next
        // user id instead.
        QCOMPARE(oneset::isPrivateFolder(path, ::geteuid() + (otherUser ? 1 : 0), &why), isPrivate);
        // A reason is given exactly when the folder is refused.
        QCOMPARE(why.isEmpty(), isPrivate);
    }

    // Without XDG_RUNTIME_DIR the folder is made in the temporary folder, private; one that
    // is in the way there is never used, and the settings folder takes its place.
    void runtimeFolder_data()
    {
        QTest::addColumn<QString>("session");   // XDG_RUNTIME_DIR: unset, or a folder's mode
        QTest::addColumn<QString>("temporary"); // what stands at TMPDIR/runtime-<user>
        QTest::addColumn<QString>("chosen");    // "session", "temporary" or "settings"
        QTest::newRow("a private session folder") << "700"
                                                  << "nothing"
                                                  << "session";
        QTest::newRow("unset: made in the temporary folder") << ""
                                                             << "nothing"
                                                             << "temporary";
        QTest::newRow("unset: made before") << ""
                                            << "folder 700"
                                            << "temporary";
        QTest::newRow("a session folder open to others") << "755"
                                                         << "nothing"
                                                         << "temporary";
        QTest::newRow("unset, open to others") << ""
                                               << "folder 777"
                                               << "settings";
        QTest::newRow("unset, a link") << ""
                                       << "symlink"
                                       << "settings";
        QTest::newRow("unset, a plain file") << ""
                                             << "file"
                                             << "settings";
    }
    void runtimeFolder()
    {
        QFETCH(QString, session);
        QFETCH(QString, temporary);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString tmp = dir.filePath(QStringLiteral("tmp"));
        const QString own = dir.filePath(QStringLiteral("session"));
        const QString settings = dir.filePath(QStringLiteral("config/Quillmere"));
        QVERIFY(QDir().mkpath(tmp) && QDir().mkpath(own));
        // The name comes from the user database by effective user id, not from the environment. It
        // must match the path runtimeFolder() builds, or the obstacle would stand where nobody
        // looks.
        const QString inTemporary =
            tmp + QStringLiteral("/runtime-") + QFile::decodeName(::getpwuid(::geteuid())->pw_name);
        // In the link row the link leads to the session folder, which is why that folder is
        // checked for being empty at the end.
        QVERIFY(plant(temporary, inTemporary, own));

        const QByteArray oldTmp = qgetenv("TMPDIR");
        const QByteArray oldSession = qgetenv("XDG_RUNTIME_DIR");
        // Set up before the first change, since a failing QCOMPARE or QVERIFY returns from the
        // function at once and later tests would inherit the changed variables.
        const auto restore = qScopeGuard([&] {
            qputenv("TMPDIR", oldTmp);
            // A null value means the variable was not set, which is not the same as set but empty,
            // so it is removed again.
            if (oldSession.isNull())
                qunsetenv("XDG_RUNTIME_DIR");
            else
                qputenv("XDG_RUNTIME_DIR", oldSession);
        });
        qputenv("TMPDIR", QFile::encodeName(tmp));
        qunsetenv("XDG_RUNTIME_DIR");
        if (!session.isEmpty()) {
            QCOMPARE(::chmod(QFile::encodeName(own).constData(), session.toUInt(nullptr, 8)), 0);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(own));
        }
        // An expected warning has to be announced before the call that prints it, and the test
        // fails if it does not come. So a session folder that is set but open to others must be
        // reported, not just passed over.
        if (session == QLatin1String("755"))
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("XDG_RUNTIME_DIR")));
        if (chosen == QLatin1String("settings"))
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("cannot be used")));

        const QString folder = oneset::runtimeFolder(settings);
        // The settings folder was not created above, so in the rows that fall back to it
        // runtimeFolder() has to make the whole path, ending in a private folder.
        const QString expected = chosen == QLatin1String("session") ? own
                                 : chosen == QLatin1String("temporary")
                                     ? inTemporary
                                     : settings + QStringLiteral("/runtime");
        QCOMPARE(folder, expected);
        QVERIFY(oneset::isPrivateFolder(folder, ::geteuid()));
        if (chosen == QLatin1String("settings"))
            QVERIFY(QDir(own).isEmpty()); // nothing was made through what was in the way
    }

    // The lock is taken whatever the user's own folder holds at its name, without waiting on a
    // FIFO and without writing through a link into another file; only a lock another process
    // holds keeps it.
    void lockAt_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("heldElsewhere");
        QTest::newRow("nothing") << "nothing" << false;
        QTest::newRow("a lock left by a set that is gone") << "file" << false;
        QTest::newRow("a FIFO") << "fifo" << false;
        QTest::newRow("a link to another file") << "symlink" << false;
        QTest::newRow("a second name of another file") << "hardlink" << false;
        QTest::newRow("a folder") << "folder 700" << false;
        QTest::newRow("held by a running set") << "file" << true;
    }
    void lockAt()
    {
        QFETCH(QString, what);
        QFETCH(bool, heldElsewhere);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString other = dir.filePath(QStringLiteral("other"));
        QVERIFY(writeFile(other, "another file of the user\n"));
        const QString path = dir.filePath(QStringLiteral("kadrix.lock"));
        QVERIFY(plant(what, path, other));
        int running = -1;
        if (heldElsewhere) {
            // flock() ties the lock to the open file description, so this separate open()
            // conflicts with the one in lockAt() although both are in one process, and can stand
            // in for a running set. Closing it releases the lock.
            running = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
            QVERIFY(running >= 0 && ::flock(running, LOCK_EX | LOCK_NB) == 0);
        }
        const auto closeRunning = qScopeGuard([running] {
            if (running >= 0)
                ::close(running);
        });
        // A plain file is locked as it is; the other obstacles must be replaced, with a warning.
        if (what != QLatin1String("nothing") && what != QLatin1String("file"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("made anew")));

        bool held = false;
        const int fd = oneset::lockAt(path, &held);
        const auto closeLock = qScopeGuard([fd] {
            if (fd >= 0)
                ::close(fd);
        });
        // Failing to get the lock and finding it held go together here: a held lock gives no
        // descriptor and sets the flag, any other row gives a descriptor and leaves it false.
        QCOMPARE(fd >= 0, !heldElsewhere);
        QCOMPARE(held, heldElsewhere);
        // Through the symbolic link or the second name, writing the process id would land in this
        // file; its text shows that it did not.
        QCOMPARE(contents(other), QByteArray("another file of the user\n"));
        struct stat status
        {};
        // lstat() looks at the name itself, where stat() would follow a link left in place and
        // report a regular file.
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &status), 0);
        QVERIFY(S_ISREG(status.st_mode));
        // One name only: the lock is no longer shared with the other file in the second-name row.
        QCOMPARE(int(status.st_nlink), 1);
        if (fd >= 0) {
            // Held now: another start finds it taken.
            bool second = false;
            QCOMPARE(oneset::lockAt(path, &second), -1);
            QVERIFY(second);
            // The file holds just this process's id and a line end, so the planted 12345 is gone
            // and the refused second attempt changed nothing.
            QCOMPARE(contents(path), QByteArray::number(qint64(::getpid())) + '\n');
        }
    }
};

QTEST_GUILESS_MAIN(TestOneSet)
#include "tst_oneset.moc"

// What a playlist entry may be for the engine: a readable regular file that is no concat
// script, reached by any name, and nothing the engine would read as a protocol, a stream or a
// list of further files. Checked on real files, FIFOs, devices and links.
#include "player/playablefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class TestPlayableFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void entry_data();
    void entry();
    void engineNameKeepsTheCheckedFile();

private:
    QString make(const QString &name, const QByteArray &content);
    QString link(const QString &name, const QString &target);

    QTemporaryDir m_dir;
    QString m_previousFolder;
};

QString TestPlayableFile::make(const QString &name, const QByteArray &content)
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(content) != content.size())
        return {};
    return file.fileName();
}

QString TestPlayableFile::link(const QString &name, const QString &target)
{
    const QString path = m_dir.filePath(name);
    return QFile::link(target, path) ? path : QString();
}

void TestPlayableFile::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Relative entries are read against the current folder.
    m_previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QVERIFY(!make(QStringLiteral("clip.mp4"), QByteArray(4096, 'x')).isEmpty());
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("named")));
    QVERIFY(!make(QStringLiteral("named/-"), QByteArray(64, 'x')).isEmpty());
    QVERIFY(!make(QStringLiteral("empty.mp4"), {}).isEmpty());
    QVERIFY(!make(QStringLiteral("short.mp4"), "ffconcat").isEmpty());
    QVERIFY(!make(QStringLiteral("concat.mp4"), "ffconcat version 1.0\nfile fifo.mp4\n").isEmpty());
    QVERIFY(
        ::mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("fifo.mp4"))).constData(), 0600)
        == 0);
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder.mp4")));
    QVERIFY(!link(QStringLiteral("link-clip.mp4"), m_dir.filePath(QStringLiteral("clip.mp4")))
                 .isEmpty());
    QVERIFY(!link(QStringLiteral("link-relative.mp4"), QStringLiteral("clip.mp4")).isEmpty());
    QVERIFY(!link(QStringLiteral("link-fifo.mp4"), m_dir.filePath(QStringLiteral("fifo.mp4")))
                 .isEmpty());
    QVERIFY(!link(QStringLiteral("link-device.mp4"), QStringLiteral("/dev/zero")).isEmpty());
    QVERIFY(!link(QStringLiteral("link-folder.mp4"), m_dir.filePath(QStringLiteral("folder.mp4")))
                 .isEmpty());
    QVERIFY(!link(QStringLiteral("link-concat.mp4"), m_dir.filePath(QStringLiteral("concat.mp4")))
                 .isEmpty());
    QVERIFY(!link(QStringLiteral("link-missing.mp4"), m_dir.filePath(QStringLiteral("missing.mp4")))
                 .isEmpty());
}

void TestPlayableFile::cleanupTestCase()
{
    QDir::setCurrent(m_previousFolder);
}

void TestPlayableFile::entry_data()
{
    QTest::addColumn<QString>("entry");
    // The absolute path the engine is told of, or empty where the entry is refused.
    QTest::addColumn<QString>("path");
    const QString dir = m_dir.path() + QLatin1Char('/');
    const QString clip = dir + QStringLiteral("clip.mp4");

    QTest::newRow("regular file") << clip << clip;
    QTest::newRow("relative path") << QStringLiteral("clip.mp4") << clip;
    QTest::newRow("relative path through a folder")
        << QStringLiteral("folder.mp4/../clip.mp4") << clip;
    QTest::newRow("empty file") << dir + QStringLiteral("empty.mp4")
                                << dir + QStringLiteral("empty.mp4");
    QTest::newRow("shorter than a concat signature")
        << dir + QStringLiteral("short.mp4") << dir + QStringLiteral("short.mp4");
    // A file named "-" is a file like any other: the engine is told its absolute path, never "-".
    QTest::newRow("a file named -")
        << dir + QStringLiteral("named/-") << dir + QStringLiteral("named/-");
    QTest::newRow("link to a file")
        << dir + QStringLiteral("link-clip.mp4") << dir + QStringLiteral("link-clip.mp4");
    QTest::newRow("relative link to a file")
        << QStringLiteral("link-relative.mp4") << dir + QStringLiteral("link-relative.mp4");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("missing") << dir + QStringLiteral("missing.mp4") << QString();
    QTest::newRow("folder") << dir + QStringLiteral("folder.mp4") << QString();
    QTest::newRow("FIFO") << dir + QStringLiteral("fifo.mp4") << QString();
    QTest::newRow("device") << QStringLiteral("/dev/zero") << QString();
    QTest::newRow("concat script") << dir + QStringLiteral("concat.mp4") << QString();
    QTest::newRow("link to a FIFO") << dir + QStringLiteral("link-fifo.mp4") << QString();
    QTest::newRow("link to a device") << dir + QStringLiteral("link-device.mp4") << QString();
    QTest::newRow("link to a folder") << dir + QStringLiteral("link-folder.mp4") << QString();
    QTest::newRow("link to a concat script")
        << dir + QStringLiteral("link-concat.mp4") << QString();
    QTest::newRow("dangling link") << dir + QStringLiteral("link-missing.mp4") << QString();
    QTest::newRow("-, stdin to the engine") << QStringLiteral("-") << QString();
    QTest::newRow("network") << QStringLiteral("http://127.0.0.1:1/clip.mp4") << QString();
    QTest::newRow("lavfi source") << QStringLiteral("av://lavfi:testsrc") << QString();
    // Cut at the NUL, the name would be that of a playable file.
    QTest::newRow("NUL") << clip + QChar(0) + QStringLiteral(".txt") << QString();
}

void TestPlayableFile::entry()
{
    QFETCH(QString, entry);
    QFETCH(QString, path);
    const PlayableFile file = PlayableFile::open(entry);
    QCOMPARE(file.isOpen(), !path.isEmpty());
    if (!file.isOpen())
        return;
    QCOMPARE(file.path(), path);
    // The engine's name is the open file, a regular one, whatever the entry's text was.
    QVERIFY(file.engineName().startsWith("/proc/self/fd/"));
    struct stat named
    {
    }, opened{};
    QVERIFY(::stat(file.engineName().constData(), &opened) == 0);
    QVERIFY(::stat(QFile::encodeName(path).constData(), &named) == 0);
    QVERIFY(S_ISREG(opened.st_mode));
    QCOMPARE(opened.st_ino, named.st_ino);
}

// A FIFO renamed over the entry after its check changes nothing the engine opens.
void TestPlayableFile::engineNameKeepsTheCheckedFile()
{
    const QString entry = make(QStringLiteral("swapped.mp4"), QByteArray(128, 'y'));
    QVERIFY(!entry.isEmpty());
    PlayableFile file = PlayableFile::open(entry);
    QVERIFY(file.isOpen());
    struct stat before
    {};
    QVERIFY(::stat(QFile::encodeName(entry).constData(), &before) == 0);

    const QString fifo = m_dir.filePath(QStringLiteral("swap-fifo"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QVERIFY(::rename(QFile::encodeName(fifo).constData(), QFile::encodeName(entry).constData())
            == 0);

    struct stat opened
    {};
    QVERIFY(::stat(file.engineName().constData(), &opened) == 0);
    QVERIFY(S_ISREG(opened.st_mode));
    QCOMPARE(opened.st_ino, before.st_ino);

    // Moved, the file is the same open file; the one moved from is closed.
    const QByteArray name = file.engineName();
    PlayableFile moved = std::move(file);
    QVERIFY(!file.isOpen());
    QCOMPARE(moved.engineName(), name);
}

QTEST_GUILESS_MAIN(TestPlayableFile)
#include "tst_playablefile.moc"

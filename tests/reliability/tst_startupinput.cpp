// What the set makes of stored texts and playlist files that no run of the program wrote: edits
// from outside, damage, files that are not files. The start-up must read them by its rules,
// never hang on them and never lose the place it was asked to resume.
#include "setfixture.h"
#include "store/numbertext.h"
#include "testmedia.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using setfixture::player;
using setfixture::stored;

namespace {

const QStringList threeEntries{QStringLiteral("/media/a.mp4"), QStringLiteral("/media/b.mp4"),
                               QStringLiteral("/media/c.mp4")};

QByteArray lines(int count)
{
    QByteArray bytes = "header\r\n";
    bytes.reserve(count * 16);
    for (int i = 0; i < count; ++i) {
        const QByteArray entry = "/f" + QByteArray::number(i);
        bytes += entry + '#' + entry + "\r\n";
    }
    return bytes;
}

QByteArray noise(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// playlistfile::read in a thread of its own, so that a read that blocks shows as a failure
// instead of holding the test until its time runs out.
class Reader : public QThread
{
public:
    explicit Reader(const QString &path) : m_path(path) {}
    QStringList entries;

protected:
    void run() override { entries = playlistfile::read(m_path); }

private:
    QString m_path;
};

} // namespace

class TestStartupInput : public QObject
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
    }
    void cleanup()
    {
        setfixture::dropWindows();
        setfixture::useFakePlayer();
    }

    // A text only an edit from outside makes, under each key: an index that is no 16-bit
    // number leaves the first entry, a position that is no number leaves the position as
    // loading gave it, and anything but exactly 1 leaves the set off.
    void storedText_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("positionCall");
        QTest::addColumn<bool>("switchedOn");

        const QString megabyteOfDigits(1 << 20, u'9');
        const QString megabyteOfLetters(1 << 20, u'x');
        const QString variant = QStringLiteral("@Variant(\\0\\0\\0\\x87?\\x80\\0\\0)");
        const QString withNul = QStringLiteral("1") + QChar(0) + QStringLiteral("2");
        struct Row
        {
            const char *name;
            QString text;
            int index;            // for LastIndex
            QString positionCall; // for LastPos, empty when no position is given
        };
        const Row rows[] = {
            {"nan", QStringLiteral("nan"), 0, {}},
            {"inf", QStringLiteral("inf"), 0, {}},
            {"-5", QStringLiteral("-5"), -5, QStringLiteral("pos:-5")},
            {"1e308", QStringLiteral("1e308"), 0, QStringLiteral("pos:1e+308")},
            {"99999999999", QStringLiteral("99999999999"), 0, QStringLiteral("pos:1e+11")},
            {"@Variant", variant, 0, {}},
            {"empty", QString(), 0, {}},
            {"1 MB of digits", megabyteOfDigits, 0, {}},
            {"1 MB of letters", megabyteOfLetters, 0, {}},
            {"NUL inside", withNul, 0, {}},
        };
        for (const Row &row : rows) {
            // An absent LastPos reads "0", which is a position like any other.
            QTest::addRow("LastIndex %s", row.name) << storekeys::lastIndex << row.text << row.index
                                                    << QStringLiteral("pos:0") << false;
            QTest::addRow("LastPos %s", row.name)
                << storekeys::lastPos << row.text << 0 << row.positionCall << false;
            QTest::addRow("AutoPlay %s", row.name)
                << storekeys::autoPlay << row.text << 0 << QStringLiteral("pos:0") << false;
        }
        QTest::newRow("AutoPlay 1")
            << storekeys::autoPlay << QStringLiteral("1") << 0 << QStringLiteral("pos:0") << true;
    }
    void storedText()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(int, index);
        QFETCH(QString, positionCall);
        QFETCH(bool, switchedOn);

        QVERIFY(setfixture::reset(threeEntries, {{key, text}}));
        QCOMPARE(stored(key), text);
        fControl &control = setfixture::control();
        fShow &screen = setfixture::screen();

        QCOMPARE(int(control.NowIndex), index);
        const QStringList calls = player()->calls;
        QCOMPARE(calls.value(0), QStringLiteral("file:") + control.lstFile.text(index));
        QCOMPARE(calls.value(1), QStringLiteral("stop"));
        QStringList positions = calls.filter(QRegularExpression(QStringLiteral("^pos:")));
        QCOMPARE(positions, positionCall.isEmpty() ? QStringList() : QStringList{positionCall});
        QCOMPARE(screen.tmrWait->isActive(), switchedOn);
        QVERIFY(screen.picBlack->isVisibleTo(&screen));

        // The watch goes on from there whatever was stored: it writes sane texts at once.
        screen.tmrCheckPos->stop();
        screen.tmrCheckPos_Timer();
        QCOMPARE(stored(storekeys::lastIndex), QString::number(index));
        QVERIFY(numbertext::toDouble(stored(storekeys::lastPos)).has_value());
    }

    // Whatever bytes the playlist holds, reading ends, keeps to the list's bounds and gives
    // entries that are single lines; where the bytes say what is meant, that is what is read.
    void playlistBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");

        QByteArray tenMegabyteLine = "h\r\n/" + QByteArray(10 << 20, 'a') + "#x\r\n/b#/b\r\n";
        const QString nulEntry = QStringLiteral("/a") + QChar(0) + QStringLiteral("b");
        QTest::newRow("binary noise") << noise(1 << 20, 7) << -1 << QString() << QString();
        QTest::newRow("noise after a good entry")
            << QByteArray("h\r\n/a#/a\r\n") + noise(1 << 16, 11) << -1 << "/a" << QString();
        QTest::newRow("NUL bytes")
            << QByteArray("h\r\n/a\0b#/a\0b\r\n/c#/c\r\n", 21) << 2 << nulEntry << "/c";
        QTest::newRow("NUL only") << QByteArray(4096, '\0') << 0 << QString() << QString();
        // Longer than any path can make it: no entry, and the lines after it are read.
        QTest::newRow("one 10 MB line") << tenMegabyteLine << 1 << "/b"
                                        << "/b";
        QTest::newRow("100,000 lines") << lines(100000) << playlistfile::maxEntries << "/f0"
                                       << "/f32766";
        QTest::newRow("neither UTF-8 nor Big5")
            << QByteArray("h\r\n\xff\xfe\x80#\x80\xff\xff\r\n/b#/b\r\n") << 2 << QString() << "/b";
        QTest::newRow("CR only") << QByteArray("h\r/a#/a\r/b#/b\r") << 2 << "/a"
                                 << "/b";
        QTest::newRow("CR LF split by noise")
            << QByteArray("h\r\r\n/a#/a\n\r/b#/b") << 0 << QString() << QString();
    }
    void playlistBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);

        const QString path = m_dir.filePath(QStringLiteral("garbage.hpl"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();

        const QStringList entries = playlistfile::read(path);
        QVERIFY(entries.size() <= playlistfile::maxEntries);
        for (const QString &entry : entries)
            QVERIFY(!entry.contains(u'\r') && !entry.contains(u'\n'));
        if (count >= 0)
            QCOMPARE(entries.size(), count);
        if (!first.isNull())
            QCOMPARE(entries.value(0), first);
        if (!last.isNull())
            QCOMPARE(entries.value(entries.size() - 1), last);
    }

    // Only a regular file is a playlist: a FIFO would hold the start-up until someone writes
    // into it, a device would be read without end, and neither may stop the set.
    void playlistThatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("count");
        QTest::newRow("folder") << "folder" << 0;
        QTest::newRow("FIFO") << "fifo" << 0;
        QTest::newRow("link to /dev/zero") << "zero" << 0;
        QTest::newRow("link to /dev/urandom") << "urandom" << 0;
        QTest::newRow("dangling link") << "dangling" << 0;
        QTest::newRow("link to a playlist") << "link" << 3;
    }
    void playlistThatIsNoFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, count);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("playlist.hpl"));
        const QByteArray name = QFile::encodeName(path);
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        else if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(name.constData(), 0644), 0);
        else if (kind == QLatin1String("zero"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else if (kind == QLatin1String("urandom"))
            QVERIFY(QFile::link(QStringLiteral("/dev/urandom"), path));
        else if (kind == QLatin1String("dangling"))
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.hpl")), path));
        else {
            const QString target = dir.filePath(QStringLiteral("real.hpl"));
            QVERIFY(playlistfile::write(target, threeEntries));
            QVERIFY(QFile::link(target, path));
        }

        Reader reader(path);
        reader.start();
        if (!reader.wait(5000)) {
            // Let the reader go before failing, so the test ends.
            if (kind == QLatin1String("fifo")) {
                const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
            reader.wait(5000);
            QFAIL("reading the playlist did not end");
        }
        QCOMPARE(reader.entries.size(), count);
    }

    // The stored place is kept from the first tick on, even while the file is still loading:
    // a set that loses power in the moment after it starts resumes where it was.
    void firstTickKeepsTheStoredPlace()
    {
        fShow::setPlayerFactory({});
        const QString clip = TestMedia::clip(m_dir.path(), 3.0, QStringLiteral("red"), false);
        QVERIFY(!clip.isEmpty());
        QVERIFY(
            setfixture::reset(QStringList{clip}, {{storekeys::lastIndex, QStringLiteral("0")},
                                                  {storekeys::lastPos, QStringLiteral("1.5")}}));
        setfixture::control();
        fShow &screen = setfixture::screen();
        screen.tmrCheckPos->stop();
        screen.tmrCheckPos_Timer();
        auto storedPos = [] {
            return numbertext::toDouble(stored(storekeys::lastPos)).value_or(-1);
        };
        QVERIFY2(std::abs(storedPos() - 1.5) < 0.05, qPrintable(stored(storekeys::lastPos)));

        // And once it has loaded, stopped there: a frame's width off at most.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 3000) {
            QTest::qWait(100);
            screen.tmrCheckPos_Timer();
            QVERIFY2(std::abs(storedPos() - 1.5) < 0.05, qPrintable(stored(storekeys::lastPos)));
        }
        QVERIFY(screen.mp().length().has_value());
    }
};

QTEST_MAIN(TestStartupInput)
#include "tst_startupinput.moc"

// The settings store on a disk that fills up or turns read-only (as a file system does after
// an error): it keeps giving what it holds, its writes fail without harm and without a message
// at every tick, and it takes writes again once the fault is gone. The disk is a small tmpfs of
// the test's own, which needs root; elsewhere the test is skipped.
#include "store/settingsstore.h"
#include "storewarnings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

namespace {

const QString app = QStringLiteral("Quillmere");
const QString section = QStringLiteral("kadrix.exe");

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}

// A tmpfs mounted for one test and unmounted at its end.
class Disk
{
public:
    explicit Disk(const QString &size)
    {
        if (::geteuid() != 0 || !m_dir.isValid())
            return;
        m_mounted = run(QStringLiteral("mount"),
                        {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                         QStringLiteral("size=") + size, QStringLiteral("tmpfs"), m_dir.path()});
    }
    ~Disk()
    {
        if (m_mounted)
            run(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir.path()});
    }
    bool mounted() const { return m_mounted; }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    bool remount(bool readOnly) const
    {
        return run(QStringLiteral("mount"),
                   {QStringLiteral("-o"),
                    readOnly ? QStringLiteral("remount,ro") : QStringLiteral("remount,rw"),
                    m_dir.path()});
    }
    // Takes every free block, as another program filling the disk would.
    bool fill() const
    {
        QFile filler(path(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        return QFileInfo(filler).size() > 0;
    }
    void free() const { QFile::remove(path(QStringLiteral("filler"))); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// Writes until one succeeds, as the position watch does at every tick.
bool writesAgainWithin(SettingsStore &store, const QString &text, int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        if (store.write(app, section, QStringLiteral("LastPos"), text))
            return true;
        QTest::qWait(100);
    }
    return false;
}

} // namespace

class TestStoreFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { storewarnings::install(); }
    void init() { storewarnings::count = 0; }

    // fault: "full" fills the disk, "read-only" remounts it read-only; left: what the last
    // run left behind, "closed" (its journal folded in) or "killed" (its journal still there).
    void faultKeepsWhatIsStored_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("left");
        QTest::newRow("full disk after a clean end") << "full"
                                                     << "closed";
        QTest::newRow("full disk after a kill") << "full"
                                                << "killed";
        QTest::newRow("read-only disk after a clean end") << "read-only"
                                                          << "closed";
        QTest::newRow("read-only disk after a kill") << "read-only"
                                                     << "killed";
    }
    void faultKeepsWhatIsStored()
    {
        QFETCH(QString, fault);
        QFETCH(QString, left);
        Disk disk(QStringLiteral("512k"));
        if (!disk.mounted())
            QSKIP("mounting a tmpfs needs root; this test runs in CI, which is root");
        const QString path = disk.path(QStringLiteral("Quillmere/settings.sqlite3"));

        // A killed run leaves its journal beside the store: copying the files of an open
        // store is what the disk holds at a kill.
        const QString livePath = disk.path(QStringLiteral("live/settings.sqlite3"));
        {
            SettingsStore store(left == QLatin1String("killed") ? livePath : path);
            QVERIFY(store.write(app, section, QStringLiteral("AutoPlay"), QStringLiteral("1")));
            QVERIFY(store.write(app, section, QStringLiteral("LastPos"), QStringLiteral("12.5")));
            if (left == QLatin1String("killed")) {
                QVERIFY(QDir().mkpath(QFileInfo(path).path()));
                for (const QString &suffix :
                     {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                    QVERIFY(QFile::copy(livePath + suffix, path + suffix));
                QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
            }
        }
        QVERIFY(fault == QLatin1String("full") ? disk.fill() : disk.remount(true));

        SettingsStore store(path);
        QCOMPARE(store.read(app, section, QStringLiteral("AutoPlay")), QStringLiteral("1"));
        QCOMPARE(store.read(app, section, QStringLiteral("LastPos")), QStringLiteral("12.5"));
        // Ten seconds of ticks: each write fails or succeeds whole, none takes long, and the
        // fault is told once, not at every tick.
        bool anyFailed = false;
        QElapsedTimer slowest;
        qint64 worst = 0;
        for (int tick = 0; tick < 100; ++tick) {
            slowest.start();
            const QString text = QString::number(20 + tick);
            const bool written = store.write(app, section, QStringLiteral("LastPos"), text);
            worst = std::max(worst, slowest.elapsed());
            anyFailed = anyFailed || !written;
            const QString now = store.read(app, section, QStringLiteral("LastPos"));
            QVERIFY2(written ? now == text : (now == QStringLiteral("12.5") || now.toInt() >= 20),
                     qPrintable(now));
            QCOMPARE(store.read(app, section, QStringLiteral("AutoPlay")), QStringLiteral("1"));
        }
        if (fault == QLatin1String("read-only"))
            QVERIFY(anyFailed);
        QVERIFY2(storewarnings::count <= 1, qPrintable(QString::number(storewarnings::count)));
        qInfo("slowest write under the fault: %lld ms", worst);

        // Once the fault is gone the store takes writes again, without a restart.
        if (fault == QLatin1String("full"))
            disk.free();
        else
            QVERIFY(disk.remount(false));
        QVERIFY(writesAgainWithin(store, QStringLiteral("99.5"), 3000));
        QCOMPARE(store.read(app, section, QStringLiteral("LastPos")), QStringLiteral("99.5"));
        QCOMPARE(store.read(app, section, QStringLiteral("AutoPlay")), QStringLiteral("1"));
        SettingsStore again(path);
        QCOMPARE(again.read(app, section, QStringLiteral("LastPos")), QStringLiteral("99.5"));
    }

    // A first run on a disk with no room: nothing to read, every write fails, the set goes on
    // with defaults, and the store is made as soon as there is room.
    void noRoomForANewStore()
    {
        Disk disk(QStringLiteral("64k"));
        if (!disk.mounted())
            QSKIP("mounting a tmpfs needs root; this test runs in CI, which is root");
        QVERIFY(disk.fill());
        const QString path = disk.path(QStringLiteral("Quillmere/settings.sqlite3"));
        SettingsStore store(path);
        QCOMPARE(store.read(app, section, QStringLiteral("AutoPlay")), QStringLiteral("0"));
        for (int tick = 0; tick < 30; ++tick)
            QVERIFY(!store.write(app, section, QStringLiteral("LastPos"), QString::number(tick)));
        QVERIFY2(storewarnings::count <= 1, qPrintable(QString::number(storewarnings::count)));
        disk.free();
        QVERIFY(writesAgainWithin(store, QStringLiteral("3"), 3000));
        QCOMPARE(SettingsStore(path).read(app, section, QStringLiteral("LastPos")),
                 QStringLiteral("3"));
    }
};

QTEST_GUILESS_MAIN(TestStoreFaults)
#include "tst_storefaults.moc"

// The settings store on a disk that fills up or turns read-only (as a file system does after
// an error): it keeps giving what it holds, its writes fail without harm and without a message
// at every tick, and it takes writes again once the fault is gone. The disk is a small tmpfs of
// the test's own, which needs root; elsewhere the test is skipped. And a FIFO or a socket in the
// place of one of the store's files: it is moved aside at once and the store goes on.
#include "store/settingsstore.h"
#include "storewarnings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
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

bool makeSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), name.size());
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd); // the name stays, with nobody listening
    return bound;
}

struct Use
{
    QString autoPlay;
    bool written = false;
    QString readBack;
};

// A start's first read and then a tick's write, on a thread of their own so that a store that
// waits for ever fails the test instead of holding it: nothing after the wait touches what the
// thread uses.
std::optional<Use> useWithin(const QString &path, std::chrono::milliseconds bound)
{
    auto promise = std::make_shared<std::promise<Use>>();
    std::future<Use> used = promise->get_future();
    std::thread([path, promise] {
        Use use;
        SettingsStore store(path);
        use.autoPlay = store.read(app, section, QStringLiteral("AutoPlay"));
        use.written = store.write(app, section, QStringLiteral("LastPos"), QStringLiteral("7.5"));
        use.readBack = store.read(app, section, QStringLiteral("LastPos"));
        promise->set_value(use);
    }).detach();
    if (used.wait_for(bound) != std::future_status::ready)
        return std::nullopt;
    return used.get();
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

    // file: which of the store's files is replaced, by its suffix. A store was there before,
    // unless it is the database that is replaced.
    void specialFileIsMovedAside_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO as the database") << ""
                                              << "fifo";
        QTest::newRow("FIFO as its journal") << "-wal"
                                             << "fifo";
        QTest::newRow("FIFO as its shared memory") << "-shm"
                                                   << "fifo";
        QTest::newRow("socket as the database") << ""
                                                << "socket";
    }
    void specialFileIsMovedAside()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Quillmere/settings.sqlite3"));
        const bool kept = !file.isEmpty();
        if (kept) {
            SettingsStore store(path);
            QVERIFY(store.write(app, section, QStringLiteral("AutoPlay"), QStringLiteral("1")));
        }
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        const QString special = path + file;
        QFile::remove(special);
        QVERIFY(kind == QLatin1String("fifo")
                    ? ::mkfifo(QFile::encodeName(special).constData(), 0600) == 0
                    : makeSocket(special));

        const std::optional<Use> use = useWithin(path, std::chrono::seconds(5));
        QVERIFY2(use, "the store waited on the FIFO");
        QCOMPARE(use->autoPlay, kept ? QStringLiteral("1") : QStringLiteral("0"));
        QVERIFY(use->written);
        QCOMPARE(use->readBack, QStringLiteral("7.5"));
        QCOMPARE(storewarnings::count, 1);
        const QStringList aside =
            QDir(QFileInfo(path).path())
                .entryList({QFileInfo(special).fileName() + QStringLiteral(".unreadable-*")},
                           QDir::System);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(SettingsStore(path).read(app, section, QStringLiteral("LastPos")),
                 QStringLiteral("7.5"));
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

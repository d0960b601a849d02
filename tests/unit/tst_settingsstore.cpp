// The settings store: defaults, durability across processes, a writer killed mid-loop, a write
// that cannot happen, another connection holding the lock, and a store deleted, replaced or
// altered under the program.
#include "store/settingsstore.h"
#include "storewarnings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// These two names are spelled out again as literals in the SQL of otherShapeIsMovedAside_data.
// Change them in both places, or the rows planted there no longer match and the reads come back as
// the default "0".
const QString app = QStringLiteral("Quillmere");
const QString section = QStringLiteral("kadrix.exe");

// Child modes of this same program: write one value, or write 1, 2, 3... until killed,
// printing each number once its write has returned.
int runChild(int argc, char **argv)
{
    const QString mode = QString::fromLocal8Bit(argv[1]);
    SettingsStore store(QString::fromLocal8Bit(argv[2]));
    // Exit code 3 stands for a write the store refused. failedWriteKeepsTheOldValue checks for
    // exactly 3, so that a child that crashed or never started is not taken for a refusal.
    if (mode == QLatin1String("--write") && argc >= 5)
        return store.write(app, section, QString::fromLocal8Bit(argv[3]),
                           QString::fromLocal8Bit(argv[4]))
                   ? 0
                   : 3;
    for (qint64 i = 1;; ++i) {
        // A number is printed only after its write has returned true, so the last one printed is a
        // value the store has already accepted. The parent's comparison rests on this order.
        if (store.write(app, section, QStringLiteral("LastPos"), QString::number(i)))
            std::printf("%lld\n", static_cast<long long>(i));
        // Standard output is a pipe here and so fully buffered. Without a flush in each round,
        // SIGKILL would take many printed numbers with it, and the parent would see a count far
        // behind the store.
        std::fflush(stdout);
    }
}

bool exec(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK
                    && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed on failure too, since sqlite3_open can hand back a handle even when it fails; closing
    // a null one does nothing.
    sqlite3_close(db);
    return ok;
}

// Writes until one succeeds, as the position watch does at every tick.
bool writesWithin(SettingsStore &store, const QString &key, const QString &text, int ms)
{
    // The first try comes at once and the others about 100 ms apart, so 3000 ms allows some thirty
    // of them. False means that none succeeded in that time.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        if (store.write(app, section, key, text))
            return true;
        // Waits with the event loop running, so timers in this thread still fire between two
        // tries; a plain sleep would hold them up.
        QTest::qWait(100);
    }
    return false;
}

// What the database file alone holds for a key, without its journal: a copy of it is read,
// so that nothing the journal still holds is seen.
QString inDatabaseFile(const QString &path, const QString &key)
{
    // SQLite looks for a journal under the database's own name plus "-wal". The copy stands alone
    // in a fresh folder, so none is found and only what has reached the main file is read. A
    // failed copy, a missing table or a missing row gives an empty string, which lets the callers
    // simply poll again.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.sqlite3"));
    if (!QFile::copy(path, copy))
        return {};
    sqlite3 *db = nullptr;
    sqlite3_stmt *select = nullptr;
    QString value;
    if (sqlite3_open(QFile::encodeName(copy).constData(), &db) == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key=?1", -1, &select, nullptr)
               == SQLITE_OK) {
        // The length handed to SQLite is in bytes of UTF-8, not in QString's UTF-16 units, so it
        // has to be taken from the converted key.
        const QByteArray k = key.toUtf8();
        sqlite3_bind_text(select, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(select) == SQLITE_ROW)
            value =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, 0)));
    }
    // The statement goes before the connection: sqlite3_close refuses to close one that still has
    // a statement open. The text was copied into a QString above, because its pointer dies with
    // the statement.
    sqlite3_finalize(select);
    sqlite3_close(db);
    return value;
}

// Runs this program again as a user whom file modes bind. Root passes over permission bits, so
// under root the child is started through setpriv with another user and group and no extra groups;
// otherwise the current user will do. Returns false, leaving exitCode untouched, if the child does
// not start or is not done within 20 seconds.
bool runAsUnprivileged(const QStringList &args, int *exitCode)
{
    QStringList command;
    if (::geteuid() == 0)
        command << QStringLiteral("setpriv") << QStringLiteral("--reuid=65534")
                << QStringLiteral("--regid=65534") << QStringLiteral("--clear-groups");
    command << QCoreApplication::applicationFilePath() << args;
    QProcess p;
    // start takes the list by reference, so takeFirst has shortened it by the time it is used,
    // whichever argument is evaluated first. The program's name therefore never turns up among its
    // own arguments.
    p.start(command.takeFirst(), command);
    if (!p.waitForFinished(20000))
        return false;
    *exitCode = p.exitCode();
    return true;
}

} // namespace

// Each test works in a temporary folder of its own, so none depends on what another stored. The
// folder is declared before the store and thus destroyed after it, which keeps the files in place
// until the connection has closed.
class TestSettingsStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { storewarnings::install(); }
    // Runs before every test and every data row. The tests compare the count with plain 0 or 1, so
    // warnings from an earlier row must not carry over.
    void init() { storewarnings::count = 0; }

    void absentKeyReadsDefault()
    {
        QTemporaryDir dir;
        // The folder "sub" does not exist yet, and a read must still answer with a default: "0"
        // when the caller names none, otherwise the caller's own.
        SettingsStore store(dir.filePath("sub/settings.sqlite3"));
        QCOMPARE(store.read(app, section, "LastIndex"), QStringLiteral("0"));
        QCOMPARE(store.read(app, section, "Other", "x"), QStringLiteral("x"));
    }

    void textStaysText()
    {
        QTemporaryDir dir;
        SettingsStore store(dir.filePath("settings.sqlite3"));
        // Texts that a conversion on the way would change: a decimal comma, the look of a
        // QSettings variant, spaces at the ends, characters outside ASCII and a long value. The
        // empty one must come back empty and not as the default "0", so a stored empty text
        // differs from an absent key.
        const QStringList texts{"12,5",   "@Variant(\\0\\0\\0)", "", " 7 ",
                                "模擬器", QString(100000, 'x')};
        for (const QString &text : texts) {
            QVERIFY(store.write(app, section, "LastPos", text));
            QCOMPARE(store.read(app, section, "LastPos"), text);
        }
        // The same key under another section or application is another value.
        QVERIFY(store.write(app, "other", "LastPos", "1"));
        QCOMPARE(store.read(app, section, "LastPos"), texts.last());
    }

    void valueSurvivesTheProcess()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.sqlite3");
        QCOMPARE(QProcess::execute(QCoreApplication::applicationFilePath(),
                                   {"--write", path, "LastIndex", "3"}),
                 0);
        SettingsStore store(path);
        QCOMPARE(store.read(app, section, "LastIndex"), QStringLiteral("3"));
    }

    void killedWriterLosesAtMostTheLastWrite()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.sqlite3");
        // All rounds share one path, so the second and third writers start on what a killed one
        // left. They run for about 300, 450 and 600 ms, which moves the point of the kill.
        for (int round = 0; round < 3; ++round) {
            QProcess writer;
            writer.start(QCoreApplication::applicationFilePath(), {"--loop", path});
            QVERIFY(writer.waitForStarted());
            QTest::qWait(300 + 150 * round);
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished(5000));
            const QList<QByteArray> lines = writer.readAllStandardOutput().split('\n');
            qint64 reported = 0;
            // The output ends in a line break, so split leaves an empty last piece; it is skipped,
            // and the last real number stays in reported.
            for (const QByteArray &line : lines)
                if (!line.isEmpty())
                    reported = line.toLongLong();
            QVERIFY(reported > 0);

            SettingsStore store(path);
            // The kill can fall between a write's return and its line reaching the pipe. With 41
            // as the last number read, the store may hold 41 or 42; 40 would mean that a reported
            // write was lost, and 43 that a number went unprinted.
            const qint64 stored = store.read(app, section, "LastPos").toLongLong();
            QVERIFY2(
                stored == reported || stored == reported + 1,
                qPrintable(QStringLiteral("reported %1, stored %2").arg(reported).arg(stored)));
            // The next writer is not held up by anything the killed one left behind.
            QCOMPARE(QProcess::execute(QCoreApplication::applicationFilePath(),
                                       {"--write", path, "LastIndex", QString::number(round)}),
                     0);
            QCOMPARE(store.read(app, section, "LastIndex"), QString::number(round));
        }
    }

    void failedWriteKeepsTheOldValue()
    {
        QTemporaryDir dir;
        // QTemporaryDir makes its folder for the owner alone. Others need to read and enter it, or
        // the unprivileged child could not reach the store at all and would fail for a reason this
        // test is not about.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                              | QFileDevice::ExeOther);
        const QString folder = dir.filePath("Quillmere");
        const QString path = folder + "/settings.sqlite3";
        {
            // The block closes the store before the modes change, so the files listed below are
            // those left at rest, with no connection of this process still using them.
            SettingsStore store(path);
            QVERIFY(store.write(app, section, "LastIndex", "5"));
        }
        const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadOther | QFileDevice::ExeOther;
        for (const QString &name : QDir(folder).entryList(QDir::Files))
            QFile::setPermissions(folder + "/" + name,
                                  QFileDevice::ReadOwner | QFileDevice::ReadOther);
        // The folder loses its write permission as well as the files, so the child can neither
        // change the database nor create a journal beside it.
        QFile::setPermissions(folder, readOnly);

        // Starts at a value that the check below rejects, so a code that was never filled in
        // cannot pass.
        int code = -1;
        QVERIFY(runAsUnprivileged({"--write", path, "LastIndex", "6"}, &code));
        QCOMPARE(code, 3);

        // Write permission on the folder is given back before the store is opened again; the
        // temporary folder's own clean-up needs it too, since deleting a file takes write
        // permission on its folder.
        QFile::setPermissions(folder, readOnly | QFileDevice::WriteOwner);
        SettingsStore store(path);
        QCOMPARE(store.read(app, section, "LastIndex"), QStringLiteral("5"));
    }

    // A file that is no store is kept aside for whoever wants to look into it.
    void unreadableStoreIsMovedAside()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.sqlite3");
        QFile garbage(path);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, '\x5a'));
        garbage.close();

        SettingsStore store(path);
        // Announced after the store is constructed and before the first read, so the warning has
        // to come from the read. QtTest fails a test whose announced message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be read"));
        QCOMPARE(store.read(app, section, "LastIndex"), QStringLiteral("0"));
        QVERIFY(store.write(app, section, "LastIndex", "2"));
        QCOMPARE(store.read(app, section, "LastIndex"), QStringLiteral("2"));
        const QStringList aside = QDir(dir.path()).entryList({"settings.sqlite3.unreadable-*"});
        // Exactly one: the write and the second read must accept the new store and not set that
        // aside as well.
        QCOMPARE(aside.size(), 1);
        QFile kept(dir.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray(4096, '\x5a'));
    }

    // Another connection holding the write lock (a backup, an sqlite3 shell left open): each
    // write fails at once instead of waiting for it, reads go on, and a value kept for later
    // goes in as soon as the lock is gone.
    void lockHeldElsewhere()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.sqlite3");
        SettingsStore store(path);
        QVERIFY(store.write(app, section, "LastPos", "1"));
        QVERIFY(store.write(app, section, "AutoPlay", "0"));

        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
        // The other connection has changed LastPos to 9 but not committed. With a write-ahead
        // journal, readers go on seeing the last committed state, which is why the read below
        // expects 1 and not 9.
        QCOMPARE(sqlite3_exec(other,
                              "BEGIN EXCLUSIVE; UPDATE settings SET value='9' WHERE key='LastPos'",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QElapsedTimer clock;
        clock.start();
        for (int tick = 0; tick < 20; ++tick)
            QVERIFY(!store.write(app, section, "LastPos", QString::number(tick)));
        // False says that the value is not stored yet, though it is remembered. The writeKept that
        // follows meets the same lock and must leave the value waiting for the later call.
        QVERIFY(!store.writeOrKeep(app, section, "AutoPlay", "1"));
        store.writeKept();
        // Twenty ticks' writes in far less than one wait of the lock's length would take.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        qInfo("22 writes to a store another connection holds: %lld us",
              clock.nsecsElapsed() / 1000);
        QCOMPARE(store.read(app, section, "LastPos"), QStringLiteral("1"));
        QCOMPARE(store.read(app, section, "AutoPlay"), QStringLiteral("0"));
        // A lock held elsewhere must not be taken for a damaged or lost store, so no warning is
        // counted.
        QCOMPARE(storewarnings::count, 0);

        QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        const quint64 generation = store.generation();
        store.writeKept();
        QCOMPARE(store.read(app, section, "AutoPlay"), QStringLiteral("1"));
        QVERIFY(store.write(app, section, "LastPos", "20"));
        // Read through a second store, so the answer comes from the file and not from anything the
        // first one holds in memory.
        QCOMPARE(SettingsStore(path).read(app, section, "LastPos"), QStringLiteral("20"));
        // What the other program committed may have changed what was written here.
        QVERIFY(generation > 0);
        // A kept value is written once: a newer write of the same key is not overwritten.
        QVERIFY(store.write(app, section, "AutoPlay", "0"));
        store.writeKept();
        QCOMPARE(store.read(app, section, "AutoPlay"), QStringLiteral("0"));
    }

    // fault: what happens to the files while the store is open.
    void storeGoneIsMadeAgain_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("deleted with its journal") << "deleted";
        QTest::newRow("journal deleted") << "journal";
        QTest::newRow("replaced by a folder") << "folder";
    }
    void storeGoneIsMadeAgain()
    {
        QFETCH(QString, fault);
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.sqlite3");
        SettingsStore store(path);
        QVERIFY(store.write(app, section, "AutoPlay", "1"));
        QVERIFY(store.write(app, section, "LastIndex", "4"));
        const quint64 generation = store.generation();

        // The empty suffix stands for the database file itself; the "journal" case leaves that
        // file in place and removes only the two beside it.
        const QStringList removed =
            fault == "journal" ? QStringList{"-wal", "-shm"} : QStringList{"", "-wal", "-shm"};
        // On a Unix system a deleted file stays usable through a handle that is already open. A
        // write could therefore appear to succeed and vanish with the file, so the store has to
        // look at the path itself.
        for (const QString &suffix : removed)
            QVERIFY(QFile::remove(path + suffix));
        if (fault == "folder")
            QVERIFY(QDir().mkdir(path));

        const bool written = store.write(app, section, "LastPos", "7");
        // The generation rises in all three cases, even for the folder, where this write fails.
        QVERIFY(store.generation() > generation);
        QCOMPARE(storewarnings::count, 1);
        // What the lost store held is still given, and goes into the one made in its place.
        QCOMPARE(store.read(app, section, "AutoPlay"), QStringLiteral("1"));
        // With a folder in the way no database can exist at the path, so the AutoPlay just read
        // came from memory. rmdir removes only an empty folder, which also shows that nothing was
        // put inside it.
        if (fault == "folder") {
            QVERIFY(!written);
            QVERIFY(QFileInfo(path).isDir());
            QVERIFY(QDir().rmdir(path));
            QVERIFY(writesWithin(store, "LastPos", "7", 3000));
        } else {
            QVERIFY(written);
        }
        SettingsStore again(path);
        // LastIndex was never read through the first store after the fault, yet it has to be here:
        // values are carried over without anyone asking for them. LastPos is the write that met
        // the fault, or its repeat in the folder case.
        QCOMPARE(again.read(app, section, "AutoPlay"), QStringLiteral("1"));
        QCOMPARE(again.read(app, section, "LastIndex"), QStringLiteral("4"));
        QCOMPARE(again.read(app, section, "LastPos"), QStringLiteral("7"));
        QCOMPARE(storewarnings::count, 1);
    }

    // The journal is folded into the database file a moment after a write, without the store
    // being closed, so that a power cut loses no more than about a second; and the checkpoints
    // follow the store when it is made anew at its path.
    void checkpointFoldsTheJournal()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.sqlite3");
        SettingsStore store(path);
        // The store stays open throughout. Closing the last connection makes SQLite fold the
        // journal by itself, and the polling below would then prove nothing about the timed
        // checkpoint.
        QVERIFY(store.write(app, section, "LastPos", "12.5"));
        QTRY_COMPARE_WITH_TIMEOUT(inDatabaseFile(path, "LastPos"), QStringLiteral("12.5"), 10000);
        // A second value shows that the folding repeats and was not a single event after opening.
        QVERIFY(store.write(app, section, "LastPos", "13"));
        QTRY_COMPARE_WITH_TIMEOUT(inDatabaseFile(path, "LastPos"), QStringLiteral("13"), 10000);

        for (const char *suffix : {"", "-wal", "-shm"})
            QVERIFY(QFile::remove(path + suffix));
        const quint64 generation = store.generation();
        QVERIFY(store.write(app, section, "LastPos", "14"));
        QVERIFY(store.generation() > generation);
        QTRY_COMPARE_WITH_TIMEOUT(inDatabaseFile(path, "LastPos"), QStringLiteral("14"), 10000);
        QCOMPARE(storewarnings::count, 1);
    }

    // A table someone altered would make every write fail: it is set aside, and the store made
    // anew keeps what could be read from it by the keys' names.
    void otherShapeIsMovedAside_data()
    {
        QTest::addColumn<QByteArray>("sql");
        const QByteArray table =
            "CREATE TABLE settings(application TEXT NOT NULL, section TEXT NOT NULL, "
            "key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY(application, section, key));";
        const QByteArray rows =
            "INSERT INTO settings VALUES('Quillmere','kadrix.exe','AutoPlay','1'),"
            "('Quillmere','kadrix.exe','LastIndex','3'),('Quillmere','kadrix.exe','LastPos','2.5')"
            ";";
        // The extra column has to be given a value, so an insert that names only the four usual
        // columns fails, although reading them works.
        QTest::newRow("a NOT NULL column without a default") << QByteArray(
            "CREATE TABLE settings(application TEXT NOT NULL, section TEXT NOT NULL, key TEXT NOT "
            "NULL, "
            "value TEXT NOT NULL, extra TEXT NOT NULL, PRIMARY KEY(application, section, key));"
            "INSERT INTO settings VALUES('Quillmere','kadrix.exe','AutoPlay','1','x'),"
            "('Quillmere','kadrix.exe','LastIndex','3','x'),('Quillmere','kadrix.exe','LastPos','2."
            "5','x');");
        // Columns and key are the usual ones here; only the triggers differ, and they abort both
        // updates and inserts while reads go on working.
        QTest::newRow("a trigger that aborts writes")
            << table + rows
                   + "CREATE TRIGGER no_update BEFORE UPDATE ON settings BEGIN SELECT RAISE(ABORT, "
                     "'read only'); END;"
                     "CREATE TRIGGER no_insert BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, "
                     "'read only'); END;";
        // Without a key the table can hold LastIndex twice, first 1 and then 3 from the shared
        // rows. The test expects 3, so the later row wins.
        QTest::newRow("no primary key")
            << QByteArray(
                   "CREATE TABLE settings(application TEXT, section TEXT, key TEXT, value TEXT);"
                   "INSERT INTO settings VALUES('Quillmere','kadrix.exe','LastIndex','1');")
                   + rows;
        // The view offers the usual column names for reading, but SQLite does not insert into a
        // view that has no INSTEAD OF trigger.
        QTest::newRow("a view in place of the table") << QByteArray(
            "CREATE TABLE kept(a TEXT, s TEXT, k TEXT, v TEXT);"
            "INSERT INTO kept VALUES('Quillmere','kadrix.exe','AutoPlay','1'),"
            "('Quillmere','kadrix.exe','LastIndex','3'),('Quillmere','kadrix.exe','LastPos','2.5');"
            "CREATE VIEW settings AS SELECT a AS application, s AS section, k AS key, v AS value "
            "FROM kept;");
        // None of the usual column names exists, so a select that uses them fails and the values
        // must be found another way. The last row belongs to another section: its 8 must not
        // replace the 3 expected for LastIndex.
        QTest::newRow("other column names") << QByteArray(
            "CREATE TABLE settings(app TEXT, sect TEXT, name TEXT, val TEXT, PRIMARY KEY(app, "
            "sect, name));"
            "INSERT INTO settings VALUES('Quillmere','kadrix.exe','AutoPlay','1'),"
            "('Quillmere','kadrix.exe','LastIndex','3'),('Quillmere','kadrix.exe','LastPos','2.5'),"
            "('Quillmere','other.exe','LastIndex','8');");
    }
    void otherShapeIsMovedAside()
    {
        QFETCH(QByteArray, sql);
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.sqlite3");
        QVERIFY(exec(path, sql.constData()));

        SettingsStore store(path);
        QCOMPARE(store.read(app, section, "AutoPlay"), QStringLiteral("1"));
        QCOMPARE(store.read(app, section, "LastIndex"), QStringLiteral("3"));
        QCOMPARE(store.read(app, section, "LastPos"), QStringLiteral("2.5"));
        QVERIFY(store.write(app, section, "LastPos", "4.5"));
        QVERIFY(store.write(app, section, "LastIndex", "0"));
        // One warning for all the reads and writes above: the table is set aside once, and the new
        // store raises no further complaint.
        QCOMPARE(storewarnings::count, 1);
        const QStringList aside = QDir(dir.path()).entryList({"settings.sqlite3.unreadable-*"});
        QCOMPARE(aside.size(), 1);
        // The file set aside is as it was; the new one has the program's own table.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(dir.filePath(aside.first())).constData(), &db),
                 SQLITE_OK);
        // Succeeds for a table and for a view, so the one check serves every row of the data.
        QCOMPARE(sqlite3_exec(db, "SELECT 1 FROM settings", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        SettingsStore again(path);
        QCOMPARE(again.read(app, section, "AutoPlay"), QStringLiteral("1"));
        QCOMPARE(again.read(app, section, "LastPos"), QStringLiteral("4.5"));
        QCOMPARE(again.read(app, section, "LastIndex"), QStringLiteral("0"));
        // Names just the four columns. The old shapes with the extra column, the triggers, the
        // view or the other names would refuse this insert, so its success shows that a new table
        // is in place.
        QVERIFY(
            exec(path,
                 "INSERT INTO settings(application, section, key, value) VALUES('a','b','c','d')"));
    }
};

int main(int argc, char **argv)
{
    // The child modes are picked out before QtTest sees the arguments, since it would take them
    // for options of its own; QTEST_MAIN leaves no room for that. The count is checked first, so
    // runChild can rely on a mode and a path being there.
    if (argc >= 3 && (qstrcmp(argv[1], "--write") == 0 || qstrcmp(argv[1], "--loop") == 0)) {
        QCoreApplication app(argc, argv);
        return runChild(argc, argv);
    }
    QCoreApplication app(argc, argv);
    TestSettingsStore test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settingsstore.moc"

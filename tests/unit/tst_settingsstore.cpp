// The settings store: defaults, durability across processes, a writer killed mid-loop, and a
// write that cannot happen.
#include "playlist/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

const QString app = QStringLiteral("Quillmere");
const QString section = QStringLiteral("kadrix.exe");

// Child modes of this same program: write one value, or write 1, 2, 3... until killed,
// printing each number once its write has returned.
int runChild(int argc, char **argv)
{
    const QString mode = QString::fromLocal8Bit(argv[1]);
    SettingsStore store(QString::fromLocal8Bit(argv[2]));
    if (mode == QLatin1String("--write") && argc >= 5)
        return store.write(app, section, QString::fromLocal8Bit(argv[3]),
                           QString::fromLocal8Bit(argv[4]))
            ? 0
            : 3;
    for (qint64 i = 1;; ++i) {
        if (store.write(app, section, QStringLiteral("LastPos"), QString::number(i)))
            std::printf("%lld\n", static_cast<long long>(i));
        std::fflush(stdout);
    }
}

bool runAsUnprivileged(const QStringList &args, int *exitCode)
{
    QStringList command;
    if (::geteuid() == 0)
        command << QStringLiteral("setpriv") << QStringLiteral("--reuid=65534")
                << QStringLiteral("--regid=65534") << QStringLiteral("--clear-groups");
    command << QCoreApplication::applicationFilePath() << args;
    QProcess p;
    p.start(command.takeFirst(), command);
    if (!p.waitForFinished(20000))
        return false;
    *exitCode = p.exitCode();
    return true;
}

} // namespace

class TestSettingsStore : public QObject
{
    Q_OBJECT
private slots:
    void absentKeyReadsDefault()
    {
        QTemporaryDir dir;
        SettingsStore store(dir.filePath("sub/settings.sqlite3"));
        QCOMPARE(store.read(app, section, "LastIndex"), QStringLiteral("0"));
        QCOMPARE(store.read(app, section, "Other", "x"), QStringLiteral("x"));
    }

    void textStaysText()
    {
        QTemporaryDir dir;
        SettingsStore store(dir.filePath("settings.sqlite3"));
        const QStringList texts{"12,5", "@Variant(\\0\\0\\0)", "", " 7 ", "模擬器", QString(100000, 'x')};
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
        for (int round = 0; round < 3; ++round) {
            QProcess writer;
            writer.start(QCoreApplication::applicationFilePath(), {"--loop", path});
            QVERIFY(writer.waitForStarted());
            QTest::qWait(300 + 150 * round);
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished(5000));
            const QList<QByteArray> lines = writer.readAllStandardOutput().split('\n');
            qint64 reported = 0;
            for (const QByteArray &line : lines)
                if (!line.isEmpty())
                    reported = line.toLongLong();
            QVERIFY(reported > 0);

            SettingsStore store(path);
            const qint64 stored = store.read(app, section, "LastPos").toLongLong();
            QVERIFY2(stored == reported || stored == reported + 1,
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
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                               | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                               | QFileDevice::ExeOther);
        const QString folder = dir.filePath("Quillmere");
        const QString path = folder + "/settings.sqlite3";
        {
            SettingsStore store(path);
            QVERIFY(store.write(app, section, "LastIndex", "5"));
        }
        const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadOther | QFileDevice::ExeOther;
        for (const QString &name : QDir(folder).entryList(QDir::Files))
            QFile::setPermissions(folder + "/" + name, QFileDevice::ReadOwner | QFileDevice::ReadOther);
        QFile::setPermissions(folder, readOnly);

        int code = -1;
        QVERIFY(runAsUnprivileged({"--write", path, "LastIndex", "6"}, &code));
        QCOMPARE(code, 3);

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
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be read"));
        QCOMPARE(store.read(app, section, "LastIndex"), QStringLiteral("0"));
        QVERIFY(store.write(app, section, "LastIndex", "2"));
        QCOMPARE(store.read(app, section, "LastIndex"), QStringLiteral("2"));
        const QStringList aside = QDir(dir.path()).entryList({"settings.sqlite3.unreadable-*"});
        QCOMPARE(aside.size(), 1);
        QFile kept(dir.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray(4096, '\x5a'));
    }
};

int main(int argc, char **argv)
{
    if (argc >= 3 && (qstrcmp(argv[1], "--write") == 0 || qstrcmp(argv[1], "--loop") == 0)) {
        QCoreApplication app(argc, argv);
        return runChild(argc, argv);
    }
    QCoreApplication app(argc, argv);
    TestSettingsStore test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settingsstore.moc"

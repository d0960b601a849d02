// The pieces that bring files in without a drop and keep one set per user, on plain values: a
// paste's files, a command-line argument's line and the files that may join the list, the
// names of the lock and the socket, and Qt's own texts in Traditional Chinese.
#include "app/commandline.h"
#include "app/oneset.h"
#include "app/program.h"
#include "playlist/fileinput.h"

#include <QDialogButtonBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>

class TestFileInput : public QObject
{
    Q_OBJECT

private slots:
    void pasted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("copied files, the remote one left")
            << "urls"
            << "file:///m/%E6%96%B0%20a.mp4\nhttps://example.org/b.mp4\nfile:///m/c.mp4"
            << QStringList{"/m/新 a.mp4", "/m/c.mp4"};
        QTest::newRow("paths, one a line, CR LF too") << "text"
                                                      << "/m/a.mp4\r\n/m/b #2.mkv\n"
                                                      << QStringList{"/m/a.mp4", "/m/b #2.mkv"};
        QTest::newRow("a file URL as text") << "text"
                                            << "file:///m/%23a.mp4" << QStringList{"/m/#a.mp4"};
        QTest::newRow("words and relative paths are no files")
            << "text"
            << "hello\nm/a.mp4\n~/b.mp4\nhttps://example.org/c.mp4" << QStringList{};
        QTest::newRow("nothing") << "text"
                                 << "" << QStringList{};
    }
    void pasted()
    {
        QFETCH(QString, kind);
        QFETCH(QString, content);
        QFETCH(QStringList, files);
        QMimeData data;
        if (kind == "urls") {
            QList<QUrl> urls;
            for (const QString &u : content.split('\n'))
                urls << QUrl(u);
            data.setUrls(urls);
        } else {
            data.setText(content);
        }
        QCOMPARE(fileinput::pastedFiles(&data), files);
    }

    void chooserOffersMediaFirst()
    {
        const QStringList filters = fileinput::chooserFilters();
        QCOMPARE(filters.size(), 2);
        for (const char *pattern : {"*.mp4", "*.mkv", "*.mp3", "*.wav"})
            QVERIFY(filters.first().contains(QLatin1String(pattern)));
        QVERIFY(filters.last().endsWith(QLatin1String("(*)")));
    }

    // What a command line names, as the running set sorts it: only local regular files (a link
    // to one too) join; a folder, a FIFO, a missing file and a remote URL are left out by name.
    void commandLineFiles()
    {
        QTemporaryDir dir;
        const QString cwd = dir.path();
        QVERIFY(QDir(cwd).mkdir("sub"));
        for (const char *name : {"a.mp4", "b #1:2.mkv", "新 聞.mp4"}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFile::link(dir.filePath("a.mp4"), dir.filePath("link.mp4")));
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);

        const QStringList arguments{"a.mp4",
                                    "sub/../b #1:2.mkv",
                                    dir.filePath("新 聞.mp4"),
                                    "link.mp4",
                                    QUrl::fromLocalFile(dir.filePath("a.mp4")).toString(),
                                    "sub",
                                    "fifo",
                                    "missing.mp4",
                                    "https://example.org/c.mp4"};
        QStringList lines;
        for (const QString &argument : arguments) {
            lines << commandline::lineFor(argument, cwd);
            QVERIFY2(!lines.last().contains('\n'), qPrintable(lines.last()));
        }
        const fileinput::Sorted sorted = fileinput::sortOffered(lines);
        QCOMPARE(sorted.files, (QStringList{dir.filePath("a.mp4"), dir.filePath("b #1:2.mkv"),
                                            dir.filePath("新 聞.mp4"), dir.filePath("link.mp4"),
                                            dir.filePath("a.mp4")}));
        QCOMPARE(sorted.leftOut,
                 (QStringList{dir.filePath("sub"), dir.filePath("fifo"),
                              dir.filePath("missing.mp4"), "https://example.org/c.mp4"}));
        // A name with a line break still travels as one line.
        const QString odd = commandline::lineFor(QStringLiteral("x\ny.mp4"), cwd);
        QVERIFY(!odd.contains('\n'));
        QCOMPARE(fileinput::sortOffered({odd}).leftOut, QStringList{dir.filePath("x\ny.mp4")});
    }

    void namesOfTheSet()
    {
        const oneset::Names mine =
            oneset::namesFor(1000, "/home/u/.config/Quillmere", "/run/user/1000");
        QVERIFY(mine.lock.startsWith("/run/user/1000/kadrix-1000-"));
        QVERIFY(mine.lock.endsWith(".lock") && mine.socket.endsWith(".socket"));
        QCOMPARE(oneset::namesFor(1000, "/home/u/.config//Quillmere/", "/run/user/1000/").lock,
                 mine.lock);
        QVERIFY(oneset::namesFor(1000, "/tmp/other/Quillmere", "/run/user/1000").lock != mine.lock);
        QVERIFY(oneset::namesFor(1001, "/home/u/.config/Quillmere", "/run/user/1000").lock
                != mine.lock);
    }

    // Needs qt6-translations-l10n, which the set-up installs.
    void qtSpeaksTraditionalChinese()
    {
        QVERIFY(program::installQtTranslations());
        QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Open);
        const QString cancel = box.button(QDialogButtonBox::Cancel)->text();
        QVERIFY2(cancel.contains(QStringLiteral("取消")), qPrintable(cancel));
    }
};

QTEST_MAIN(TestFileInput)
#include "tst_fileinput.moc"

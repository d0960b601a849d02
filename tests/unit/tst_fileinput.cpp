// The pieces that bring files in and keep one set per user: what a paste offers, a
// command-line argument's line and the one rule for what joins the list, the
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
    // What a paste offers, nothing looked at yet: local paths as paths, anything else by name.
    void pasted_data()
    {
        using O = fileinput::Offer;
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QList<O>>("offers");
        QTest::newRow("copied files and a remote one")
            << "urls"
            << "file:///m/%E6%96%B0%20a.mp4\nhttps://example.org/b.mp4\nfile:///m/c.mp4"
            << QList<O>{{"/m/新 a.mp4", {}}, {{}, "https://example.org/b.mp4"}, {"/m/c.mp4", {}}};
        QTest::newRow("paths, one a line, CR LF too")
            << "text"
            << "/m/a.mp4\r\n/m/b #2.mkv\n" << QList<O>{{"/m/a.mp4", {}}, {"/m/b #2.mkv", {}}};
        QTest::newRow("a file URL as text") << "text"
                                            << "file:///m/%23a.mp4" << QList<O>{{"/m/#a.mp4", {}}};
        QTest::newRow("words and relative paths are named, blank lines passed over")
            << "text"
            << "hello\n\nm/a.mp4\nhttps://example.org/c.mp4"
            << QList<O>{{{}, "hello"}, {{}, "m/a.mp4"}, {{}, "https://example.org/c.mp4"}};
        QTest::newRow("nothing") << "text"
                                 << "" << QList<O>{};
    }
    void pasted()
    {
        QFETCH(QString, kind);
        QFETCH(QString, content);
        QFETCH(QList<fileinput::Offer>, offers);
        QMimeData data;
        if (kind == "urls") {
            QList<QUrl> urls;
            for (const QString &u : content.split('\n'))
                urls << QUrl(u);
            data.setUrls(urls);
        } else {
            data.setText(content);
        }
        QVERIFY(fileinput::pastedOffers(&data) == offers);
    }

    void chooserOffersMediaFirst()
    {
        const QStringList filters = fileinput::chooserFilters();
        QCOMPARE(filters.size(), 2);
        for (const char *pattern : {"*.mp4", "*.mkv", "*.mp3", "*.wav"})
            QVERIFY(filters.first().contains(QLatin1String(pattern)));
        QVERIFY(filters.last().endsWith(QLatin1String("(*)")));
        QCOMPARE(fileinput::chooserFolder("/m/x/a.mp4"), QStringLiteral("/m/x"));
        QCOMPARE(fileinput::chooserFolder({}), QDir::homePath());
    }

    // The one rule for a paste, a drop and a command line, on a real folder: local regular
    // files (a link to one too) join; a folder brings the media files directly inside it, in
    // name order, and nothing else of it; a folder without media, a FIFO, a missing file and
    // anything not local are named, in the order offered. The same answers come off the GUI
    // thread as on it.
    void oneRule()
    {
        QTemporaryDir dir;
        const QString cwd = dir.path();
        QVERIFY(QDir(cwd).mkpath("clips/deeper") && QDir(cwd).mkdir("empty"));
        for (const char *name : {"a.mp4", "b #1:2.mkv", "新 聞.mp4", "clips/c10.mp4",
                                 "clips/c2.MKV", "clips/notes.txt", "clips/.hidden.mp4",
                                 "clips/deeper/d.mp4", "empty/readme"}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFile::link(dir.filePath("a.mp4"), dir.filePath("link.mp4")));
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);

        const QStringList arguments{"a.mp4",
                                    "sub/../b #1:2.mkv",
                                    dir.filePath("新 聞.mp4"),
                                    "link.mp4",
                                    "clips",
                                    "empty",
                                    "fifo",
                                    "missing.mp4",
                                    "https://example.org/c.mp4"};
        QStringList lines;
        for (const QString &argument : arguments) {
            lines << commandline::lineFor(argument, cwd);
            QVERIFY2(!lines.last().contains('\n'), qPrintable(lines.last()));
        }
        const QStringList files{dir.filePath("a.mp4"),          dir.filePath("b #1:2.mkv"),
                                dir.filePath("新 聞.mp4"),      dir.filePath("link.mp4"),
                                dir.filePath("clips/c2.MKV"),   dir.filePath("clips/c10.mp4")};
        const QStringList leftOut{dir.filePath("empty"), dir.filePath("fifo"),
                                  dir.filePath("missing.mp4"), "https://example.org/c.mp4"};
        const fileinput::Sorted sorted = fileinput::sort(fileinput::handedOverOffers(lines));
        QCOMPARE(sorted.files, files);
        QCOMPARE(sorted.leftOut, leftOut);
        for (const QString &named : leftOut)
            QVERIFY(sorted.leftOutText().contains(named));

        // A paste of plain paths and a URL, sorted off the GUI thread.
        QMimeData pasted;
        pasted.setText(dir.filePath("a.mp4") + "\n" + dir.filePath("clips") + "\n"
                       + dir.filePath("missing.mp4") + "\nhttps://example.org/c.mp4\n");
        QObject context;
        std::optional<fileinput::Sorted> later;
        fileinput::sortLater(&context, fileinput::pastedOffers(&pasted),
                             [&later](const fileinput::Sorted &s) { later = s; });
        QTRY_VERIFY(later.has_value());
        QCOMPARE(later->files, (QStringList{dir.filePath("a.mp4"), dir.filePath("clips/c2.MKV"),
                                            dir.filePath("clips/c10.mp4")}));
        QCOMPARE(later->leftOut,
                 (QStringList{dir.filePath("missing.mp4"), "https://example.org/c.mp4"}));

        // A name with a line break still travels as one line.
        const QString odd = commandline::lineFor(QStringLiteral("x\ny.mp4"), cwd);
        QVERIFY(!odd.contains('\n'));
        QCOMPARE(fileinput::sort(fileinput::handedOverOffers({odd})).leftOut,
                 QStringList{dir.filePath("x\ny.mp4")});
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

// The playlist file: its reading rules, its bytes, and a save that never loses the old file.
#include "playlist/playlistfile.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The bytes run up to the first NUL, so a literal holding one would be cut there.
QByteArray utf8(const char *text)
{
    return QByteArray(text);
}

} // namespace

// Qt Test runs each private slot as a test and calls it once per row when a slot of the same name
// ending in _data supplies rows; QFETCH looks a column up by its name and type, so both must agree
// with addColumn.
class TestPlaylistFile : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("header only") << utf8("Wayvista 模擬器播放清單\r\n") << QStringList();
        // The first line is dropped unread even when nothing ends it, so its text never becomes an
        // entry.
        QTest::newRow("header without line end") << utf8("anything") << QStringList();
        QTest::newRow("any header is accepted")
            << utf8("whatever\r\n/a.mp4#/a.mp4\r\n") << QStringList{"/a.mp4"};
        // CR LF must count as one line end: taken as two, it would leave an empty line after the
        // header, and an empty line ends the reading.
        QTest::newRow("CR LF") << utf8("h\r\n/a#/a\r\n/b#/b\r\n") << QStringList{"/a", "/b"};
        QTest::newRow("LF only") << utf8("h\n/a#/a\n/b#/b\n") << QStringList{"/a", "/b"};
        QTest::newRow("CR only") << utf8("h\r/a#/a\r/b#/b\r") << QStringList{"/a", "/b"};
        QTest::newRow("no last line end") << utf8("h\r\n/a#/a\r\n/b#/b") << QStringList{"/a", "/b"};
        QTest::newRow("blank line after the last")
            << utf8("h\r\n/a#/a\r\n\r\n") << QStringList{"/a"};
        QTest::newRow("blank line between hides the rest")
            << utf8("h\r\n/a#/a\r\n\r\n/b#/b\r\n") << QStringList{"/a"};
        QTest::newRow("line without # ends reading")
            << utf8("h\r\n/a#/a\r\n/b#/b\r\nnot an entry\r\n/c#/c\r\n") << QStringList{"/a", "/b"};
        QTest::newRow("second field is the entry")
            << utf8("h\r\nfirst#second\r\n") << QStringList{"second"};
        // An empty second field is still an entry and does not stop the reading, unlike a line
        // with no # at all.
        QTest::newRow("# at the end gives an empty entry")
            << utf8("h\r\n/a#\r\n/b#/b\r\n") << QStringList{"", "/b"};
        // Split at each #, the line gives an empty field, "/a" and "x"; the second is taken.
        QTest::newRow("# at the start") << utf8("h\r\n#/a#x\r\n") << QStringList{"/a"};
        QTest::newRow("a path with # survives as P#P")
            << utf8("h\r\n/clips/No#1.mpg#/clips/No#1.mpg\r\n") << QStringList{"/clips/No#1.mpg"};
        // The halves around the middle # differ (No#1 against No#2), so the line is split at each
        // # and its second field is "1.mpg".
        QTest::newRow("other lines with several # keep the old rule")
            << utf8("h\r\nD:\\No#1.mpg#D:\\No#2.mpg\r\n") << QStringList{"1.mpg"};
        QTest::newRow("Chinese in UTF-8")
            << utf8("h\r\n/影片/新聞.mp4#/影片/新聞.mp4\r\n") << QStringList{"/影片/新聞.mp4"};
    }
    void parse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, entries);
        QCOMPARE(playlistfile::parse(bytes), entries);
    }

    // A file as a Traditional Chinese Windows writes it: header and paths in code page 950.
    void big5File()
    {
        QStringEncoder big5("Big5");
        QVERIFY(big5.isValid());
        const QString text = QStringLiteral("Wayvista 模擬器播放清單\r\n"
                                            "C:\\影片\\新聞.mpg#C:\\影片\\新聞.mpg\r\n"
                                            "C:\\影片\\天氣.mpg#C:\\影片\\天氣.mpg\r\n");
        const QByteArray bytes = big5(text);
        // Makes sure the sample is not readable as UTF-8; otherwise the parse below would pass
        // without ever trying Big5.
        QVERIFY(QStringDecoder(QStringDecoder::Utf8).decode(bytes).operator QString() != text);
        QCOMPARE(playlistfile::parse(bytes), (QStringList{QStringLiteral("C:\\影片\\新聞.mpg"),
                                                          QStringLiteral("C:\\影片\\天氣.mpg")}));
    }

    // Lines that two programs appended: UTF-8 from this one, Big5 from one on Windows, in any
    // order and with a header in either. Every path reads back as it was written, and a save
    // writes them all back in UTF-8.
    void mixedEncodingFile()
    {
        QStringEncoder big5("Big5");
        const QString news = QStringLiteral("/影片/新聞.mp4"),
                      weather = QStringLiteral("C:\\影片\\天氣.mpg");
        // One arg() call replaces both %1 marks, which gives the P#P form.
        const QString line = QStringLiteral("%1#%1\r\n");
        const QByteArray utf8News = line.arg(news).toUtf8(), big5Weather = big5(line.arg(weather));
        QVERIFY(!big5.hasError());
        const QByteArray headerUtf8 = playlistfile::header.toUtf8() + "\r\n";
        const QByteArray headerBig5 = big5(playlistfile::header + QStringLiteral("\r\n"));
        const QStringList expected{news, weather, news};
        // In both files a UTF-8 line stands on each side of the Big5 one, and the second file has
        // a Big5 header before UTF-8 entries. One encoding chosen for the whole file, or from its
        // header, would garble some path.
        for (const QByteArray &bytes : {headerUtf8 + utf8News + big5Weather + utf8News,
                                        headerBig5 + utf8News + big5Weather + utf8News}) {
            QCOMPARE(playlistfile::parse(bytes), expected);
            QCOMPARE(playlistfile::parse(playlistfile::format(expected)), expected);
        }
    }

    void atMostAFullListIsRead()
    {
        QByteArray bytes = "h\r\n";
        // Ten entries more than the limit, so the cut is seen: the surplus is dropped and the rest
        // is still returned.
        for (int i = 0; i < playlistfile::maxEntries + 10; ++i)
            bytes += "/m#/m\r\n";
        QCOMPARE(playlistfile::parse(bytes).size(), playlistfile::maxEntries);
    }

    void formatIsExact()
    {
        QCOMPARE(playlistfile::format({}), utf8("Wayvista 模擬器播放清單\r\n"));
        // A # within a path is written as it is, without escaping; parse() gets it back from the
        // equal halves.
        QCOMPARE(
            playlistfile::format({"/a b.mp4", "/影片/x#1.mp4"}),
            utf8(
                "Wayvista 模擬器播放清單\r\n/a b.mp4#/a b.mp4\r\n/影片/x#1.mp4#/影片/x#1.mp4\r\n"));
    }

    void writeThenRead_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("empty") << QStringList();
        // The repeated path must come back twice and in its place: a list is not a set.
        QTest::newRow("plain and Chinese") << QStringList{"/a.mp4", "/影片/新聞.mp4", "/a.mp4"};
        // "/#" is stored as "/##/#" and "#/y" as "#/y##/y"; in both the middle # separates equal
        // halves, though others touch it.
        QTest::newRow("paths with #") << QStringList{"/x/No#1.mpg", "/#", "#/y"};
        QTest::newRow("blanks kept") << QStringList{" /lead", "/trail "};
    }
    void writeThenRead()
    {
        QFETCH(QStringList, entries);
        QTemporaryDir dir;
        const QString file = dir.filePath("playlist.hpl");
        QString error;
        QVERIFY2(playlistfile::write(file, entries, &error), qPrintable(error));
        QCOMPARE(playlistfile::read(file), entries);
    }

    void missingFileReadsEmpty()
    {
        QTemporaryDir dir;
        QCOMPARE(playlistfile::read(dir.filePath("none.hpl")), QStringList());
        // A folder cannot be read as a file, and gives an empty list just as a missing file does.
        QCOMPARE(playlistfile::read(dir.path()), QStringList());
    }

    // A failed save must leave the old file as it was.
    void failedWriteKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("playlist.hpl");
        QVERIFY(playlistfile::write(file, {"/old.mp4"}));
        // Raw bytes are kept, not parsed entries, so that even a change the parser would overlook
        // is noticed. The QFile closes when the lambda returns, before the next write.
        const QByteArray before = [&] {
            QFile f(file);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();

        QString error;
        // A line feed inside a path would break its line in two: "/new" would then stand alone
        // without a #, and reading would end there. Such a list is refused as a whole.
        QVERIFY(!playlistfile::write(file, {"/new\n.mp4"}, &error));
        QVERIFY(!error.isEmpty());

        // Here the entry is fine but the folder does not exist: write() reports failure instead of
        // creating the folders.
        QVERIFY(!playlistfile::write(dir.filePath("no/such/folder/playlist.hpl"), {"/x"}, &error));
        QVERIFY(!error.isEmpty());

        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPlaylistFile)
#include "tst_playlistfile.moc"

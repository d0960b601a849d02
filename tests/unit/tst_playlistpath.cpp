// Where the playlist lives: beside a copy of the program in a folder of the user's own or where
// one is there to read, in the per-user data folder for an installed program or a folder the
// user may not write that holds none.
#include "playlist/playlistfile.h"

#include <QtTest>

class TestPlaylistPath : public QObject
{
    Q_OBJECT
private slots:
    void pathFor_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("besideReadable");
        QTest::addColumn<QString>("xdgDataHome");
        QTest::addColumn<QString>("expected");
        const QString beside = QStringLiteral("/home/ann/tv/playlist.hpl");
        const QString data = QStringLiteral("/data/Quillmere/playlist.hpl");
        const QString dflt = QStringLiteral("/home/ann/.local/share/Quillmere/playlist.hpl");
        QTest::newRow("a folder of the user's own") << true << false << false << "/data" << beside;
        QTest::newRow("a folder of the user's own with a playlist")
            << true << false << true << "/data" << beside;
        QTest::newRow("a folder the user may not write")
            << false << false << false << "/data" << data;
        QTest::newRow("a playlist to read in a folder the user may not write")
            << false << false << true << "/data" << beside;
        QTest::newRow("installed, even where root may write")
            << true << true << false << "/data" << data;
        QTest::newRow("installed, whatever lies beside it")
            << true << true << true << "/data" << data;
        QTest::newRow("no XDG_DATA_HOME") << false << false << false << "" << dflt;
        QTest::newRow("a relative XDG_DATA_HOME is ignored")
            << false << false << false << "data" << dflt;
    }
    void pathFor()
    {
        QFETCH(bool, writable);
        QFETCH(bool, installed);
        QFETCH(bool, besideReadable);
        QFETCH(QString, xdgDataHome);
        QFETCH(QString, expected);
        playlistfile::Place place;
        place.exeDir = QStringLiteral("/home/ann/tv");
        place.exeDirWritable = writable;
        place.exeDirInstalled = installed;
        place.besideReadable = besideReadable;
        place.xdgDataHome = xdgDataHome;
        place.home = QStringLiteral("/home/ann");
        QCOMPARE(playlistfile::pathFor(place), expected);
    }

    // This test's own folder is writable and is no install folder, so the playlist is beside
    // it; a test's override comes first and clearing it gives the usual place back.
    void pathOfThisProgram()
    {
        const QString beside =
            QCoreApplication::applicationDirPath() + QStringLiteral("/playlist.hpl");
        QCOMPARE(playlistfile::path(), beside);
        playlistfile::setPath(QStringLiteral("/tmp/elsewhere.hpl"));
        QCOMPARE(playlistfile::path(), QStringLiteral("/tmp/elsewhere.hpl"));
        playlistfile::setPath(QString());
        QCOMPARE(playlistfile::path(), beside);
    }
};

QTEST_GUILESS_MAIN(TestPlaylistPath)
#include "tst_playlistpath.moc"

// A saved playlist lasts a power cut as soon as the save returns: once the new file has
// replaced the old one, its folder is written to the disk too. This program stands in for
// fsync() to see what is synced, and what the playlist's folder holds at that moment.
#include "playlist/playlistfile.h"

#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Sync
{
    QString path;      // what the descriptor names
    bool folder;       // a folder, not a file
    QByteArray inside; // the playlist as read at that moment, when a folder was synced
};
QList<Sync> s_syncs;
QString s_watched; // the playlist whose bytes a folder sync records

} // namespace

// Every fsync() of the program's code passes here before it reaches the C library.
extern "C" int fsync(int fd)
{
    using Real = int (*)(int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
    struct stat status
    {};
    ::fstat(fd, &status);
    Sync sync{QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget(),
              S_ISDIR(status.st_mode),
              {}};
    if (sync.folder && !s_watched.isEmpty()) {
        QFile file(s_watched);
        if (file.open(QIODevice::ReadOnly))
            sync.inside = file.readAll();
    }
    s_syncs.append(sync);
    return real(fd);
}

class TestPlaylistSync : public QObject
{
    Q_OBJECT
private slots:
    void folderSyncedAfterTheRename_data()
    {
        QTest::addColumn<bool>("throughLink"); // the playlist's path is a link into another folder
        QTest::newRow("a playlist in its folder") << false;
        QTest::newRow("a link to a playlist elsewhere") << true;
    }
    void folderSyncedAfterTheRename()
    {
        QFETCH(bool, throughLink);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString home = dir.filePath(QStringLiteral("lists"));
        QVERIFY(QDir().mkpath(home));
        const QString real = home + QStringLiteral("/playlist.hpl");
        QString path = real;
        if (throughLink) {
            path = dir.filePath(QStringLiteral("playlist.hpl"));
            QVERIFY(QFile::link(real, path));
        }
        QVERIFY(playlistfile::write(real, {QStringLiteral("/old.mp4")}));

        s_syncs.clear();
        s_watched = real;
        const QStringList entries{QStringLiteral("/new.mp4")};
        QString error;
        QVERIFY2(playlistfile::write(path, entries, &error), qPrintable(error));
        s_watched.clear();

        // The folder where the new file took the old one's name, once the name was the new
        // file's: a sync before the rename would leave the rename itself unwritten.
        const QString folder = QFileInfo(home).canonicalFilePath();
        bool synced = false;
        for (const Sync &sync : std::as_const(s_syncs))
            synced = synced
                     || (sync.folder && sync.path == folder
                         && sync.inside == playlistfile::format(entries));
        QVERIFY2(synced, qPrintable(QStringLiteral("%1 syncs, none of %2 after the rename")
                                        .arg(s_syncs.size())
                                        .arg(folder)));
        QCOMPARE(playlistfile::read(path), entries);
    }
};

QTEST_GUILESS_MAIN(TestPlaylistSync)
#include "tst_playlistsync.moc"

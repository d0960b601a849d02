// The playlist file: a header line, then one "path#path" line per entry.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace playlistfile {

inline constexpr int maxEntries = 32767;
inline const QString header = QStringLiteral("Wayvista 模擬器播放清單");

// Where the program keeps its playlist: beside its executable when a playlist is there that
// this user can read, or when that folder is the user's own (a copy of the program in a folder
// of theirs); otherwise in the per-user data folder, which is made on first need so that a save
// there can succeed. Worked out once a run, so the reader and the writer always agree.
QString path();
// What path() looks at on the machine.
struct Place
{
    QString exeDir;
    bool exeDirWritable = false;  // by this user, as access(W_OK) says
    bool exeDirInstalled = false; // the folder the build installs the program to
    bool besideReadable = false;  // a regular file playlist.hpl in exeDir that this user may read
    QString xdgDataHome;          // $XDG_DATA_HOME as it stands, maybe empty or relative
    QString home;
};
// The rule of path(), without looking at the machine.
QString pathFor(const Place &place);
// Points the program at another playlist file (tests use a temporary folder); empty restores
// the usual place.
void setPath(const QString &filePath);

// A line longer than the longest the set writes (a path of PATH_MAX bytes, twice, and the "#"
// between) names no file: it is passed over. A list built of such lines (a file of 2 GiB in
// the playlist's place) is read only as far as the most entries a list can hold could reach.
inline constexpr qsizetype longestLine = 2 * 4096 + 1;
inline constexpr qint64 mostBytes = qint64(maxEntries + 1) * (longestLine + 2);

// Each line that is valid UTF-8 is read as UTF-8, any other as Big5 (code page 950), so a file
// written on a Traditional Chinese Windows reads the same, and so does one that both wrote to.
// Lines end at CR, CR LF or LF. The first line is the header and is passed over; reading stops at a
// line without "#", and after the last entry a list can hold. *stopLine (when given) is the number,
// from 1, of the line without "#" that ended the reading, or 0 when the list ended otherwise.
QStringList parse(const QByteArray &bytes, int *stopLine = nullptr);
// UTF-8 without byte-order mark, every line ending in CR LF.
QByteArray format(const QStringList &entries);

// A read of the file. Not usable: it cannot be read (missing, not a regular file, refused), or
// it is plainly not a whole playlist yet (no bytes, or not even the header line ended, as a
// program that writes in place leaves it for a moment); its entries are then none.
struct Reading
{
    bool usable = false;
    QStringList entries;
    int stopLine = 0;        // as parse() says
    QList<int> skippedLines; // the numbers, from 1, of lines too long to be entries
    QString problem;         // why not usable, for a message
};
// Streams the file, holding no more of it than a line; only a regular file is read, so that a
// FIFO or a device put in its place cannot hold the reader. It looks at the disk: the program
// reads off the GUI thread (filelook).
Reading readFile(const QString &filePath);
// The entries of readFile().
QStringList read(const QString &filePath, int *stopLine = nullptr);
// Replaces the file as a whole, so the old one stays intact on every failure; on failure
// *error (when given) says why, in words for the user.
bool write(const QString &filePath, const QStringList &entries, QString *error = nullptr);

} // namespace playlistfile

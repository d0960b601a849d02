// Reading and writing the playlist file.
#include "playlist/playlistfile.h"

#include "app/wholefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// The folder the build installs the program to (CMake's bindir).
#ifndef KADRIX_INSTALLED_BINDIR
#define KADRIX_INSTALLED_BINDIR ""
#endif

namespace playlistfile {

namespace {

// Each line on its own: a file that a Linux program and a Traditional Chinese Windows both
// wrote to holds lines of both, and deciding for the whole file would garble one kind. CR and
// LF never occur inside a Big5 character, so the lines can be cut before decoding.
class LineDecoder
{
public:
    LineDecoder() : m_big5("windows-950", QStringDecoder::Flag::Stateless)
    {
        if (!m_big5.isValid())
            m_big5 = QStringDecoder("Big5", QStringDecoder::Flag::Stateless);
    }
    QString operator()(QByteArrayView bytes)
    {
        m_utf8.resetState();
        QString text = m_utf8(bytes);
        if (!m_utf8.hasError())
            return text;
        if (!m_big5.isValid())
            return QString::fromLatin1(bytes);
        m_big5.resetState();
        return m_big5(bytes);
    }

private:
    // A byte-order mark is text like any other here: only the header, which is passed over,
    // may begin with one. Stateless, so that a character cut off at the line's end is an error.
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless
                                                    | QStringDecoder::Flag::ConvertInitialBom};
    QStringDecoder m_big5;
};

// A path that itself holds "#" was written as P#P; finding that shape first lets such a path
// survive a save, while every other line keeps the plain rule: the text between the first
// and the second "#".
QString entryOf(QStringView line)
{
    const qsizetype half = line.size() / 2;
    if (line.size() % 2 == 1 && line.at(half) == u'#' && line.first(half) == line.sliced(half + 1))
        return line.first(half).toString();
    const qsizetype first = line.indexOf(u'#');
    const qsizetype second = line.indexOf(u'#', first + 1);
    return line.sliced(first + 1, (second < 0 ? line.size() : second) - first - 1).toString();
}

// The rename that replaced the file lasts a power cut only once its folder is on the disk too;
// ext4 would write it at its next journal commit, seconds later, and a cut before that brings
// the old list back after the user was told it was saved.
void syncFolderOf(const QString &filePath)
{
    // Where the rename really happened: QSaveFile replaces the target of a symbolic link.
    const QString real = QFileInfo(filePath).canonicalFilePath();
    const QString folder = QFileInfo(real.isEmpty() ? filePath : real).absolutePath();
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        qWarning("kadrix: the folder %s could not be written to the disk; a power cut now may "
                 "bring back the playlist as it was before.",
                 qPrintable(folder));
    if (fd >= 0)
        ::close(fd);
}

// The per-user data folder's own, which a save makes when it is not there yet.
QString &folderToMake()
{
    static QString folder;
    return folder;
}

QString &overriddenPath()
{
    static QString overridden;
    return overridden;
}

} // namespace

void setPath(const QString &filePath)
{
    overriddenPath() = filePath;
}

QString pathFor(const Place &place)
{
    const QString name = QStringLiteral("/playlist.hpl");
    // Root may write anywhere, so the folder the program was installed to never counts as the
    // user's own, or a run by root would leave a playlist among the system's programs. A
    // playlist someone put beside a copy of the program is that copy's, even where the user
    // may not write: it is read, and a save that fails there says so.
    if (!place.exeDirInstalled && (place.besideReadable || place.exeDirWritable))
        return place.exeDir + name;
    QString dataHome = place.xdgDataHome;
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = place.home + QStringLiteral("/.local/share");
    return dataHome + QStringLiteral("/Quillmere") + name;
}

namespace {

QString usualPath()
{
    Place place;
    place.exeDir = QCoreApplication::applicationDirPath();
    place.exeDirWritable = ::access(QFile::encodeName(place.exeDir).constData(), W_OK) == 0;
    const QString installed = QStringLiteral(KADRIX_INSTALLED_BINDIR);
    place.exeDirInstalled =
        !installed.isEmpty()
        && QFileInfo(installed).canonicalFilePath() == QFileInfo(place.exeDir).canonicalFilePath();
    const QString beside = place.exeDir + QStringLiteral("/playlist.hpl");
    place.besideReadable =
        QFileInfo(beside).isFile() && ::access(QFile::encodeName(beside).constData(), R_OK) == 0;
    place.xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    place.home = QDir::homePath();
    const QString file = pathFor(place);
    if (file != beside)
        folderToMake() = QFileInfo(file).absolutePath();
    return file;
}

} // namespace

QString path()
{
    if (!overriddenPath().isEmpty())
        return overriddenPath();
    static const QString usual = usualPath();
    return usual;
}

namespace {

// Takes the file's bytes as they come, a line at a time, and keeps no more of a line than an
// entry can be.
class Parser
{
public:
    void feed(QByteArrayView bytes)
    {
        const char *at = bytes.data();
        const char *const end = at + bytes.size();
        while (at < end && !done()) {
            if (std::exchange(m_afterCr, false) && *at == '\n') {
                ++at; // the LF of CR LF
                continue;
            }
            const char *stop = std::find_if(at, end, [](char c) { return c == '\r' || c == '\n'; });
            const QByteArrayView part(at, stop - at);
            m_hash = m_hash || part.contains('#');
            const qsizetype room = longestLine - m_line.size();
            if (part.size() > room)
                m_overlong = true;
            else
                m_line.append(part);
            at = stop;
            if (stop < end) {
                m_afterCr = *stop == '\r';
                ++at;
                endLine();
            }
        }
    }
    // A last line without its line end is read like any other.
    void finish()
    {
        if (!done() && (!m_line.isEmpty() || m_overlong))
            endLine();
    }
    bool done() const { return m_stopLine > 0 || m_entries.size() >= maxEntries; }
    bool headerEnded() const { return m_lines > 0; }

    QStringList m_entries;
    int m_stopLine = 0;
    QList<int> m_skipped;

private:
    void endLine()
    {
        ++m_lines;
        const bool overlong = std::exchange(m_overlong, false);
        const bool hash = std::exchange(m_hash, false);
        const QByteArray line = std::exchange(m_line, {});
        if (m_lines == 1)
            return; // the header
        if (overlong) {
            m_skipped << m_lines;
            return;
        }
        if (!hash) {
            m_stopLine = m_lines;
            return;
        }
        m_entries.append(entryOf(m_decode(line)));
    }

    LineDecoder m_decode;
    QByteArray m_line;
    bool m_overlong = false;
    bool m_hash = false;
    bool m_afterCr = false;
    int m_lines = 0;
};

} // namespace

QStringList parse(const QByteArray &bytes, int *stopLine)
{
    Parser parser;
    parser.feed(bytes);
    parser.finish();
    if (stopLine)
        *stopLine = parser.m_stopLine;
    return parser.m_entries;
}

QByteArray format(const QStringList &entries)
{
    QByteArray bytes = header.toUtf8() + "\r\n";
    for (const QString &entry : entries) {
        const QByteArray utf8 = entry.toUtf8();
        bytes += utf8 + '#' + utf8 + "\r\n";
    }
    return bytes;
}

namespace {

QString lineNumbers(const QList<int> &lines)
{
    constexpr qsizetype named = 10;
    QStringList numbers;
    for (qsizetype i = 0; i < std::min(named, lines.size()); ++i)
        numbers << QString::number(lines.at(i));
    return numbers.join(QStringLiteral(", ")) + (lines.size() > named ? QStringLiteral(", …") : QString());
}

} // namespace

Reading readFile(const QString &filePath)
{
    Reading reading;
    // Opened without waiting for a writer, as a FIFO would make it, then taken only as a file.
    const int fd = ::open(QFile::encodeName(filePath).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        reading.problem = QString::fromLocal8Bit(::strerror(errno));
        return reading;
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        reading.problem = QStringLiteral("it is not a regular file");
        return reading;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    Parser parser;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    bool failed = false;
    while (!parser.done() && total < mostBytes) {
        const ssize_t got = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            failed = true;
            reading.problem = QString::fromLocal8Bit(::strerror(errno));
            break;
        }
        if (got == 0)
            break;
        total += got;
        parser.feed(QByteArrayView(buffer.constData(), got));
    }
    ::close(fd);
    if (failed)
        return reading;
    const bool headerEnded = parser.headerEnded();
    parser.finish();
    if (!parser.m_skipped.isEmpty())
        qWarning("kadrix: the playlist file %s has lines too long to name a file, passed over: "
                 "line %s",
                 qUtf8Printable(filePath), qUtf8Printable(lineNumbers(parser.m_skipped)));
    // Every writer of the file writes its header line whole first, even for an empty list.
    if (total == 0) {
        reading.problem = QStringLiteral("it is empty");
        return reading;
    }
    if (!headerEnded) {
        reading.problem = QStringLiteral("it ends inside its header line");
        return reading;
    }
    reading.usable = true;
    reading.entries = parser.m_entries;
    reading.stopLine = parser.m_stopLine;
    reading.skippedLines = parser.m_skipped;
    return reading;
}

QStringList read(const QString &filePath, int *stopLine)
{
    const Reading reading = readFile(filePath);
    if (stopLine)
        *stopLine = reading.stopLine;
    return reading.entries;
}

bool write(const QString &filePath, const QStringList &entries, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    for (const QString &entry : entries) {
        if (entry.contains(u'\r') || entry.contains(u'\n'))
            return fail(QCoreApplication::translate("playlistfile",
                                                    "檔名含有換行字元，無法存入播放清單：%1")
                            .arg(entry.simplified()));
    }
    if (entries.size() > maxEntries)
        return fail(QCoreApplication::translate("playlistfile", "播放清單最多只能有 %1 個檔案。")
                        .arg(maxEntries));

    // The per-user data folder is made on first need (not when the place is worked out, which
    // may be on a share that does not answer); a failure here shows as the save's.
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!folderToMake().isEmpty() && folder == folderToMake())
        QDir().mkpath(folder);
    QString why;
    if (!wholefile::write(filePath, format(entries), &why))
        return fail(why);
    // The new list is in place and every later read finds it: a folder that cannot be synced
    // is said on stderr, not reported as a failed save.
    syncFolderOf(filePath);
    return true;
}

} // namespace playlistfile

// Reading and writing the playlist file.
#include "playlist/playlistfile.h"

#include "app/wholefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <fcntl.h>
#include <unistd.h>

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
        QDir().mkpath(QFileInfo(file).path()); // a failure here shows when the save fails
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

QStringList parse(const QByteArray &bytes, int *stopLine)
{
    if (stopLine)
        *stopLine = 0;
    LineDecoder decode;
    QStringList entries;
    qsizetype at = 0;
    bool headerRead = false;
    while (at < bytes.size() && entries.size() < maxEntries) {
        qsizetype end = at;
        while (end < bytes.size() && bytes.at(end) != '\r' && bytes.at(end) != '\n')
            ++end;
        const QByteArrayView raw = QByteArrayView(bytes).sliced(at, end - at);
        if (end < bytes.size() && bytes.at(end) == '\r')
            ++end;
        if (end < bytes.size() && bytes.at(end) == '\n') // LF alone, or the LF of CR LF
            ++end;
        at = end;
        if (!headerRead) {
            headerRead = true;
            continue;
        }
        if (!raw.contains('#')) {
            if (stopLine)
                *stopLine = int(entries.size()) + 2;
            break;
        }
        entries.append(entryOf(decode(raw)));
    }
    return entries;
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

QStringList read(const QString &filePath, int *stopLine)
{
    if (stopLine)
        *stopLine = 0;
    // Only a regular file (or a link to one): opening a FIFO would hold the start-up until
    // someone writes into it, and a device such as /dev/zero would be read without end.
    if (!QFileInfo(filePath).isFile())
        return {};
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll(), stopLine);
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

    QString why;
    if (!wholefile::write(filePath, format(entries), &why))
        return fail(why);
    // The new list is in place and every later read finds it: a folder that cannot be synced
    // is said on stderr, not reported as a failed save.
    syncFolderOf(filePath);
    return true;
}

} // namespace playlistfile

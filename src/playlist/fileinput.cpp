// Files offered to the settings dialog's list.
#include "playlist/fileinput.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace fileinput {

// Drops, pastes and handed-over lines become lists of local paths here, and the file chooser gets
// its filters and starting folder. A paste that carries URLs takes the same route as a drop, while
// plain text is read line by line. Only the sorting of handed-over lines tests that a path is a
// regular file.
QStringList droppedFiles(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

QStringList pastedFiles(const QMimeData *data)
{
    if (!data)
        return {};
    // Once URLs are present the text is not tried, so web links alone give an empty list.
    if (data->hasUrls())
        return droppedFiles(data);
    QStringList paths;
    const QStringList lines = data->text().split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Splitting at LF leaves the CR of a CR LF ending, which would become part of the path.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1String("file:"))) {
            const QUrl url(line);
            if (url.isLocalFile())
                paths << url.toLocalFile();
        } else if (line.startsWith(QLatin1Char('/'))) {
            paths << line;
        }
    }
    return paths;
}

QStringList chooserFilters()
{
    return {
        QStringLiteral("媒體檔案 (*.mp4 *.m4v *.mkv *.webm *.avi *.mov *.wmv *.asf *.mpg *.mpeg "
                       "*.vob *.ts *.m2ts *.flv *.3gp *.ogv *.mp3 *.m4a *.aac *.ogg *.oga "
                       "*.opus *.flac *.wav *.wma)"),
        QStringLiteral("所有檔案 (*)")};
}

QString chooserFolder(const QStringList &entries)
{
    // With /v/a.mp4 last, the result is /v if that folder exists; an empty list leads to the home
    // folder.
    const QFileInfo last(entries.isEmpty() ? QString() : entries.last());
    return !last.filePath().isEmpty() && last.dir().exists() ? last.path() : QDir::homePath();
}

QString Sorted::leftOutText() const
{
    constexpr qsizetype named = 10;
    QString text =
        QStringLiteral("下列 %1 項不是本機上的一般檔案，沒有加入清單：\n\n").arg(leftOut.size());
    // first() must not be asked for more than the list holds: 3 entries give 3 names, 12 give 10.
    text += leftOut.first(std::min(named, leftOut.size())).join(QLatin1Char('\n'));
    if (leftOut.size() > named)
        text += QStringLiteral("\n……");
    return text;
}

Sorted sortOffered(const QStringList &lines)
{
    Sorted sorted;
    for (const QString &line : lines) {
        const QUrl url = QUrl::fromEncoded(line.toUtf8());
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        // A folder or vanished file fails here and is named by its path; a bare path without
        // "file:" is left out too.
        if (!path.isEmpty() && QDir::isAbsolutePath(path) && QFileInfo(path).isFile())
            sorted.files << path;
        else if (url.isLocalFile())
            sorted.leftOut << path;
        else
            sorted.leftOut << (url.isValid() ? url.toDisplayString() : line);
    }
    return sorted;
}

} // namespace fileinput

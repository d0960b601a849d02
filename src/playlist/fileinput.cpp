// Files offered to the settings dialog's list.
#include "playlist/fileinput.h"

#include "app/filelook.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace fileinput {

namespace {

// The one place that decides whether a URL becomes a path. Exactly one field of the result is
// meant to matter: a filled path is looked up later, while an empty path sends the offer straight
// to what is left out, under shown.
Offer offerOf(const QUrl &url, const QString &asGiven)
{
    // The scheme alone is not enough: "file:a.mkv" is a local URL too, but gives the relative path
    // "a.mkv", so it is only named.
    if (url.isLocalFile() && QDir::isAbsolutePath(url.toLocalFile()))
        return {url.toLocalFile(), {}};
    // An invalid or empty URL has no text of its own worth showing, so the caller's wording names
    // it.
    return {{}, url.isValid() && !url.isEmpty() ? url.toDisplayString() : asGiven};
}

// As a file manager lists names: runs of digits by their number ("2" before "10"), the rest
// whatever its case, and names that differ only in that in code point order.
int nameOrder(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype ie = i, je = j;
            while (ie < a.size() && a.at(ie).isDigit())
                ++ie;
            while (je < b.size() && b.at(je).isDigit())
                ++je;
            const QStringView x = QStringView(a).sliced(i, ie - i);
            const QStringView y = QStringView(b).sliced(j, je - j);
            // Leading zeros do not count, but the last digit stays, so "000" is compared as "0"
            // and not as an empty run.
            qsizetype xz = 0, yz = 0;
            while (xz + 1 < x.size() && x.at(xz) == u'0')
                ++xz;
            while (yz + 1 < y.size() && y.at(yz) == u'0')
                ++yz;
            const QStringView xn = x.sliced(xz), yn = y.sliced(yz);
            // Without leading zeros the longer run is the larger number, and runs of one length
            // compare digit by digit. Nothing is converted to an integer, so a run of any length
            // cannot overflow.
            if (xn.size() != yn.size())
                return xn.size() < yn.size() ? -1 : 1;
            if (const int c = xn.compare(yn))
                return c;
            // Runs of equal value may differ in length: past "007" and "7" one index moves by
            // three and the other by one.
            i = ie;
            j = je;
            continue;
        }
        const int c = QStringView(a).sliced(i, 1).compare(QStringView(b).sliced(j, 1),
                                                           Qt::CaseInsensitive);
        if (c != 0)
            return c;
        ++i;
        ++j;
    }
    // One name ran out first, so it is the beginning of the other and goes before it.
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Reached by names equal but for case or leading zeros, such as "a01" and "a1". Only identical
    // names give 0, so the sorted order does not depend on how the folder was read.
    return a.compare(b);
}

// Named as the user gave it; a path that did not answer says so.
QString nameOf(const Offer &offer, bool answered)
{
    if (offer.path.isEmpty())
        return offer.shown;
    return answered ? offer.path : offer.path + QStringLiteral("（沒有回應）");
}

} // namespace

QList<Offer> droppedOffers(const QMimeData *data)
{
    QList<Offer> offers;
    if (!data || !data->hasUrls())
        return offers;
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls)
        offers << offerOf(url, url.toString());
    return offers;
}

// URLs win over text when the clipboard holds both, so the same files are not offered twice.
QList<Offer> pastedOffers(const QMimeData *data)
{
    if (!data)
        return {};
    if (data->hasUrls())
        return droppedOffers(data);
    QList<Offer> offers;
    const QStringList lines = data->text().split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // The trimmed copy only tests for a blank line; the line itself keeps its spaces, as a
        // file name may end with one.
        if (line.trimmed().isEmpty())
            continue;
        // Only file URLs go through QUrl, which decodes "%20". A plain path is taken literally, so
        // a "%" or "#" in its name survives.
        if (line.startsWith(QLatin1String("file:")))
            offers << offerOf(QUrl(line), line);
        else if (line.startsWith(QLatin1Char('/')))
            offers << Offer{line, {}};
        else
            offers << Offer{{}, line};
    }
    return offers;
}

// A bare "/a.mkv" has no scheme and so is only named here, unlike in a paste.
QList<Offer> handedOverOffers(const QStringList &lines)
{
    QList<Offer> offers;
    for (const QString &line : lines)
        offers << offerOf(QUrl::fromEncoded(line.toUtf8()), line);
    return offers;
}

QStringList mediaPatterns()
{
    return {QStringLiteral("*.mp4"), QStringLiteral("*.m4v"),  QStringLiteral("*.mkv"),
            QStringLiteral("*.webm"), QStringLiteral("*.avi"), QStringLiteral("*.mov"),
            QStringLiteral("*.wmv"), QStringLiteral("*.asf"),  QStringLiteral("*.mpg"),
            QStringLiteral("*.mpeg"), QStringLiteral("*.vob"), QStringLiteral("*.ts"),
            QStringLiteral("*.m2ts"), QStringLiteral("*.flv"), QStringLiteral("*.3gp"),
            QStringLiteral("*.ogv"), QStringLiteral("*.mp3"),  QStringLiteral("*.m4a"),
            QStringLiteral("*.aac"), QStringLiteral("*.ogg"),  QStringLiteral("*.oga"),
            QStringLiteral("*.opus"), QStringLiteral("*.flac"), QStringLiteral("*.wav"),
            QStringLiteral("*.wma")};
}

QStringList chooserFilters()
{
    return {QStringLiteral("媒體檔案 (%1)").arg(mediaPatterns().join(QLatin1Char(' '))),
            QStringLiteral("所有檔案 (*)")};
}

QString chooserFolder(const QString &lastEntryThere)
{
    if (!QDir::isAbsolutePath(lastEntryThere))
        return QDir::homePath();
    return QFileInfo(lastEntryThere).path();
}

QStringList filesFor(const QString &path)
{
    // A relative path would otherwise be looked up from the program's working directory.
    if (!QDir::isAbsolutePath(path))
        return {};
    const QFileInfo info(path);
    // A file given by itself joins whatever its extension; the patterns only choose within a
    // folder.
    if (info.isFile())
        return {path};
    if (!info.isDir())
        return {};
    // Files only (links to files too), no FIFOs, devices or hidden files; the patterns are
    // matched whatever the case of the name.
    const QDir folder(path);
    QStringList names = folder.entryList(mediaPatterns(), QDir::Files, QDir::NoSort);
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return nameOrder(a, b) < 0; });
    QStringList files;
    for (const QString &name : std::as_const(names))
        files << folder.filePath(name);
    return files;
}

QString Sorted::leftOutText() const
{
    constexpr qsizetype named = 10;
    QString text = QStringLiteral("下列 %1 項不是本機上的一般檔案或含有媒體檔案的資料夾，"
                                  "沒有加入清單：\n\n")
                       .arg(leftOut.size());
    text += leftOut.first(std::min(named, leftOut.size())).join(QLatin1Char('\n'));
    if (leftOut.size() > named)
        text += QStringLiteral("\n……");
    return text;
}

Sorted sort(const QList<Offer> &offers)
{
    Sorted sorted;
    for (const Offer &offer : offers) {
        const QStringList files = offer.path.isEmpty() ? QStringList() : filesFor(offer.path);
        // A folder without media files ends here too, since filesFor gives the same empty list for
        // it.
        if (files.isEmpty())
            sorted.leftOut << nameOf(offer, true);
        sorted.files << files;
    }
    return sorted;
}

void sortLater(QObject *context, const QList<Offer> &offers,
               std::function<void(const Sorted &)> done)
{
    QStringList paths;
    for (const Offer &offer : offers) {
        // Offers without a path are not asked about, so there can be fewer answers than offers.
        if (!offer.path.isEmpty())
            paths << offer.path;
    }
    auto *walk = new filelook::Walk(
        paths, [](const QString &path) { return QVariant(filesFor(path)); }, context);
    // Connected before the start so the signal cannot be missed. The offers and done are copied
    // because this runs after sortLater has returned, and it does not run at all once context is
    // gone.
    QObject::connect(walk, &filelook::Walk::done, context, [walk, offers, done] {
        Sorted sorted;
        qsizetype at = 0;
        for (const Offer &offer : offers) {
            std::optional<QVariant> answer;
            // The index moves only for offers with a path: for a path, a web URL and another path,
            // the paths take answers 0 and 1.
            if (!offer.path.isEmpty())
                answer = walk->answers().value(at++);
            const QStringList files = answer ? answer->toStringList() : QStringList();
            // An empty answer names the bare path, a missing one adds the no-answer note.
            if (files.isEmpty())
                sorted.leftOut << nameOf(offer, offer.path.isEmpty() || answer.has_value());
            sorted.files << files;
        }
        // The walk is still emitting its signal here, so it may not be deleted at once.
        walk->deleteLater();
        done(sorted);
    });
    walk->start();
}

} // namespace fileinput

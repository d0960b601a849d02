// The ways files come into the settings dialog's list, kept apart from the widgets: what a
// drop, a paste or a later start's command line offers, the one rule by which what they offer
// joins the list, and what the file chooser offers.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QMimeData;
class QObject;

namespace fileinput {

// One thing offered to the list: a local path, or something else (a URL of another kind, a
// word), which never joins it and is named by shown.
struct Offer
{
    QString path;
    QString shown;
    bool operator==(const Offer &) const = default;
};

// What a drop or a paste offers, in order (text/uri-list); for a paste of plain text, one line
// each: the lines that are absolute paths or file URLs as paths, any other as itself. Nothing is
// looked at on the disk.
QList<Offer> droppedOffers(const QMimeData *data);
QList<Offer> pastedOffers(const QMimeData *data);
// Lines handed over from a command line (see commandline.h): file URLs, or other URLs as given.
QList<Offer> handedOverOffers(const QStringList &lines);

// The kinds of media file the chooser lists first and a folder brings, as name patterns.
QStringList mediaPatterns();
// The file chooser's filters: media files first, then every file.
QStringList chooserFilters();
// Where the chooser starts: the folder of the last entry known to be there, where the next file
// most likely is too, or else the home folder. Nothing is looked at on the disk.
QString chooserFolder(const QString &lastEntryThere);

// What one local path brings to the list: a local regular file (or a link to one) itself; a
// folder the media files directly inside it, in name order; anything else nothing. It looks at
// the disk, so the program asks it off the GUI thread.
QStringList filesFor(const QString &path);

// What joins the list of what was offered, and what is left out, by what to name it by.
struct Sorted
{
    QStringList files;
    QStringList leftOut;
    // The message that names what was left out (the first few of many).
    QString leftOutText() const;
};
// The rule over all that was offered, looking at the disk on this thread.
Sorted sort(const QList<Offer> &offers);
// The same without waiting on the disk: done gets the result on context's thread once every path
// has answered, a path that does not within the bound being left out as not answering.
void sortLater(QObject *context, const QList<Offer> &offers,
               std::function<void(const Sorted &)> done);

} // namespace fileinput

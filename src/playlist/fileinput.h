// The ways files come into the settings dialog's list besides a drop, kept apart from the
// widgets: what a paste holds, what the file chooser offers, and which handed-over files may
// join the list.
#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

namespace fileinput {

// The local files of a drop or a paste, in order (text/uri-list); for a paste of plain text,
// the lines that are absolute paths or file URLs. Nothing is looked at on the disk, as with a drop.
QStringList droppedFiles(const QMimeData *data);
QStringList pastedFiles(const QMimeData *data);

// The file chooser's filters: media files first, then every file.
QStringList chooserFilters();
// Where the chooser starts: the folder of the last entry, where the next file most likely is
// too, or else the home folder.
QString chooserFolder(const QStringList &entries);

// Lines handed over from a command line (file URLs, or other URLs as given): the paths of
// local regular files, and, for the rest, what to name them by in a message.
struct Sorted
{
    QStringList files;
    QStringList leftOut;
    // The message that names what was left out (the first few of many).
    QString leftOutText() const;
};
Sorted sortOffered(const QStringList &lines);

} // namespace fileinput

// The program's command line: --help, --version and the files to add to the playlist.
#pragma once

#include <QString>
#include <QStringList>

namespace commandline {

// Reads the arguments (the program's name first) with the application object made but no
// display: --help and --version print and end the process with 0, a wrong option says why and
// ends it with 1. Gives the files named, each as one line of text for the set: a file URL for
// a path (relative ones taken from currentFolder), any other URL as it was given.
QStringList filesOffered(const QStringList &arguments, const QString &currentFolder);

// One command-line argument as such a line.
QString lineFor(const QString &argument, const QString &currentFolder);

} // namespace commandline

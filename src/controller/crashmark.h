// The mark an abnormal end leaves: the index of the item the set was playing when the program
// aborted or crashed, written by a signal handler to a file opened in advance, so that the next
// start passes over that item instead of ending on it again. A kill, a power cut or Exit
// leaves no mark, and the resume stays as it was.
#pragma once

#include <QString>
#include <optional>

namespace crashmark {

// The mark's file beside the settings store.
QString defaultPath();

// The descriptor of the mark's file at path, kept open for the handler: the file that is there
// when it is a regular file with one link, else an empty one made in its place, with a
// warning. -1 when neither can be had.
int openMark(const QString &path);

// Opens the mark's file and installs the handlers of the fatal signals (abort, segmentation
// fault, bus error, arithmetic fault, illegal instruction). False, and no handlers, if the
// file cannot be opened.
bool install(const QString &path = defaultPath());

// The item now playing, which a fatal signal marks. Safe to call at any time.
void setItem(int index);

// The index a mark names, if the last run left one; the mark is cleared.
std::optional<int> take();

// Where the start-up resumes when the last run ended abnormally on the item `marked`: on the
// entry after it, at its start, if the stored index is that item or the one just before it
// (the set had moved on to the marked item and not yet stored its index); otherwise nothing
// changes. count is the number of entries.
std::optional<int> resumeAfter(std::optional<int> marked, int storedIndex, int count);

} // namespace crashmark

// Moving and deleting entries of the settings dialog's list, kept apart from the widgets so
// the rules can be checked on plain lists.
#pragma once

#include <QStringList>

namespace listops {

// The text at an index, or the empty text for an index past either end.
QString textAt(const QStringList &entries, int index);

// Each takes the entries and the selected index (-1 for none) and gives the selected index
// afterwards. An entry only trades places with a neighbour whose text is not empty, so
// nothing moves past either end or past an empty entry; with nothing selected nothing changes.
int moveUp(QStringList &entries, int selected);
int moveDown(QStringList &entries, int selected);
// Removes the selected entry; nothing is selected afterwards.
int remove(QStringList &entries, int selected);

} // namespace listops

// Moving and deleting entries of the settings dialog's list, on the list's own model, kept apart
// from the dialog so the rules can be checked on any list of texts.
#pragma once

#include <QString>

class QAbstractItemModel;

namespace listops {

// The text of a row, or the empty text for a row past either end.
QString textAt(const QAbstractItemModel &list, int row);

// Each takes the list and its selected row (-1 for none) and gives the selected row afterwards.
// An entry only trades places with a neighbour whose text is not empty, so nothing moves past
// either end or past an empty entry; with nothing selected nothing changes.
int moveUp(QAbstractItemModel &list, int selected);
int moveDown(QAbstractItemModel &list, int selected);
// Removes the selected entry; nothing is selected afterwards.
int remove(QAbstractItemModel &list, int selected);

} // namespace listops

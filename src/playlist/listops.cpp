// Moving and deleting entries of the settings dialog's list.
#include "playlist/listops.h"

#include <QAbstractItemModel>

namespace listops {

namespace {

bool names(const QAbstractItemModel &list, int row)
{
    return row >= 0 && row < list.rowCount();
}

// The two texts change places; the rows themselves, and so the selection, stay where they are.
int trade(QAbstractItemModel &list, int selected, int neighbour)
{
    if (!names(list, selected))
        return selected;
    const QString other = textAt(list, neighbour);
    if (other.isEmpty())
        return selected;
    const QString moved = textAt(list, selected);
    list.setData(list.index(neighbour, 0), moved);
    list.setData(list.index(selected, 0), other);
    return neighbour;
}

} // namespace

QString textAt(const QAbstractItemModel &list, int row)
{
    return names(list, row) ? list.data(list.index(row, 0)).toString() : QString();
}

int moveUp(QAbstractItemModel &list, int selected)
{
    return trade(list, selected, selected - 1);
}

int moveDown(QAbstractItemModel &list, int selected)
{
    return trade(list, selected, selected + 1);
}

int remove(QAbstractItemModel &list, int selected)
{
    if (!names(list, selected) || !list.removeRow(selected))
        return selected;
    return -1;
}

} // namespace listops

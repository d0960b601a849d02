// Moving and deleting entries of the settings dialog's list.
#include "playlist/listops.h"

namespace listops {

namespace {

bool names(const QStringList &entries, int index)
{
    return index >= 0 && index < entries.size();
}

int trade(QStringList &entries, int selected, int neighbour)
{
    if (!names(entries, selected))
        return selected;
    if (textAt(entries, neighbour).isEmpty())
        return selected;
    entries.swapItemsAt(selected, neighbour);
    return neighbour;
}

} // namespace

QString textAt(const QStringList &entries, int index)
{
    return names(entries, index) ? entries.at(index) : QString();
}

int moveUp(QStringList &entries, int selected)
{
    return trade(entries, selected, selected - 1);
}

int moveDown(QStringList &entries, int selected)
{
    return trade(entries, selected, selected + 1);
}

int remove(QStringList &entries, int selected)
{
    if (!names(entries, selected))
        return selected;
    entries.removeAt(selected);
    return -1;
}

} // namespace listops

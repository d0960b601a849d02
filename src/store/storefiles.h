// Which files the settings store's connection has open: its database, journal and shared
// memory, by device and inode, so that one deleted or replaced under it is noticed.
#pragma once

#include <QString>
#include <array>
#include <sys/types.h>

namespace storefiles {

struct Id
{
    dev_t device = 0;
    ino_t inode = 0; // 0: the file was not there
};
using Ids = std::array<Id, 3>;

Ids idsOf(const QString &databasePath);
// Every file that was there is still there at its path, and is the same file.
bool stillAt(const QString &databasePath, const Ids &ids);

} // namespace storefiles

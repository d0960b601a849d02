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

// The database, its journal and its shared memory, by the suffix of each to the database's path.
inline constexpr const char *suffixes[] = {"", "-wal", "-shm"};

// What stands at the path when it is a FIFO, a socket or a device ("a FIFO", ...), which SQLite
// cannot use and whose opening for reading can wait for ever for a writer; nullptr for a regular
// file, a folder, a link or nothing at all. Looked at without opening it.
const char *specialKind(const QString &path);

} // namespace storefiles

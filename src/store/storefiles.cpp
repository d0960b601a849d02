// The settings store's files as the connection opened them.
#include "store/storefiles.h"

#include <QFile>
#include <sys/stat.h>

namespace storefiles {

namespace {

// Takes the device and inode of a database and its two side files by path, and later compares them
// with what the same paths lead to. A suffix's index here is its file's index in Ids.
constexpr const char *suffixes[] = {"", "-wal", "-shm"};

Id idOf(const QByteArray &name)
{
    struct stat st
    {};
    return ::stat(name.constData(), &st) == 0 ? Id{st.st_dev, st.st_ino} : Id{};
}

} // namespace

Ids idsOf(const QString &databasePath)
{
    const QByteArray name = QFile::encodeName(databasePath);
    Ids ids;
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = idOf(name + suffixes[i]);
    return ids;
}

bool stillAt(const QString &databasePath, const Ids &ids)
{
    const QByteArray name = QFile::encodeName(databasePath);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // A file absent when the ids were taken may appear later; one deleted since reads as inode
        // 0 and differs.
        if (ids[i].inode == 0)
            continue;
        const Id now = idOf(name + suffixes[i]);
        if (now.inode != ids[i].inode || now.device != ids[i].device)
            return false;
    }
    return true;
}

} // namespace storefiles

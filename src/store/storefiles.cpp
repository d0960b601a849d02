// The settings store's files as the connection opened them.
#include "store/storefiles.h"

#include <QFile>
#include <sys/stat.h>

namespace storefiles {

namespace {

// Follows symbolic links, so the id is that of the file a link leads to. A stat that fails for
// whatever reason gives inode 0, the same as a missing file.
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
        // A file absent when the ids were taken has nothing to compare, so a journal that appears
        // later does not count as a change.
        if (ids[i].inode == 0)
            continue;
        const Id now = idOf(name + suffixes[i]);
        // An inode number is unique only within its device, so both must match. A file now gone
        // has inode 0 and differs from the recorded one.
        if (now.inode != ids[i].inode || now.device != ids[i].device)
            return false;
    }
    return true;
}

const char *specialKind(const QString &path)
{
    struct stat st
    {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return nullptr;
    if (S_ISFIFO(st.st_mode))
        return "a FIFO";
    if (S_ISSOCK(st.st_mode))
        return "a socket";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "a device";
    return nullptr;
}

} // namespace storefiles

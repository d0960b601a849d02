// Feeds the playlist reader any bytes at all. Whatever the file holds, reading ends, keeps to the
// list's bounds, gives entries of one line each, and what it gives survives being written and
// read back unchanged.
#include "playlist/playlistfile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList entries = playlistfile::parse(bytes);
    if (entries.size() > playlistfile::maxEntries)
        std::abort();
    for (const QString &entry : entries) {
        if (entry.contains(u'\r') || entry.contains(u'\n'))
            std::abort();
    }
    if (playlistfile::parse(playlistfile::format(entries)) != entries)
        std::abort();
    return 0;
}

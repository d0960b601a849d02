// Feeds the check of a playlist entry any name and any file content. Whatever it is given, the
// check ends (a FIFO or a device never holds it), opens only regular files that are no concat
// script, names to the engine only the file it opened, and keeps no descriptor of what it refused.
#include "player/playablefile.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of its own with one of each kind of thing an entry may name.
const std::string &sandbox()
{
    // Removed again when the fuzzer ends.
    static const QTemporaryDir temporary;
    static const std::string folder = [] {
        if (!temporary.isValid())
            std::abort();
        const std::string dir = QFile::encodeName(temporary.path()).toStdString();
        const auto write = [&](const char *file, const char *content) {
            const int fd = ::open((dir + file).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || ::write(fd, content, std::strlen(content)) < 0)
                std::abort();
            ::close(fd);
        };
        write("/a", "media");
        write("/c", "ffconcat version 1.0\nfile f\n");
        if (::mkfifo((dir + "/f").c_str(), 0600) != 0 || ::mkdir((dir + "/d").c_str(), 0700) != 0
            || ::symlink("f", (dir + "/lf").c_str()) != 0
            || ::symlink("/dev/zero", (dir + "/lz").c_str()) != 0
            || ::symlink("a", (dir + "/la").c_str()) != 0
            || ::symlink("c", (dir + "/lc").c_str()) != 0)
            std::abort();
        return dir;
    }();
    return folder;
}

// The lowest free descriptor: unchanged across a check that keeps nothing open.
int lowestFreeDescriptor()
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(fd);
    return fd;
}

void check(const QString &entry)
{
    const int freeBefore = lowestFreeDescriptor();
    {
        const PlayableFile file = PlayableFile::open(entry);
        if (file.isOpen()) {
            struct stat status
            {};
            if (!file.path().startsWith(QLatin1Char('/'))
                || ::stat(file.engineName().constData(), &status) != 0 || !S_ISREG(status.st_mode))
                std::abort();
            char head[16] = {};
            const int fd = ::open(file.engineName().constData(), O_RDONLY | O_CLOEXEC);
            const ssize_t got = fd < 0 ? -1 : ::read(fd, head, sizeof head);
            if (fd >= 0)
                ::close(fd);
            if (got == ssize_t(sizeof head)
                && std::memcmp(head, "ffconcat version", sizeof head) == 0)
                std::abort();
        } else if (lowestFreeDescriptor() != freeBefore) {
            std::abort();
        }
    }
    if (lowestFreeDescriptor() != freeBefore)
        std::abort();
}

} // namespace

// The first byte chooses: a name inside the sandbox, or the content of a file there.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const QString dir = QString::fromStdString(sandbox());
    if (data[0] & 1) {
        // Names may climb out of the sandbox; only reading is ever tried.
        check(dir + QLatin1Char('/') + QString::fromUtf8(rest));
        return 0;
    }
    const QString path = dir + QStringLiteral("/content");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(rest) != rest.size())
        std::abort();
    file.close();
    check(path);
    return 0;
}

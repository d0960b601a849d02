// Opening and checking a playlist entry for the engine.
#include "player/playablefile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
// A concat script names other files to play, any of which may be a FIFO that holds the loading
// for ever; it is the one media format that does, so it is refused by its signature.
constexpr char concatSignature[] = "ffconcat version";
} // namespace

PlayableFile PlayableFile::open(const QString &entry)
{
    if (entry.isEmpty() || entry.contains(QChar(0)))
        return {};
    // The absolute path starts with '/', which the engine never takes for a protocol.
    const QFileInfo info(entry);
    // A device is never opened at all where the path already shows what it is; what is opened
    // below is checked again, as it was opened.
    if (!info.isFile())
        return {};
    const QString path = info.absoluteFilePath();
    // Without O_NONBLOCK, opening a FIFO put in place meanwhile would wait for a writer.
    int fd;
    do
        fd = ::open(QFile::encodeName(path).constData(),
                    O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return {};
    PlayableFile file(fd, path);
    struct stat status
    {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    char head[sizeof concatSignature - 1];
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    if (got < 0
        || (got == ssize_t(sizeof head) && std::memcmp(head, concatSignature, sizeof head) == 0))
        return {};
    return file;
}

PlayableFile::~PlayableFile()
{
    close();
}

PlayableFile::PlayableFile(PlayableFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_path(std::move(other.m_path))
{}

PlayableFile &PlayableFile::operator=(PlayableFile &&other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

// The engine opens this name itself and gets a descriptor of its own for the same file, so
// this one can be closed as soon as the engine has the file, without its number being reused
// under a stream the engine still reads.
QByteArray PlayableFile::engineName() const
{
    return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(m_fd);
}

void PlayableFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

// The crash mark. The handler calls only async-signal-safe functions on a descriptor opened
// at start, reads one lock-free atomic, and then lets the signal end the process as it would
// have without a handler (same exit status, core dump as configured).
#include "controller/crashmark.h"

#include "store/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<int> s_item = -1;
static_assert(std::atomic<int>::is_always_lock_free);
int s_fd = -1;

constexpr int fatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// A stack of its own, so that a stack overflow still runs the handler.
alignas(16) char s_altStack[64 * 1024];

void onFatalSignal(int signal)
{
    const int saved = errno;
    const int item = s_item.load(std::memory_order_relaxed);
    if (s_fd >= 0 && item >= 0) {
        char text[16];
        int at = sizeof text;
        text[--at] = '\n';
        int rest = item;
        do {
            text[--at] = char('0' + rest % 10);
            rest /= 10;
        } while (rest > 0 && at > 0);
        const ssize_t length = ssize_t(sizeof text) - at;
        if (::pwrite(s_fd, text + at, length, 0) == length) {
            ::ftruncate(s_fd, length);
            ::fsync(s_fd);
        }
    }
    errno = saved;
    // SA_RESETHAND has put the default action back and SA_NODEFER lets it come at once.
    ::raise(signal);
}

} // namespace

namespace crashmark {

QString defaultPath()
{
    return QFileInfo(SettingsStore::defaultPath()).absolutePath() + QStringLiteral("/crashed-item");
}

int openMark(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // Not blocking: a FIFO must not hold the start-up, and is put aside like anything else
    // that is not a file of the mark's own.
    const int fd = ::open(name.constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd >= 0) {
        struct stat status
        {};
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1)
            return fd;
        ::close(fd);
    } else if (errno != ELOOP && errno != EISDIR && errno != ENXIO) {
        return -1;
    }
    // The handler writes into whatever the descriptor names: into a FIFO the mark is lost
    // without a word, through a second name it lands in another file. A symbolic link, a
    // folder or a socket cannot be written at all. What a mark such a thing holds is not this
    // program's, so it is dropped with it.
    qWarning("kadrix: %s is not a plain file of its own; it is made anew.", qPrintable(path));
    if (::unlink(name.constData()) != 0 && errno != ENOENT
        && !(errno == EISDIR && ::rmdir(name.constData()) == 0))
        return -1;
    return ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                  0600);
}

bool install(const QString &path)
{
    if (s_fd >= 0)
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int fd = openMark(path);
    if (fd < 0) {
        qWarning("kadrix: %s cannot be opened; an item that crashes the program is not passed over "
                 "at the next start.",
                 qPrintable(path));
        return false;
    }
    s_fd = fd;
    stack_t stack{};
    stack.ss_sp = s_altStack;
    stack.ss_size = sizeof s_altStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action
    {};
    action.sa_handler = &onFatalSignal;
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : fatalSignals)
        ::sigaction(signal, &action, nullptr);
    return true;
}

void setItem(int index)
{
    s_item.store(index, std::memory_order_relaxed);
}

std::optional<int> take()
{
    if (s_fd < 0)
        return std::nullopt;
    char text[16] = {};
    const ssize_t got = ::pread(s_fd, text, sizeof text - 1, 0);
    if (got > 0 && ::ftruncate(s_fd, 0) != 0)
        qWarning(
            "kadrix: the mark of the item that ended the last run abnormally cannot be cleared.");
    if (got <= 0)
        return std::nullopt;
    bool ok = false;
    const int index = QByteArray(text, int(got)).trimmed().toInt(&ok);
    if (!ok || index < 0)
        return std::nullopt;
    return index;
}

std::optional<int> resumeAfter(std::optional<int> marked, int storedIndex, int count)
{
    if (!marked || count <= 0 || *marked >= count)
        return std::nullopt;
    const int next = *marked + 1 >= count ? 0 : *marked + 1;
    const int storedNext = storedIndex + 1 >= count || storedIndex + 1 < 0 ? 0 : storedIndex + 1;
    if (*marked != storedIndex && *marked != storedNext)
        return std::nullopt;
    return next;
}

} // namespace crashmark

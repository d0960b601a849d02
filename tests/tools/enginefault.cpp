// Test only, never linked into the program: loaded with LD_PRELOAD, it makes reading chosen files
// fail, found by a word in the name of the file a read is made on.
// The engine's faults come only through read(), which mpv reads media with; the program itself
// checks a file with pread(), so they come in the engine's own threads, as a real one would:
//   engine-abort   the reading thread aborts (as a failed assertion does)
//   engine-segv    the reading thread makes a segmentation fault
//   engine-slow    reads give 512 bytes in two seconds each (a failing disk), so that loading a
//                  clip takes far longer than the player waits, and yet stops soon when asked
// The faults of a share that stops answering come through read() and pread() alike, whoever
// reads, the program's own check included:
//   hang-at-once   every read blocks for ever, from the first byte
//   hang-after-1m  reads block for ever once they reach 1 MiB into the file
//   crawl          reads give at most 1 KiB each, at 10 KiB a second
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {
using ReadFunction = ssize_t (*)(int, void *, size_t);
using PreadFunction = ssize_t (*)(int, void *, size_t, off_t);

constexpr off_t hangOffset = 1024 * 1024;

const char *fault(int fd)
{
    char link[40];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    static thread_local char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return nullptr;
    target[length] = '\0';
    const char *name = std::strrchr(target, '/');
    name = name ? name + 1 : target;
    for (const char *word :
         {"engine-abort", "engine-segv", "engine-slow", "hang-at-once", "hang-after-1m", "crawl"}) {
        if (std::strstr(name, word))
            return word;
    }
    return nullptr;
}

[[noreturn]] void hang()
{
    while (true)
        ::pause();
}

// The share's faults, for a read of count bytes at offset; returns the bytes to read.
size_t shareFault(const char *word, off_t offset, size_t count)
{
    if (std::strcmp(word, "hang-at-once") == 0)
        hang();
    if (std::strcmp(word, "hang-after-1m") == 0) {
        if (offset >= hangOffset)
            hang();
        return std::min<size_t>(count, size_t(hangOffset - offset));
    }
    if (std::strcmp(word, "crawl") == 0) {
        count = std::min<size_t>(count, 1024);
        ::usleep(useconds_t(count * 1000000 / 10240));
    }
    return count;
}
} // namespace

extern "C" ssize_t read(int fd, void *buffer, size_t count)
{
    static const auto real = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
    if (const char *word = fault(fd)) {
        if (std::strcmp(word, "engine-abort") == 0)
            std::abort();
        if (std::strcmp(word, "engine-segv") == 0)
            *static_cast<volatile int *>(nullptr) = 1;
        if (std::strcmp(word, "engine-slow") == 0) {
            ::usleep(2000 * 1000);
            count = count < 512 ? count : 512;
        } else {
            const off_t offset = ::lseek(fd, 0, SEEK_CUR);
            count = shareFault(word, offset < 0 ? 0 : offset, count);
        }
    }
    return real(fd, buffer, count);
}

namespace {
ssize_t faultyPread(PreadFunction real, int fd, void *buffer, size_t count, off_t offset)
{
    if (const char *word = fault(fd)) {
        if (std::strncmp(word, "engine-", 7) != 0)
            count = shareFault(word, offset, count);
    }
    return real(fd, buffer, count, offset);
}
} // namespace

extern "C" ssize_t pread(int fd, void *buffer, size_t count, off_t offset)
{
    static const auto real = reinterpret_cast<PreadFunction>(dlsym(RTLD_NEXT, "pread"));
    return faultyPread(real, fd, buffer, count, offset);
}

extern "C" ssize_t pread64(int fd, void *buffer, size_t count, off_t offset)
{
    static const auto real = reinterpret_cast<PreadFunction>(dlsym(RTLD_NEXT, "pread64"));
    return faultyPread(real, fd, buffer, count, offset);
}

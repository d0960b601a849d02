// Test only, never linked into the program: loaded with LD_PRELOAD, it makes the media engine
// fail on chosen files, found by a word in the name of the file a read() is made on. mpv reads
// media with read(); the program itself checks a file with pread(), so the fault comes in the
// engine's own threads, as a real one would.
//   engine-abort   the reading thread aborts (as a failed assertion does)
//   engine-segv    the reading thread makes a segmentation fault
//   engine-slow    reads give 512 bytes in two seconds each (a failing disk), so that loading a
//                  clip takes far longer than the player waits, and yet stops soon when asked
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {
using ReadFunction = ssize_t (*)(int, void *, size_t);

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
    for (const char *word : {"engine-abort", "engine-segv", "engine-slow"}) {
        if (std::strstr(name, word))
            return word;
    }
    return nullptr;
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
        ::usleep(2000 * 1000);
        count = count < 512 ? count : 512;
    }
    return real(fd, buffer, count);
}

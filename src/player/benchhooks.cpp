// Compiled to nothing unless the build is a benchmark build; see benchhooks.h.
#include "player/benchhooks.h"

#ifdef KADRIX_BENCH_HOOKS

#include <QByteArray>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

MpvOptions extraMpvOptions()
{
    MpvOptions options;
    const QByteArray text = qgetenv("KADRIX_BENCH_MPV_OPTIONS");
    for (const QByteArray &item : text.split(' ')) {
        const qsizetype equals = item.indexOf('=');
        if (equals > 0)
            options.append({item.left(equals), item.mid(equals + 1)});
    }
    return options;
}

namespace {
// Opened once, on the render thread's first frame; closed by the exit.
std::FILE *frameFile()
{
    static std::FILE *file = [] {
        const char *path = std::getenv("KADRIX_BENCH_FRAMES");
        return path && *path ? std::fopen(path, "wb") : nullptr;
    }();
    return file;
}
} // namespace

bool dumpingFrames()
{
    return frameFile() != nullptr;
}

// Rows without their padding, 4 bytes a pixel as rendered (bgr0 on little-endian machines).
void dumpFrame(const char *kind, const QImage &image)
{
    std::FILE *file = frameFile();
    if (!file || std::strcmp(kind, "frame") != 0)
        return;
    const std::size_t row = std::size_t(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y)
        std::fwrite(image.constScanLine(y), 1, row, file);
    std::fflush(file);
}

std::optional<int> decoderThreads()
{
    bool ok = false;
    const int threads = qEnvironmentVariableIntValue("KADRIX_BENCH_DECODER_THREADS", &ok);
    return ok ? std::optional<int>(threads) : std::nullopt;
}

} // namespace bench

#endif

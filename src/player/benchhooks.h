// Hooks that only a benchmark build has (configured with -DKADRIX_BENCH_HOOKS=ON, as bench/run
// builds it): extra mpv options from KADRIX_BENCH_MPV_OPTIONS ("name=value name=value"), to try
// decoder and scaler settings without a rebuild, and every new picture the render thread
// finishes appended, raw, to the file KADRIX_BENCH_FRAMES names, so its fidelity can be
// measured; and KADRIX_BENCH_DECODER_THREADS, a thread count for every file in place of the
// player's choice, so that choice can be measured against others. In any other build these are
// empty inline functions and the variables mean nothing.
#pragma once

#include "player/mpvoptions.h"

#include <optional>

class QImage;

namespace bench {
#ifdef KADRIX_BENCH_HOOKS
MpvOptions extraMpvOptions();
bool dumpingFrames();
// kind is the area's name for the picture; only "frame", a new one, is written.
void dumpFrame(const char *kind, const QImage &image);
std::optional<int> decoderThreads();
#else
inline MpvOptions extraMpvOptions()
{
    return {};
}
inline bool dumpingFrames()
{
    return false;
}
inline void dumpFrame(const char *, const QImage &)
{}
inline std::optional<int> decoderThreads()
{
    return std::nullopt;
}
#endif
} // namespace bench

// The picture of a rotated video is turned upright in the video chain, never by the renderer:
// libmpv's software renderer cannot take a rotation of a quarter turn and aborts the program
// on one (mp_image_crop's assertion, in libmpv up to at least 0.40).
#pragma once

#include <cstdint>

namespace videorotation {

// The video filter that turns a picture meant to be shown rotated clockwise by this many
// degrees upright, or nullptr for none. transpose also swaps the pixel aspect, so a clip with
// non-square pixels keeps its shape.
inline const char *filterFor(std::int64_t clockwiseDegrees)
{
    switch (((clockwiseDegrees % 360) + 360) % 360) {
    case 90:
        return "lavfi=[transpose=clock]";
    case 180:
        return "lavfi=[hflip,vflip]";
    case 270:
        return "lavfi=[transpose=cclock]";
    default:
        return nullptr;
    }
}

} // namespace videorotation

// The picture of a rotated video is turned upright in the video chain, never by the renderer:
// libmpv's software renderer cannot take a rotation of a quarter turn and aborts the program
// on one (mp_image_crop's assertion, in libmpv up to at least 0.40). The player sets
// video-rotate=no, so mpv hands the renderer no rotation, and turns the picture here instead.
#pragma once

#include <cstdint>

struct mpv_handle;

namespace videorotation {

// The video filter that turns a picture meant to be shown rotated clockwise by this many
// degrees upright, or nullptr for none. transpose also swaps the pixel aspect, so a clip with
// non-square pixels keeps its shape.
const char *filterFor(std::int64_t clockwiseDegrees);

// Sets the filter for the rotation the loaded file's video track asks for, for that file only:
// mpv drops it when the next file starts.
void turnUpright(mpv_handle *mpv);

} // namespace videorotation

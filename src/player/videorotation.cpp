// Turning rotated videos upright in mpv's video chain.
#include "player/videorotation.h"

#include "player/mpvproperties.h"

#include <QtGlobal>

#include <mpv/client.h>

namespace videorotation {

// The rotation read from the loaded file picks a transpose or flip filter, which is then set as a
// file-local option; zero and angles other than quarter turns set nothing.
const char *filterFor(std::int64_t clockwiseDegrees)
{
    // The remainder keeps the sign in C++, so 360 is added before taking it again: -90 stays -90,
    // then becomes 270, while 450 becomes 90.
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

void turnUpright(mpv_handle *mpv)
{
    std::int64_t rotation = 0;
    if (mpv_get_property(mpv, MpvProperty::VideoRotation, MPV_FORMAT_INT64, &rotation) < 0)
        return;
    const char *filter = filterFor(rotation);
    if (filter && mpv_set_property_string(mpv, MpvProperty::FileVideoFilters, filter) < 0)
        qWarning("The picture of a video rotated by %d degrees could not be turned upright.",
                 int(rotation));
}

} // namespace videorotation

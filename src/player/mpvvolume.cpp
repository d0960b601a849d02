// Decibels on mpv's cubic volume scale.
#include "player/mpvvolume.h"

#include <cmath>

namespace mpvvolume {

std::optional<double> fromHundredthsOfDecibel(int hundredthsOfDecibel)
{
    if (hundredthsOfDecibel > loudest || hundredthsOfDecibel < quietest)
        return std::nullopt;
    // mpv's volume scale is cubic: the gain is (volume / 100)^3.
    return 100.0 * std::pow(10.0, hundredthsOfDecibel / 100.0 / 60.0);
}

} // namespace mpvvolume

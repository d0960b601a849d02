// The player's volume, in hundredths of a decibel below full level, on mpv's volume scale.
#pragma once

#include <optional>

namespace mpvvolume {

// Levels the player takes: full level down to 100 dB below it.
inline constexpr int loudest = 0;
inline constexpr int quietest = -10000;

// mpv's volume property for the level, so that the sound really drops by those decibels;
// nothing for a level outside the range above.
std::optional<double> fromHundredthsOfDecibel(int hundredthsOfDecibel);

} // namespace mpvvolume

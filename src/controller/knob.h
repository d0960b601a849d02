// The volume knob's three positions and the level each sets, in the player's hundredths of a
// decibel below full level. The first position (hot spot igSVol1, picture igVol1,
// knob_high.png) is the loudest.
#pragma once

namespace knob {
inline constexpr int highVolume = 0;      // igSVol1, knob_high.png
inline constexpr int middleVolume = -400; // igSVol2, knob_middle.png
inline constexpr int lowVolume = -800;    // igSVol3, knob_low.png
} // namespace knob

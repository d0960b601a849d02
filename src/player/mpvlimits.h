// The player's bounds and tolerances, shared by its files.
#pragma once

namespace mpvlimits {

// A file that has not loaded in this time is passed over like one mpv cannot decode.
inline constexpr int loadBoundMs = 5000;
// How long setting a file waits for its check before going on without it: longer than opening
// and reading a little of a file on a local disk takes, short enough for the GUI not to stall.
inline constexpr int checkWaitMs = 25;
// A playing item whose position stands still this long (a file whose reads stopped answering,
// damaged media mpv keeps trying to decode) is passed over like one mpv cannot decode.
inline constexpr int stallBoundMs = 4000;
inline constexpr int progressCheckMs = 500;
// No codec keeps a second of sound or pictures in less than a byte (the leanest speech codecs
// take some fifty), so a length beyond a second a byte of the file comes from time stamps that
// are wrong, never from what the file holds.
inline constexpr double leastBytesPerSecond = 1.0;
// How far beyond an item's length a position given to it may lie and still be its end: the
// position watch compares tenths.
inline constexpr double endTolerance = 0.05;
// How long the end of the program waits for the engine to shut down.
inline constexpr int teardownBoundMs = 400;

} // namespace mpvlimits

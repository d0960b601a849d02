// The names of the mpv options, properties and commands the player uses, in one place so
// that a misspelt name is a compile error rather than a silently failing call.
#pragma once

#include <utility>

namespace MpvProperty {
inline constexpr char TimePos[] = "time-pos";
inline constexpr char Duration[] = "duration";
// Bytes, of the stream mpv reads.
inline constexpr char FileSize[] = "file-size";
inline constexpr char EofReached[] = "eof-reached";
inline constexpr char Pause[] = "pause";
inline constexpr char Volume[] = "volume";
inline constexpr char CurrentVideoTrack[] = "current-tracks/video/id";
inline constexpr char Seekable[] = "seekable";
inline constexpr char FirstEntryId[] = "playlist/0/id";
inline constexpr char FrameDropCount[] = "frame-drop-count";
inline constexpr char DecoderFrameDropCount[] = "decoder-frame-drop-count";
// The clockwise rotation the file's headers ask for, whatever video-rotate says.
inline constexpr char VideoRotation[] = "current-tracks/video/demux-rotation";
// Reset by mpv when the next file starts.
inline constexpr char FileVideoFilters[] = "file-local-options/vf";
inline constexpr char FileDecoderThreads[] = "file-local-options/vd-lavc-threads";
inline constexpr char TrackList[] = "track-list";
} // namespace MpvProperty

namespace MpvHook {
// A file is open and its tracks known; its decoders start once the hook is continued.
inline constexpr char Preloaded[] = "on_preloaded";
} // namespace MpvHook

namespace MpvCommand {
inline constexpr char LoadFile[] = "loadfile";
inline constexpr char Replace[] = "replace";
inline constexpr char Stop[] = "stop";
} // namespace MpvCommand

namespace MpvResult {
inline constexpr char PlaylistEntryId[] = "playlist_entry_id";
}

// Set before the core starts.
namespace MpvOption {
// Each of these keeps mpv from reading or running anything but the file it is given:
// no config files, scripts, ytdl, watch-later state, neighbouring subtitle, audio or
// cover files, references to other files, key bindings or terminal.
inline constexpr std::pair<const char *, const char *> hardening[] = {
    {"config", "no"},
    {"terminal", "no"},
    {"ytdl", "no"},
    {"load-scripts", "no"},
    {"load-stats-overlay", "no"},
    {"load-osd-console", "no"},
    {"load-auto-profiles", "no"},
    {"access-references", "no"},
    {"autoload-files", "no"},
    {"resume-playback", "no"},
    {"input-default-bindings", "no"},
    {"input-vo-keyboard", "no"},
    {"osc", "no"},
    {"sub-auto", "no"},
    {"audio-file-auto", "no"},
    {"cover-art-auto", "no"},
    // Formats that name further sources (SDP, HLS) may reach only local files, never the
    // network.
    {"demuxer-lavf-o", "protocol_whitelist=file"},
};

inline constexpr std::pair<const char *, const char *> playback[] = {
    {"vo", "libmpv"},
    {"idle", "yes"},
    // Stay on the last frame at the end, so the end can be read; and do not pause there,
    // so that pause only ever says what stop and play asked for.
    {"keep-open", "yes"},
    {"keep-open-pause", "no"},
    // Frames are handed over at their display time, so rendering never waits on the GUI
    // thread for it.
    {"video-timing-offset", "0"},
    // The picture is a quarter of a 720p video's width. zimg widens its filter to the
    // scale, so bilinear (a triangle filter) still averages every source pixel and shows no
    // aliasing, at a third of the work of its default lanczos.
    {"zimg-scaler", "bilinear"},
    // What the small picture cannot show need not be computed; bench/README.md has the
    // measurements (fidelity at 309 x 229 and CPU against mpv) behind each of these.
    // The random dither of the scaler's last step is noise below what 8 bits show here.
    {"zimg-dither", "no"},
    // One thread scales a picture this small faster than a pool handing slices around.
    {"zimg-threads", "1"},
    // Deblocking skipped only on frames no other frame predicts from, so nothing drifts.
    {"vd-lavc-skiploopfilter", "nonref"},
    {"vd-lavc-fast", "yes"},
    // The decoder's thread count is chosen per file as it opens (decoderthreads.h); should
    // that ever fail, the engine's own count plays any file in time.
    // The renderer is never handed a rotation; the player turns the picture in the video chain.
    {"video-rotate", "no"},
    {"audio-client-name", "kadrix"},
    // Without a usable sound device, play on silently at the normal pace rather than
    // failing every file that has sound.
    {"audio-fallback-to-null", "yes"},
};
} // namespace MpvOption

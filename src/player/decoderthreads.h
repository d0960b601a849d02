// How many threads the video decoder gets for one file, from what the demuxer says of its video:
// one for ordinary files, where every further frame thread only adds hand-offs and memory, and
// for heavier ones enough that each thread needs at most a quarter of a core, up to the
// engine's own count (one per core and one more) for files such as 4K60 HEVC.
#pragma once

#include <QByteArray>
#include <QList>

struct mpv_handle;
struct mpv_node;

namespace decoderthreads {

// The engine's own choice, one thread per core and one more.
inline constexpr int engineDefault = 0;

struct Video
{
    QByteArray codec; // mpv's codec name: "h264", "hevc", "vp9", ...
    int width = 0;    // coded size; 0 where the demuxer does not know it
    int height = 0;
    double fps = 0.0; // the container's frame rate; 0 where it names none
};

// The share of one core that decoding the video on one thread takes, by the slowest
// streams of its codec measured on the development machine (bench/README.md).
double oneThreadLoad(const Video &video);

// The count for one video on a machine of that many CPUs: 1, more, or engineDefault where that
// many would reach the engine's own count. An unknown size takes the engine's count.
int choose(const Video &video, int cpus);

// The same over every video track of mpv's track-list (covers and other still pictures
// aside), for whichever of them mpv picks; 1 for a file without video.
int choose(const QList<Video> &videos, int cpus);

// The moving video tracks of mpv's track-list property, read as MPV_FORMAT_NODE.
QList<Video> videoTracks(const mpv_node &trackList);

// Sets the count for the file mpv has opened and not yet started decoding (its on_preloaded
// hook); it holds for that file alone. Returns the count set, or -1 if mpv took none.
int applyToOpenedFile(mpv_handle *mpv);

} // namespace decoderthreads

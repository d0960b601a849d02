// The decoder's thread count per file; the figures behind it are in bench/README.md.
#include "player/decoderthreads.h"

#include "player/benchhooks.h"
#include "player/mpvproperties.h"
#include "player/playerlog.h"

#include <mpv/client.h>

#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace decoderthreads {

namespace {

// Megapixels a second that one core decodes, with the player's decoding shortcuts, of the
// slowest streams measured of each codec (grainy camera footage at camera bit rates). HEVC's
// figure is its 10-bit one: the track list does not say the bit depth before the decoder opens.
struct Speed
{
    const char *codec;
    double megapixelsPerSecond;
};
constexpr Speed speeds[] = {
    {"h264", 300.0},       {"hevc", 140.0},  {"vp9", 250.0},        {"vp8", 250.0},
    {"mpeg2video", 800.0}, {"mpeg4", 800.0}, {"mpeg1video", 800.0},
};
// Codecs not measured (AV1 among them) are taken as slower than any that was.
constexpr double unknownSpeed = 100.0;
// A frame rate the container does not name is taken as a high one.
constexpr double unknownFps = 60.0;
// One thread at 0.44 of a core (1080p30 HEVC 10-bit) dropped a frame now and then on the
// loaded development machine, two at 0.22 each dropped none: a frame thread must absorb the
// key frames' peaks and the machine's other work.
constexpr double loadPerThread = 0.25;
// libavcodec's own count: one thread per CPU and one more, at most 16.
constexpr int engineMaximum = 16;

double speedOf(const QByteArray &codec)
{
    for (const Speed &speed : speeds) {
        if (codec == speed.codec)
            return speed.megapixelsPerSecond;
    }
    return unknownSpeed;
}

const mpv_node *find(const mpv_node &map, const char *key)
{
    if (map.format != MPV_FORMAT_NODE_MAP)
        return nullptr;
    for (int i = 0; i < map.u.list->num; ++i) {
        if (std::strcmp(map.u.list->keys[i], key) == 0)
            return &map.u.list->values[i];
    }
    return nullptr;
}

double number(const mpv_node &map, const char *key)
{
    const mpv_node *value = find(map, key);
    if (!value)
        return 0.0;
    if (value->format == MPV_FORMAT_INT64)
        return double(value->u.int64);
    if (value->format == MPV_FORMAT_DOUBLE)
        return value->u.double_;
    return 0.0;
}

QByteArray text(const mpv_node &map, const char *key)
{
    const mpv_node *value = find(map, key);
    return value && value->format == MPV_FORMAT_STRING ? QByteArray(value->u.string) : QByteArray();
}

bool flag(const mpv_node &map, const char *key)
{
    const mpv_node *value = find(map, key);
    return value && value->format == MPV_FORMAT_FLAG && value->u.flag;
}

} // namespace

double oneThreadLoad(const Video &video)
{
    const double fps = std::isfinite(video.fps) && video.fps > 0.0 ? video.fps : unknownFps;
    const double megapixels = double(video.width) * double(video.height) / 1e6;
    return megapixels * fps / speedOf(video.codec);
}

int choose(const Video &video, int cpus)
{
    const int engineCount = cpus > 1 ? std::min(cpus + 1, engineMaximum) : 1;
    if (video.width <= 0 || video.height <= 0)
        return engineDefault;
    const double needed = std::ceil(oneThreadLoad(video) / loadPerThread);
    if (needed <= 1.0)
        return 1;
    return needed < engineCount ? int(needed) : engineDefault;
}

int choose(const QList<Video> &videos, int cpus)
{
    int most = 1;
    for (const Video &video : videos) {
        const int threads = choose(video, cpus);
        if (threads == engineDefault)
            return engineDefault;
        most = std::max(most, threads);
    }
    return most;
}

QList<Video> videoTracks(const mpv_node &trackList)
{
    QList<Video> videos;
    if (trackList.format != MPV_FORMAT_NODE_ARRAY)
        return videos;
    for (int i = 0; i < trackList.u.list->num; ++i) {
        const mpv_node &track = trackList.u.list->values[i];
        // A cover picture is decoded once, whatever its size.
        if (text(track, "type") != "video" || flag(track, "albumart") || flag(track, "image"))
            continue;
        videos.append({text(track, "codec"), int(number(track, "demux-w")),
                       int(number(track, "demux-h")), number(track, "demux-fps")});
    }
    return videos;
}

int applyToOpenedFile(mpv_handle *mpv)
{
    mpv_node trackList{};
    if (mpv_get_property(mpv, MpvProperty::TrackList, MPV_FORMAT_NODE, &trackList) < 0)
        return -1;
    const QList<Video> videos = videoTracks(trackList);
    mpv_free_node_contents(&trackList);
    const int threads =
        bench::decoderThreads().value_or(choose(videos, QThread::idealThreadCount()));
    const QByteArray value = QByteArray::number(threads);
    if (mpv_set_property_string(mpv, MpvProperty::FileDecoderThreads, value.constData()) < 0)
        return -1;
    if (lcPlayer().isDebugEnabled()) {
        for (const Video &video : videos)
            qCDebug(lcPlayer).nospace() << "video " << video.codec << " " << video.width << "x"
                                        << video.height << " at " << video.fps << " fps, one "
                                        << "thread's load " << oneThreadLoad(video);
    }
    qCDebug(lcPlayer) << "decoder threads" << threads;
    return threads;
}

} // namespace decoderthreads

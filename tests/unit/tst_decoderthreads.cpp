// The decoder's thread count per file: one thread for what one core decodes with room to spare,
// enough for heavier files that no thread needs more than a quarter of a core, the engine's count
// where that many would reach it and for what the demuxer could not size; and the video tracks
// read from mpv's track list.
#include "player/decoderthreads.h"

#include <mpv/client.h>

#include <QtTest>

#include <vector>

using decoderthreads::engineDefault;
using decoderthreads::Video;

namespace {

// A track of mpv's track list as a node map; the strings must outlive it.
struct TrackNode
{
    // Key i belongs to value i. The add method is the one place that grows both vectors, which
    // keeps them the same length.
    std::vector<char *> keys;
    std::vector<mpv_node> values;
    // A member and not a local of node(), because the map node returned there points at it.
    mpv_node_list list{};

    void add(const char *key, mpv_node value)
    {
        // mpv's list wants char pointers that are not const, hence the cast. Only the pointer is
        // stored, which is why the text has to live on.
        keys.push_back(const_cast<char *>(key));
        values.push_back(value);
    }
    void addText(const char *key, const char *text)
    {
        mpv_node node{};
        node.format = MPV_FORMAT_STRING;
        node.u.string = const_cast<char *>(text);
        add(key, node);
    }
    void addInt(const char *key, std::int64_t number)
    {
        mpv_node node{};
        node.format = MPV_FORMAT_INT64;
        node.u.int64 = number;
        add(key, node);
    }
    void addDouble(const char *key, double number)
    {
        mpv_node node{};
        node.format = MPV_FORMAT_DOUBLE;
        node.u.double_ = number;
        add(key, node);
    }
    void addFlag(const char *key, bool on)
    {
        mpv_node node{};
        node.format = MPV_FORMAT_FLAG;
        node.u.flag = on;
        add(key, node);
    }
    // Points list at the vectors' present storage and returns a map that points at list. Call it
    // after the last add, since a growing vector may move its storage, and keep this object in
    // place for as long as the node is used.
    mpv_node node()
    {
        list.num = int(keys.size());
        list.keys = keys.data();
        list.values = values.data();
        mpv_node map{};
        map.format = MPV_FORMAT_NODE_MAP;
        map.u.list = &list;
        return map;
    }
};

} // namespace

// Calls decoderthreads::choose with single videos and with lists of them, then checks videoTracks
// on an mpv node tree built by hand, so neither a player nor a media file is needed.
class TestDecoderThreads : public QObject
{
    Q_OBJECT
private slots:
    void choice_data()
    {
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("fps");
        QTest::addColumn<int>("cpus");
        QTest::addColumn<int>("threads");
        const QByteArray h264("h264"), hevc("hevc");
        QTest::newRow("720p25 H.264") << h264 << 1280 << 720 << 25.0 << 15 << 1;
        QTest::newRow("1080p30 H.264") << h264 << 1920 << 1080 << 30.0 << 15 << 1;
        // Swapping the sides leaves the pixel count as it was, so the answer matches the landscape
        // row.
        QTest::newRow("portrait 1080x1920 30") << h264 << 1080 << 1920 << 30.0 << 15 << 1;
        QTest::newRow("1080p60 H.264") << h264 << 1920 << 1080 << 60.0 << 15 << 2;
        QTest::newRow("1080p30 HEVC") << hevc << 1920 << 1080 << 30.0 << 15 << 2;
        QTest::newRow("1080p50 HEVC") << hevc << 1920 << 1080 << 50.0 << 15 << 3;
        QTest::newRow("1080p60 HEVC") << hevc << 1920 << 1080 << 60.0 << 15 << 4;
        // 1920 x 1080 x 120 is about 249 million pixels a second, the same as 4K30. H.264 gets 4
        // threads for it where the HEVC row at 4K30 gets 8, so the codec weighs as much as the
        // size.
        QTest::newRow("1080p120 H.264") << h264 << 1920 << 1080 << 120.0 << 15 << 4;
        QTest::newRow("4K24 H.264") << h264 << 3840 << 2160 << 24.0 << 15 << 3;
        QTest::newRow("4K30 HEVC") << hevc << 3840 << 2160 << 30.0 << 15 << 8;
        QTest::newRow("4K60 HEVC") << hevc << 3840 << 2160 << 60.0 << 15 << 15;
        // One CPU more than the row above and still 15 threads: the file's need sets the count
        // here, not the machine.
        QTest::newRow("4K60 HEVC, 16 CPUs") << hevc << 3840 << 2160 << 60.0 << 16 << 15;
        // Four times the pixels of the 4K30 HEVC row, which already takes 8, so the need goes past
        // the engine's own count on 15 CPUs.
        QTest::newRow("8K30 HEVC") << hevc << 7680 << 4320 << 30.0 << 15 << engineDefault;
        // Two CPUs: the engine starts three threads, and a file that needs as many gets them.
        QTest::newRow("1080p30 H.264, 2 CPUs") << h264 << 1920 << 1080 << 30.0 << 2 << 1;
        // Two threads are still below the engine's three, so the count is given outright.
        QTest::newRow("1080p30 HEVC, 2 CPUs") << hevc << 1920 << 1080 << 30.0 << 2 << 2;
        // This file takes 4 threads on 15 CPUs; here that is past three, so the choice falls back
        // to the engine's.
        QTest::newRow("1080p60 HEVC, 2 CPUs") << hevc << 1920 << 1080 << 60.0 << 2 << engineDefault;
        QTest::newRow("4K60 HEVC, 2 CPUs") << hevc << 3840 << 2160 << 60.0 << 2 << engineDefault;
        // The same file gets its 2 threads on two CPUs, but with one CPU that need already reaches
        // the engine's count.
        QTest::newRow("1080p30 HEVC, 1 CPU") << hevc << 1920 << 1080 << 30.0 << 1 << engineDefault;
        QTest::newRow("720p25 H.264, 1 CPU") << h264 << 1280 << 720 << 25.0 << 1 << 1;
        QTest::newRow("1080p30 VP9") << QByteArray("vp9") << 1920 << 1080 << 30.0 << 15 << 1;
        QTest::newRow("1080i MPEG-2 at 50 fields")
            << QByteArray("mpeg2video") << 1920 << 1080 << 50.0 << 15 << 1;
        QTest::newRow("4K30 MPEG-4 Part 2")
            << QByteArray("mpeg4") << 3840 << 2160 << 30.0 << 15 << 2;
        // Not measured: taken as slower than any that was.
        QTest::newRow("720p30 AV1") << QByteArray("av1") << 1280 << 720 << 30.0 << 15 << 2;
        // One thread more than HEVC gets at the same size and rate.
        QTest::newRow("1080p30 AV1") << QByteArray("av1") << 1920 << 1080 << 30.0 << 15 << 3;
        // No rate in the container: taken as a high one.
        QTest::newRow("1080 H.264, no rate") << h264 << 1920 << 1080 << 0.0 << 15 << 2;
        // The same 4 threads as the 1080p60 HEVC row.
        QTest::newRow("1080 HEVC, no rate") << hevc << 1920 << 1080 << 0.0 << 15 << 4;
        // NaN makes every ordered comparison false, so a plain test for a rate at or below zero
        // would let it through. This row holds it to the answer for a missing rate.
        QTest::newRow("1080 HEVC, rate not a number") << hevc << 1920 << 1080 << qQNaN() << 15 << 4;
        QTest::newRow("size unknown") << h264 << 0 << 0 << 25.0 << 15 << engineDefault;
        // One missing side is enough to make the size unknown. Multiplied out, it would give zero
        // pixels and look like the lightest file of all.
        QTest::newRow("height unknown") << h264 << 320 << 0 << 25.0 << 15 << engineDefault;
    }
    void choice()
    {
        QFETCH(QByteArray, codec);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, fps);
        QFETCH(int, cpus);
        QFETCH(int, threads);
        QCOMPARE(decoderthreads::choose(Video{codec, width, height, fps}, cpus), threads);
    }

    // mpv plays one of the tracks; the heaviest decides.
    void heaviestTrackDecides()
    {
        const Video small{"h264", 640, 360, 25.0};
        const Video middle{"hevc", 1920, 1080, 30.0};
        const Video heavy{"hevc", 7680, 4320, 60.0};
        // No video track at all means one thread, unlike a track of unknown size, which gets the
        // engine's count.
        QCOMPARE(decoderthreads::choose(QList<Video>{}, 15), 1);
        QCOMPARE(decoderthreads::choose(QList<Video>{small, small}, 15), 1);
        QCOMPARE(decoderthreads::choose(QList<Video>{small, middle}, 15), 2);
        // The heavy track stands in the middle, so taking just the first or the last one would
        // fail.
        QCOMPARE(decoderthreads::choose(QList<Video>{middle, heavy, small}, 15), engineDefault);
    }

    void tracksFromTrackList()
    {
        TrackNode audio;
        audio.addText("type", "audio");
        audio.addText("codec", "aac");
        TrackNode video;
        video.addText("type", "video");
        video.addText("codec", "hevc");
        video.addInt("demux-w", 3840);
        video.addInt("demux-h", 2160);
        video.addDouble("demux-fps", 59.94);
        video.addFlag("albumart", false);
        TrackNode cover;
        cover.addText("type", "video");
        cover.addText("codec", "mjpeg");
        cover.addInt("demux-w", 3000);
        cover.addInt("demux-h", 3000);
        cover.addFlag("albumart", true);
        TrackNode bare; // a demuxer that knows neither size nor rate
        bare.addText("type", "video");
        bare.addText("codec", "h264");

        // The nodes point into the four TrackNode objects, which therefore stay in scope until the
        // checks are done.
        std::vector<mpv_node> tracks{audio.node(), video.node(), cover.node(), bare.node()};
        // An array node has no keys, so that pointer is null.
        mpv_node_list list{int(tracks.size()), tracks.data(), nullptr};
        mpv_node trackList{};
        trackList.format = MPV_FORMAT_NODE_ARRAY;
        trackList.u.list = &list;

        const QList<Video> videos = decoderthreads::videoTracks(trackList);
        // The audio track and the cover picture are dropped, and the two left keep their order.
        // The cover is of type video too; its albumart flag is what sets it apart.
        QCOMPARE(videos.size(), 2);
        QCOMPARE(videos[0].codec, QByteArray("hevc"));
        QCOMPARE(videos[0].width, 3840);
        QCOMPARE(videos[0].height, 2160);
        QCOMPARE(videos[0].fps, 59.94);
        QCOMPARE(videos[1].codec, QByteArray("h264"));
        // Absent numbers come back as zero, the value that choose takes as an unknown size.
        QCOMPARE(videos[1].width, 0);
        QCOMPARE(videos[1].fps, 0.0);

        // The format has to be looked at before the union: read as a list, this string pointer
        // would lead into unrelated memory.
        mpv_node notAList{};
        notAList.format = MPV_FORMAT_STRING;
        notAList.u.string = const_cast<char *>("video");
        QVERIFY(decoderthreads::videoTracks(notAList).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDecoderThreads)
#include "tst_decoderthreads.moc"

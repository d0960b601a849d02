// Broken and hostile media in the real loop (the screen's position watch over the libmpv
// player): files that are empty, cut short, damaged or in a codec nobody decodes, each ended or
// passed over at most about two seconds after the end of what it really holds; files whose time
// stamps are absurd (a picture that stands still, a length no file of its size holds), passed
// over in a bound and stored only at places a resume reaches; and videos rotated in their
// headers, each shown upright. After each one the next file plays.
#include "setfixture.h"
#include "testmedia.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr double lateness = 2.0; // seconds past the real end
constexpr double fullSeconds = 3.0;

bool ffmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                              QStringLiteral("error"), QStringLiteral("-y")}
                      + arguments);
    return process.waitForFinished(120000) && process.exitCode() == 0;
}

// Where a picture lies in an image: the box of its lit pixels, in the image's own pixels, and
// the centre of its white marker as fractions of that box.
struct Picture
{
    QRect box;
    QPointF marker{-1, -1};
    QColor colour; // the mean of the lit pixels that are not the marker
};

Picture pictureIn(const QImage &image)
{
    Picture picture;
    double markerX = 0, markerY = 0, markerCount = 0;
    double red = 0, green = 0, blue = 0, count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() + c.green() + c.blue() < 120)
                continue;
            picture.box |= QRect(x, y, 1, 1);
            if (std::min({c.red(), c.green(), c.blue()}) > 200) {
                markerX += x;
                markerY += y;
                ++markerCount;
            } else {
                red += c.red();
                green += c.green();
                blue += c.blue();
                ++count;
            }
        }
    }
    if (markerCount > 0 && !picture.box.isEmpty())
        picture.marker =
            QPointF((markerX / markerCount - picture.box.left() + 0.5) / picture.box.width(),
                    (markerY / markerCount - picture.box.top() + 0.5) / picture.box.height());
    if (count > 0)
        picture.colour = QColor(int(red / count), int(green / count), int(blue / count));
    return picture;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString save(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// The end of what a file really holds, from its first packet to the end of its last one that
// ffprobe can read.
double realEnd(const QString &path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-show_entries"),
                 QStringLiteral("packet=pts_time,duration_time"), QStringLiteral("-of"),
                 QStringLiteral("csv=p=0"), path});
    if (!probe.waitForFinished(60000))
        return fullSeconds;
    double start = INFINITY;
    double end = 0.0;
    for (const QByteArray &line : probe.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(',');
        bool ok = false;
        const double pts = fields.value(0).toDouble(&ok);
        if (ok && std::isfinite(pts)) {
            start = std::min(start, pts);
            end = std::max(end, pts + fields.value(1).toDouble());
        }
    }
    return std::isfinite(start) ? end - start : 0.0;
}

// The offset in an MP4 of the first box of the given type in the given track (0, 1, ...; -1 for
// a box of the movie itself), -1 where there is none. Only the boxes on the way are entered.
qsizetype boxIn(const QByteArray &mp4, const QByteArray &type, int track)
{
    int trak = -1;
    qsizetype found = -1;
    std::function<void(qsizetype, qsizetype)> walk = [&](qsizetype at, qsizetype end) {
        while (found < 0 && at + 8 <= end) {
            const quint32 size = qFromBigEndian<quint32>(mp4.constData() + at);
            const QByteArray name = mp4.mid(at + 4, 4);
            if (size < 8 || at + size > end)
                return;
            if (name == "trak")
                ++trak;
            if (name == type && trak == track)
                found = at;
            else if (name == "moov" || name == "trak" || name == "mdia" || name == "minf"
                     || name == "stbl" || name == "edts")
                walk(at + 8, at + size);
            at += size;
        }
    };
    walk(0, mp4.size());
    return found;
}

// The MP4 with the 32-bit field at `offset` into a box of it set to `value`.
QByteArray withField(QByteArray mp4, const QByteArray &type, int track, int offset, quint32 value)
{
    const qsizetype box = boxIn(mp4, type, track);
    if (box < 0)
        return {};
    qToBigEndian(value, mp4.data() + box + offset);
    return mp4;
}

} // namespace

class TestBrokenMedia : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_good;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A clip of fullSeconds in the given container, video only, the moving test picture.
    QString source(const QString &extension, const QStringList &codec)
    {
        const QString out = path(QStringLiteral("source.") + extension);
        if (QFileInfo::exists(out))
            return out;
        const QStringList input{
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=160x120:rate=25:duration=%1").arg(fullSeconds)};
        return ffmpeg(input + codec + QStringList{out}) ? out : QString();
    }
    // A key frame every second, as recordings have.
    QString h264(const QString &extension)
    {
        return source(extension,
                      {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                       QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"),
                       QStringLiteral("yuv420p"), QStringLiteral("-g"), QStringLiteral("25")});
    }

    // A clip in one colour with a white marker in its top left corner, stored with square or
    // wide pixels, and rotated in its headers by the given degrees (as ffmpeg's display matrix
    // takes them).
    QString rotated(int degrees, const QString &colour, const QString &sampleAspect)
    {
        const QString plain = path(QStringLiteral("unrotated-%1.mp4").arg(colour));
        const QString out = path(QStringLiteral("rotated-%1-%2.mp4").arg(degrees).arg(colour));
        if (!ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("color=c=%1:size=160x120:rate=25:duration=1.5,"
                                    "drawbox=x=0:y=0:w=40:h=30:color=white:t=fill,setsar=%2")
                         .arg(colour, sampleAspect),
                     QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                     QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"),
                     QStringLiteral("yuv420p"), plain}))
            return {};
        // ffmpeg 6 and later take the rotation as an option of the input; ffmpeg 5 only as the
        // stream's rotate tag.
        if (ffmpeg({QStringLiteral("-display_rotation"), QString::number(degrees),
                    QStringLiteral("-i"), plain, QStringLiteral("-c"), QStringLiteral("copy"), out})
            || ffmpeg({QStringLiteral("-i"), plain, QStringLiteral("-c"), QStringLiteral("copy"),
                       QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=%1").arg(degrees),
                       out}))
            return out;
        return {};
    }

    // The clip's first picture as ffmpeg shows it, turned as its headers say, in square pixels.
    QImage upright(const QString &clip)
    {
        const QString out = clip + QStringLiteral(".png");
        if (!ffmpeg({QStringLiteral("-i"), clip, QStringLiteral("-vf"),
                     QStringLiteral("scale=trunc(iw*sar):ih,setsar=1"), QStringLiteral("-frames:v"),
                     QStringLiteral("1"), out}))
            return {};
        return QImage(out);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QLocale::setDefault(QLocale::c());
        setfixture::prepare(m_dir);
        fShow::setPlayerFactory({}); // the real player
        m_good = TestMedia::clip(m_dir.path(), 1.0, QStringLiteral("blue"), false);
        QVERIFY(!m_good.isEmpty());
    }
    void cleanup() { setfixture::dropWindows(); }

    void endsSoonAfterItsRealEnd_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<double>("end");
        // What a file cut short still holds is played, not passed over before its end.
        QTest::addColumn<bool>("playsToItsEnd");

        QTest::newRow("empty") << save(path(QStringLiteral("empty.mp4")), {}) << 0.0 << false;
        QTest::newRow("5 bytes") << save(path(QStringLiteral("five.mp4")), QByteArray("\0\0\0\x18"
                                                                                      "f",
                                                                                      5))
                                 << 0.0 << false;
        QTest::newRow("noise") << TestMedia::broken(m_dir.path()) << 0.0 << false;

        const QByteArray mp4 = bytesOf(TestMedia::clip(m_dir.path(), fullSeconds, QString(), true));
        const QByteArray mkv = bytesOf(h264(QStringLiteral("mkv")));
        const QByteArray ts = bytesOf(h264(QStringLiteral("ts")));
        QVERIFY(!mp4.isEmpty() && !mkv.isEmpty() && !ts.isEmpty());
        // All that comes before the first picture: the index of an MP4 made for streaming
        // (it names the full length), a Matroska file's header and track list.
        QTest::newRow("mp4 header only")
            << save(path(QStringLiteral("header.mp4")), mp4.first(mp4.indexOf("mdat") + 4)) << 0.0
            << false;
        QTest::newRow("mkv header only")
            << save(path(QStringLiteral("header.mkv")), mkv.first(mkv.indexOf("\x1f\x43\xb6\x75")))
            << 0.0 << false;
        for (const auto &[name, bytes] :
             {std::pair{"mp4", mp4}, std::pair{"mkv", mkv}, std::pair{"ts", ts}}) {
            const QString cut = save(path(QStringLiteral("truncated.%1").arg(QLatin1String(name))),
                                     bytes.first(bytes.size() / 2));
            QTest::addRow("truncated %s", name) << cut << realEnd(cut) << true;
        }
        // A streaming MP4 cut short keeps its index; one with the index at its end has none left.
        const QString plain = source(QStringLiteral("plain.mp4"),
                                     {QStringLiteral("-c:v"), QStringLiteral("libx264")});
        const QByteArray plainBytes = bytesOf(plain);
        QTest::newRow("truncated mp4, index at the end") << save(
            path(QStringLiteral("noindex.mp4")), plainBytes.first(plainBytes.size() * 9 / 10))
                                                         << 0.0 << false;

        // Silence, then noise: without a Xing header the length is guessed from the first,
        // quiet frames and comes out far too long.
        const QString mp3 = path(QStringLiteral("vbr.mp3"));
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("anullsrc=r=44100:cl=mono:d=1"), QStringLiteral("-f"),
                        QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("anoisesrc=r=44100:d=2"), QStringLiteral("-filter_complex"),
                        QStringLiteral("[0][1]concat=n=2:v=0:a=1"), QStringLiteral("-c:a"),
                        QStringLiteral("libmp3lame"), QStringLiteral("-q:a"), QStringLiteral("2"),
                        QStringLiteral("-write_xing"), QStringLiteral("0"), mp3}));
        QTest::newRow("VBR mp3 without Xing header") << mp3 << fullSeconds << true;

        // Bytes flipped here and there: the file may end early, never later than whole.
        QRandomGenerator random(424242);
        for (int copy = 0; copy < 3; ++copy) {
            for (const auto &[name, bytes] :
                 {std::pair{"mp4", mp4}, std::pair{"mkv", mkv}, std::pair{"ts", ts}}) {
                QByteArray flipped = bytes;
                for (int n = 0; n < flipped.size() / 200; ++n)
                    flipped[random.bounded(int(flipped.size()))] ^= char(1 << random.bounded(8));
                QTest::addRow("flipped %s %d", name, copy)
                    << save(path(QStringLiteral("flipped%1.%2").arg(copy).arg(QLatin1String(name))),
                            flipped)
                    << fullSeconds << false;
            }
        }

        // A codec no decoder knows: the track's codec name in the Matroska header altered.
        QByteArray unknown = mkv;
        const qsizetype codecAt = unknown.indexOf("V_MPEG4/ISO/AVC");
        QVERIFY(codecAt > 0);
        unknown.replace(codecAt, 15, "V_MPEG4/ISO/XYZ");
        QTest::newRow("unknown codec")
            << save(path(QStringLiteral("unknown.mkv")), unknown) << fullSeconds << false;

        const QString oneFrame = path(QStringLiteral("oneframe.mp4"));
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc=size=160x120:rate=25"), QStringLiteral("-frames:v"),
                        QStringLiteral("1"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                        oneFrame}));
        QTest::newRow("one frame") << oneFrame << 0.04 << false;
    }

    void endsSoonAfterItsRealEnd()
    {
        QFETCH(QString, file);
        QFETCH(double, end);
        QFETCH(bool, playsToItsEnd);
        QVERIFY(!file.isEmpty());
        QVERIFY(setfixture::reset(QStringList{file, m_good}, {}));
        fControl &control = setfixture::control();
        fShow &screen = setfixture::screen();
        // The end of the warm-up at once: the set plays from here.
        screen.tmrWait_Timer();
        QElapsedTimer clock;
        clock.start();
        const double bound = end + lateness;
        while (control.NowIndex == 0 && clock.elapsed() < (bound + 10) * 1000)
            QTest::qWait(10);
        const double took = clock.elapsed() / 1000.0;
        QVERIFY2(control.NowIndex == 1, "never passed over");
        qInfo("real end %.2f s, passed over after %.2f s", end, took);
        QVERIFY2(took <= bound,
                 qPrintable(QStringLiteral("%1 s after a real end at %2 s").arg(took).arg(end)));
        if (playsToItsEnd)
            QVERIFY2(
                took >= end - 0.5,
                qPrintable(QStringLiteral("passed over after %1 s of %2 s").arg(took).arg(end)));

        // The next file plays.
        QTRY_VERIFY_WITH_TIMEOUT(screen.mp().position().value_or(0) > 0.3, 5000);
    }

    // Time stamps mutated in a clip of video and sound, fullSeconds long: the video's time
    // scale 0 (its frames then lie 512 s apart: the picture stands on the first while the engine
    // waits for the next), and lengths or frame times no file of this size holds.
    void absurdTimesArePassedOver_data()
    {
        QTest::addColumn<QString>("file");
        const QByteArray mp4 =
            bytesOf(TestMedia::clip(m_dir.path(), fullSeconds, QString(), true, QSize(160, 120)));
        QVERIFY(!mp4.isEmpty());
        // The offsets of the fields in their boxes (version 0): mdhd's time scale and duration,
        // mvhd's duration, the first sample delta of stts.
        const struct
        {
            const char *name;
            const char *box;
            int track;
            int offset;
            quint32 value;
        } mutations[] = {
            {"video time scale 0", "mdhd", 0, 20, 0},
            {"movie length 4.3e6 s", "mvhd", -1, 24, 0xffffffff},
            {"video frames 1.7e5 s apart", "stts", 0, 20, 0x7fffffff},
            {"audio time scale 1", "mdhd", 1, 20, 1},
            {"audio frames 4.9e4 s apart", "stts", 1, 20, 0x7fffffff},
        };
        for (const auto &m : mutations) {
            const QByteArray bytes = withField(mp4, m.box, m.track, m.offset, m.value);
            QVERIFY(!bytes.isEmpty());
            QTest::newRow(m.name) << save(path(QStringLiteral("%1.mp4").arg(QLatin1String(m.name))),
                                          bytes);
        }
    }

    // Within 15 s of reaching the file the loop is on the next one. Every place stored meanwhile
    // lies within what a file of its size can hold (a second a byte, far more than any codec
    // gives), and a start there, or at a place inside what the file plays, moves on as well.
    void absurdTimesArePassedOver()
    {
        QFETCH(QString, file);
        QVERIFY(!file.isEmpty());
        constexpr double bound = 15.0;
        // Seconds until the loop is on the next entry, and the furthest place stored for the
        // file meanwhile, the last tick's too.
        const auto passedOver = [&](double *furthest) {
            fControl &control = setfixture::control();
            setfixture::screen().tmrWait_Timer();
            QElapsedTimer clock;
            clock.start();
            while (control.NowIndex == 0 && clock.elapsed() < (bound + 10) * 1000) {
                QTest::qWait(20);
                if (setfixture::stored(storekeys::lastIndex) == QLatin1String("0"))
                    *furthest =
                        std::max(*furthest, setfixture::stored(storekeys::lastPos).toDouble());
            }
            return control.NowIndex == 1 ? clock.elapsed() / 1000.0 : INFINITY;
        };

        QVERIFY(setfixture::reset(QStringList{file, m_good}, {}));
        double furthest = 0;
        const double took = passedOver(&furthest);
        qInfo("passed over after %.2f s, furthest place stored %g s", took, furthest);
        QVERIFY2(took <= bound, qPrintable(QStringLiteral("passed over after %1 s").arg(took)));
        QVERIFY2(furthest <= double(QFileInfo(file).size()), qPrintable(QString::number(furthest)));
        QTRY_VERIFY_WITH_TIMEOUT(setfixture::screen().mp().position().value_or(0) > 0.3, 5000);

        // A start at the furthest place stored, and at one inside what the file plays.
        for (const double at : {furthest, 1.0}) {
            QVERIFY(setfixture::reset(QStringList{file, m_good},
                                      {{storekeys::lastIndex, QStringLiteral("0")},
                                       {storekeys::lastPos, QString::number(at, 'g', 15)}}));
            double again = 0;
            const double resumed = passedOver(&again);
            qInfo("resumed at %g s: passed over after %.2f s", at, resumed);
            QVERIFY(resumed <= bound);
        }
    }

    // A stored place beyond the item's end (an older store, an edit) cannot be reached: the
    // start says so and plays the item from its start, instead of ending it unseen.
    void placeBeyondTheEndPlaysFromTheStart_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("2.8e11 s") << "2.8e11";
        QTest::newRow("a second past the end") << "4";
    }
    void placeBeyondTheEndPlaysFromTheStart()
    {
        QFETCH(QString, stored);
        const QString clip =
            TestMedia::clip(m_dir.path(), fullSeconds, QStringLiteral("red"), true);
        QVERIFY(!clip.isEmpty());
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("cannot go on at .* beyond its "
                                                               "length of 3 s; it plays from")));
        QVERIFY(setfixture::reset(
            QStringList{clip, m_good},
            {{storekeys::lastIndex, QStringLiteral("0")}, {storekeys::lastPos, stored}}));
        fControl &control = setfixture::control();
        fShow &screen = setfixture::screen();
        screen.tmrWait_Timer();
        // While it loads, the place given is what it reads.
        QTRY_VERIFY_WITH_TIMEOUT(screen.mp().hasFile(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(screen.mp().position().value_or(0) > 1.0 || control.NowIndex != 0,
                                 5000);
        QCOMPARE(control.NowIndex, qint16(0));
        QVERIFY(screen.mp().position().value_or(99) < 2.0);
        // What is stored from then on is that place, and the loop goes on at the item's end.
        QTRY_COMPARE_WITH_TIMEOUT(control.NowIndex, qint16(1), 5000);
    }

    // libmpv's software renderer aborts on a quarter turn; the picture must come upright all
    // the same, in its own shape, letterboxed in the area.
    void rotatedPlaysUpright_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("colour");
        QTest::newRow("90") << rotated(90, QStringLiteral("red"), QStringLiteral("1"))
                            << QStringLiteral("red");
        QTest::newRow("180") << rotated(180, QStringLiteral("green"), QStringLiteral("1"))
                             << QStringLiteral("green");
        QTest::newRow("270") << rotated(270, QStringLiteral("yellow"), QStringLiteral("1"))
                             << QStringLiteral("yellow");
        QTest::newRow("90, wide pixels")
            << rotated(90, QStringLiteral("magenta"), QStringLiteral("2"))
            << QStringLiteral("magenta");
        QTest::newRow("270, narrow pixels")
            << rotated(270, QStringLiteral("cyan"), QStringLiteral("1/2"))
            << QStringLiteral("cyan");
    }

    void rotatedPlaysUpright()
    {
        QFETCH(QString, file);
        QFETCH(QString, colour);
        QVERIFY(!file.isEmpty());
        const Picture expected = pictureIn(upright(file));
        QVERIFY(expected.marker.x() >= 0);

        QVERIFY(setfixture::reset(QStringList{file, m_good}, {}));
        fControl &control = setfixture::control();
        fShow &screen = setfixture::screen();
        screen.show();
        screen.tmrWait_Timer();
        QTRY_VERIFY_WITH_TIMEOUT(control.NowIndex == 0 && screen.mp().position().value_or(0) > 0.4,
                                 5000);
        QWidget *area = screen.mp().area();
        Picture shown;
        QTRY_VERIFY_WITH_TIMEOUT((shown = pictureIn(area->grab().toImage())).marker.x() >= 0, 2000);

        const double expectedAspect = double(expected.box.width()) / expected.box.height();
        const double shownAspect = double(shown.box.width()) / shown.box.height();
        qInfo("shown %dx%d at %d,%d in %dx%d, marker at %.2f, %.2f (upright: aspect %.2f, marker "
              "at %.2f, %.2f)",
              shown.box.width(), shown.box.height(), shown.box.x(), shown.box.y(), area->width(),
              area->height(), shown.marker.x(), shown.marker.y(), expectedAspect,
              expected.marker.x(), expected.marker.y());
        QVERIFY2(std::abs(shownAspect / expectedAspect - 1.0) < 0.08, "the picture lost its shape");
        QVERIFY2(std::abs(shown.marker.x() - expected.marker.x()) < 0.1
                     && std::abs(shown.marker.y() - expected.marker.y()) < 0.1,
                 "the picture is not upright");
        // Letterboxed: as large as the area lets it be, and centred.
        QVERIFY(shown.box.width() >= area->width() - 4 || shown.box.height() >= area->height() - 4);
        QVERIFY(std::abs(shown.box.center().x() - area->width() / 2) <= 3);
        QVERIFY(std::abs(shown.box.center().y() - area->height() / 2) <= 3);
        const QColor target(colour);
        QVERIFY2(std::abs(shown.colour.red() - target.red()) < 60
                     && std::abs(shown.colour.green() - target.green()) < 60
                     && std::abs(shown.colour.blue() - target.blue()) < 60,
                 qPrintable(shown.colour.name()));

        QTRY_VERIFY_WITH_TIMEOUT(control.NowIndex == 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(screen.mp().position().value_or(0) > 0.3, 5000);
    }
};

QTEST_MAIN(TestBrokenMedia)
#include "tst_brokenmedia.moc"

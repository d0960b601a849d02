// Broken media in the real loop (the screen's position watch over the libmpv player): files
// that are empty, cut short, damaged or in a codec nobody decodes. Each one ends, or is passed
// over, at most about two seconds after the end of what it really holds, and the next file
// plays.
#include "setfixture.h"
#include "testmedia.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cmath>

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
        const QStringList input{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc=size=160x120:rate=25:duration=%1").arg(fullSeconds)};
        return ffmpeg(input + codec + QStringList{out}) ? out : QString();
    }
    // A key frame every second, as recordings have.
    QString h264(const QString &extension)
    {
        return source(extension, {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                                  QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                                  QStringLiteral("-g"), QStringLiteral("25")});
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
        QTest::newRow("5 bytes") << save(path(QStringLiteral("five.mp4")), QByteArray("\0\0\0\x18" "f", 5))
                                 << 0.0 << false;
        QTest::newRow("noise") << TestMedia::broken(m_dir.path()) << 0.0 << false;

        const QByteArray mp4 = bytesOf(TestMedia::clip(m_dir.path(), fullSeconds, QString(), true));
        const QByteArray mkv = bytesOf(h264(QStringLiteral("mkv")));
        const QByteArray ts = bytesOf(h264(QStringLiteral("ts")));
        QVERIFY(!mp4.isEmpty() && !mkv.isEmpty() && !ts.isEmpty());
        // All that comes before the first picture: the index of an MP4 made for streaming
        // (it names the full length), a Matroska file's header and track list.
        QTest::newRow("mp4 header only")
            << save(path(QStringLiteral("header.mp4")), mp4.first(mp4.indexOf("mdat") + 4)) << 0.0 << false;
        QTest::newRow("mkv header only")
            << save(path(QStringLiteral("header.mkv")), mkv.first(mkv.indexOf("\x1f\x43\xb6\x75"))) << 0.0 << false;
        for (const auto &[name, bytes] : {std::pair{"mp4", mp4}, std::pair{"mkv", mkv}, std::pair{"ts", ts}}) {
            const QString cut = save(path(QStringLiteral("truncated.%1").arg(QLatin1String(name))),
                                     bytes.first(bytes.size() / 2));
            QTest::addRow("truncated %s", name) << cut << realEnd(cut) << true;
        }
        // A streaming MP4 cut short keeps its index; one with the index at its end has none left.
        const QString plain = source(QStringLiteral("plain.mp4"), {QStringLiteral("-c:v"), QStringLiteral("libx264")});
        const QByteArray plainBytes = bytesOf(plain);
        QTest::newRow("truncated mp4, index at the end")
            << save(path(QStringLiteral("noindex.mp4")), plainBytes.first(plainBytes.size() * 9 / 10)) << 0.0 << false;

        // Silence, then noise: without a Xing header the length is guessed from the first,
        // quiet frames and comes out far too long.
        const QString mp3 = path(QStringLiteral("vbr.mp3"));
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("anullsrc=r=44100:cl=mono:d=1"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                        QStringLiteral("-i"), QStringLiteral("anoisesrc=r=44100:d=2"), QStringLiteral("-filter_complex"),
                        QStringLiteral("[0][1]concat=n=2:v=0:a=1"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                        QStringLiteral("-q:a"), QStringLiteral("2"), QStringLiteral("-write_xing"), QStringLiteral("0"), mp3}));
        QTest::newRow("VBR mp3 without Xing header") << mp3 << fullSeconds << true;

        // Bytes flipped here and there: the file may end early, never later than whole.
        QRandomGenerator random(424242);
        for (int copy = 0; copy < 3; ++copy) {
            for (const auto &[name, bytes] : {std::pair{"mp4", mp4}, std::pair{"mkv", mkv}, std::pair{"ts", ts}}) {
                QByteArray flipped = bytes;
                for (int n = 0; n < flipped.size() / 200; ++n)
                    flipped[random.bounded(int(flipped.size()))] ^= char(1 << random.bounded(8));
                QTest::addRow("flipped %s %d", name, copy)
                    << save(path(QStringLiteral("flipped%1.%2").arg(copy).arg(QLatin1String(name))), flipped)
                    << fullSeconds << false;
            }
        }

        // A codec no decoder knows: the track's codec name in the Matroska header altered.
        QByteArray unknown = mkv;
        const qsizetype codecAt = unknown.indexOf("V_MPEG4/ISO/AVC");
        QVERIFY(codecAt > 0);
        unknown.replace(codecAt, 15, "V_MPEG4/ISO/XYZ");
        QTest::newRow("unknown codec") << save(path(QStringLiteral("unknown.mkv")), unknown) << fullSeconds << false;

        const QString oneFrame = path(QStringLiteral("oneframe.mp4"));
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc=size=160x120:rate=25"), QStringLiteral("-frames:v"), QStringLiteral("1"),
                        QStringLiteral("-c:v"), QStringLiteral("libx264"), oneFrame}));
        QTest::newRow("one frame") << oneFrame << 0.04 << false;
    }

    void endsSoonAfterItsRealEnd()
    {
        QFETCH(QString, file);
        QFETCH(double, end);
        QFETCH(bool, playsToItsEnd);
        QVERIFY(!file.isEmpty());
        QVERIFY(setfixture::reset(QStringList{file, m_good}, {}));
        fControl &control = registry::get<fControl>();
        fShow &screen = registry::get<fShow>();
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
        QVERIFY2(took <= bound, qPrintable(QStringLiteral("%1 s after a real end at %2 s").arg(took).arg(end)));
        if (playsToItsEnd)
            QVERIFY2(took >= end - 0.5, qPrintable(QStringLiteral("passed over after %1 s of %2 s").arg(took).arg(end)));

        // The next file plays.
        QTRY_VERIFY_WITH_TIMEOUT(screen.mp().position().value_or(0) > 0.3, 5000);
    }
};

QTEST_MAIN(TestBrokenMedia)
#include "tst_brokenmedia.moc"

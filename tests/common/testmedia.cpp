// Test media made with ffmpeg, cached per process by the path of the file.
#include "testmedia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>

namespace {
// Makes media files for tests and checks pictures of the red clip. The clip and tone functions
// build ffmpeg arguments and a file name and pass both to make, which runs ffmpeg unless the path
// was already made. The broken and the truncated file are written directly, the latter from the
// first half of a clip, and use the same record of paths. That record is shared by the whole
// process and reached under its lock.
QMutex cacheLock;
QSet<QString> madeFiles;

QString number(double value)
{
    // Up to six significant digits without trailing zeros: 3.0 gives 3 and 2.5 gives 2.5, in file
    // names and ffmpeg arguments alike.
    return QString::number(value, 'g', 6);
}

bool alreadyMade(const QString &path)
{
    QMutexLocker locker(&cacheLock);
    // Both tests are needed: a file left by an earlier process is not in the set and is made
    // again, and one deleted since it was made is no longer on the disk.
    return madeFiles.contains(path) && QFileInfo::exists(path);
}

void remember(const QString &path)
{
    QMutexLocker locker(&cacheLock);
    madeFiles.insert(path);
}
} // namespace

QString TestMedia::clip(const QString &dir, double seconds, const QString &colour, bool withSound,
                        QSize size)
{
    const QString geometry = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    const QString picture =
        colour.isEmpty()
            ? QStringLiteral("testsrc=size=%1:rate=25:duration=%2").arg(geometry, number(seconds))
            : QStringLiteral("color=c=%1:size=%2:rate=25:duration=%3")
                  .arg(colour, geometry, number(seconds));
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          picture};
    // ffmpeg applies options to the next file named, so the second input needs its own -f lavfi,
    // and the codec options must come after the last input to reach the output.
    if (withSound)
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1")
                         .arg(number(seconds));
    arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
              << QStringLiteral("veryfast") << QStringLiteral("-pix_fmt")
              << QStringLiteral("yuv420p");
    if (withSound)
        arguments << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
                  << QStringLiteral("128k");
    // The index at the front, so that a file cut short still opens.
    arguments << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    // The cache goes by path, so whatever changes the clip must be in its name, or a call would
    // get another call's file. The defaults with 3.0 seconds give clip-red-3s-320x240-sound.mp4.
    const QString name =
        QStringLiteral("clip-%1-%2s-%3-%4.mp4")
            .arg(colour.isEmpty() ? QStringLiteral("testsrc") : colour, number(seconds), geometry,
                 withSound ? QStringLiteral("sound") : QStringLiteral("mute"));
    return make(dir, name, arguments);
}

QString TestMedia::audioOnly(const QString &dir, double seconds)
{
    return make(
        dir, QStringLiteral("audio-%1s.m4a").arg(number(seconds)),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(number(seconds)),
         QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
         QStringLiteral("128k")});
}

QString TestMedia::sine(const QString &dir, double seconds, int frequency)
{
    return make(dir, QStringLiteral("sine-%1hz-%2s.wav").arg(frequency).arg(number(seconds)),
                {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2")
                     .arg(frequency)
                     .arg(number(seconds)),
                 QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-c:a"),
                 QStringLiteral("pcm_s16le")});
}

QString TestMedia::broken(const QString &dir)
{
    const QString path = QDir(dir).absoluteFilePath(QStringLiteral("broken.mp4"));
    if (alreadyMade(path))
        return path;
    // A fixed seed: the same bytes on every run, so no run can happen to look like media.
    QRandomGenerator random(20240229);
    QByteArray bytes("This is not a media file.\n");
    // Whole 4-byte words are added to the 26 bytes of text, so the size ends at 65538, just past
    // 64 KiB.
    while (bytes.size() < 64 * 1024) {
        const quint32 word = random.generate();
        bytes.append(reinterpret_cast<const char *>(&word), sizeof word);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qWarning("Cannot write %s", qPrintable(path));
        return {};
    }
    // Closing flushes what QFile still buffers, so the bytes are in the file before its path is
    // handed out.
    file.close();
    remember(path);
    return path;
}

QString TestMedia::truncated(const QString &dir, double seconds)
{
    const QString path =
        QDir(dir).absoluteFilePath(QStringLiteral("truncated-%1s.mp4").arg(number(seconds)));
    if (alreadyMade(path))
        return path;
    // The whole clip stays in the cache under its own name; the cut goes to a second file, so
    // tests that use the full clip are not affected.
    const QString whole = clip(dir, seconds);
    if (whole.isEmpty())
        return {};
    QFile source(whole);
    if (!source.open(QIODevice::ReadOnly)) {
        qWarning("Cannot read %s", qPrintable(whole));
        return {};
    }
    const QByteArray half = source.read(source.size() / 2);
    QFile target(path);
    if (!target.open(QIODevice::WriteOnly) || target.write(half) != half.size()) {
        qWarning("Cannot write %s", qPrintable(path));
        return {};
    }
    target.close();
    remember(path);
    return path;
}

QString TestMedia::make(const QString &dir, const QString &name, const QStringList &arguments)
{
    const QString path = QDir(dir).absoluteFilePath(name);
    if (alreadyMade(path))
        return path;
    // The output path goes last, after the options meant for it. A failed run is not remembered,
    // so the next call tries again.
    if (!runFfmpeg(arguments + QStringList{path}))
        return {};
    remember(path);
    return path;
}

bool TestMedia::runFfmpeg(const QStringList &arguments)
{
    QProcess ffmpeg;
    // ffmpeg writes its messages to standard error; merged, they reach the readAll that fills the
    // warning below.
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    // With -y a file left at the path is overwritten without a question, and -nostdin keeps ffmpeg
    // from reading the test's input.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                             QStringLiteral("error"), QStringLiteral("-y")}
                     + arguments);
    if (!ffmpeg.waitForStarted()) {
        qWarning("ffmpeg cannot be started: %s", qPrintable(ffmpeg.errorString()));
        return false;
    }
    // Waits at most two minutes. The exit status is tested before the exit code, which means
    // something only after a normal exit.
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit
        || ffmpeg.exitCode() != 0) {
        qWarning("ffmpeg failed: %s", ffmpeg.readAll().constData());
        // After a timeout ffmpeg is still running, so it is killed and waited for before the
        // QProcess goes out of scope.
        ffmpeg.kill();
        ffmpeg.waitForFinished();
        return false;
    }
    return true;
}

bool TestMedia::isRed(const QImage &image)
{
    if (image.isNull())
        return false;
    // Samples the middle of each cell of a 4 by 4 grid: a 320 by 240 picture is read at x 40, 120,
    // 200, 280 and y 30, 90, 150, 210. One sample off red fails the picture.
    for (int y = image.height() / 8; y < image.height(); y += image.height() / 4) {
        for (int x = image.width() / 8; x < image.width(); x += image.width() / 4) {
            const QColor c = image.pixelColor(x, y);
            // Encoding and scaling can shift the colour, so limits are tested rather than exactly
            // 255, 0, 0. Black fails on its red of 0, white on its green of 255.
            if (c.red() < 180 || c.green() > 80 || c.blue() > 80)
                return false;
        }
    }
    return true;
}

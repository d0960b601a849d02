// Media files for tests, made with ffmpeg at test time into a folder the test owns
// (usually a QTemporaryDir). Each file is made once per process and folder; asking again
// returns the same path. Every function returns the file's absolute path, or an empty
// string after a warning when ffmpeg is missing or fails, so a test can QVERIFY it.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

class TestMedia
{
public:
    // An H.264 clip in MP4, 25 frames a second: a solid colour, or ffmpeg's moving test
    // pattern for an empty colour name; with sound, a 440 Hz tone in AAC.
    static QString clip(const QString &dir, double seconds,
                        const QString &colour = QStringLiteral("red"), bool withSound = true,
                        QSize size = QSize(320, 240));
    // Sound only: a 440 Hz tone in AAC (.m4a).
    static QString audioOnly(const QString &dir, double seconds);
    // A mono 48 kHz 16-bit WAV of a sine at a fixed level (-18 dBFS peak), for measuring
    // what the player does to the level.
    static QString sine(const QString &dir, double seconds, int frequency = 440);
    // Bytes that no demuxer accepts, named like a video (.mp4).
    static QString broken(const QString &dir);
    // A clip with sound cut off after half of its bytes: its header still names the full
    // length, but playing it ends early.
    static QString truncated(const QString &dir, double seconds);
    // Whether a picture shows the red clip all over: a grid of samples, none far from red.
    static bool isRed(const class QImage &image);

private:
    static QString make(const QString &dir, const QString &name, const QStringList &arguments);
    static bool runFfmpeg(const QStringList &arguments);
};

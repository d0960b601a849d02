// A player that only records what it is asked, for the logic of the timers and the switch.
#pragma once

#include "player/player.h"

#include <QStringList>
#include <QWidget>

class FakePlayer : public Player
{
    Q_OBJECT
public:
    // What the player was asked, in order: "file:<path>", "stop", "play", "pos:<s>", "vol:<v>".
    QStringList calls;
    double positionValue = 0;
    std::optional<double> lengthValue = 0.0;
    bool failFile = false;
    QString failReason = QStringLiteral("not a readable regular file");
    bool playing = false;
    // Whether the last file set opened; a test may close it to stand for a file that fails later.
    bool opened = false;
    QString file;
    int volume = 0;

    bool setFile(const QString &path) override
    {
        calls << QStringLiteral("file:") + path;
        file = path;
        positionValue = 0;
        playing = !failFile && !path.isEmpty();
        opened = playing;
        if (!playing)
            Q_EMIT fileFailed(path, failReason);
        return playing;
    }
    std::optional<double> position() const override { return positionValue; }
    bool setPosition(double seconds) override
    {
        calls << QStringLiteral("pos:%1").arg(seconds);
        positionValue = seconds;
        return !file.isEmpty();
    }
    std::optional<double> length() const override { return lengthValue; }
    bool setVolume(int v) override
    {
        calls << QStringLiteral("vol:%1").arg(v);
        volume = v;
        return true;
    }
    bool play() override
    {
        calls << QStringLiteral("play");
        playing = !file.isEmpty();
        return playing;
    }
    bool stop() override
    {
        calls << QStringLiteral("stop");
        playing = false;
        return !file.isEmpty();
    }
    bool hasFile() const override { return opened; }
    QWidget *area() override { return &m_area; }

private:
    QWidget m_area;
};

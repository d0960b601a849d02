// The seam to the media engine: the few operations the set needs of a player, each
// reporting success so that callers can apply their own failure rules.
#pragma once

#include <QObject>
#include <QString>
#include <optional>

class QWidget;

class Player : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~Player() override = default;

    // Loads the file and starts playing it; the file already loaded starts again from its
    // beginning. Fails, leaving nothing loaded, for anything that is not a readable regular file.
    virtual bool setFile(const QString &path) = 0;
    // Seconds. While a file loads the position reads 0, or the position given meanwhile; at
    // the end of an item it reads exactly the length; with nothing loaded it reads 0.
    virtual std::optional<double> position() const = 0;
    virtual bool setPosition(double seconds) = 0;
    // Seconds. Fails while a file is still loading; 0 with nothing loaded.
    virtual std::optional<double> length() const = 0;
    // Hundredths of a decibel relative to full level: 0, -400, -800.
    virtual bool setVolume(int hundredthsOfDecibel) = 0;
    virtual bool play() = 0;
    // Pauses and keeps the file; a position set afterwards is where the next play starts.
    virtual bool stop() = 0;
    // Whether a file is open, playing, stopped or at its end: false with nothing set, while
    // a file is still loading, and once one has failed.
    virtual bool hasFile() const = 0;

    // The widget that shows the picture; its owner places and sizes it.
    virtual QWidget *area() = 0;

Q_SIGNALS:
    // A file set could not be opened or played, with the engine's short reason.
    void fileFailed(const QString &path, const QString &reason);
};

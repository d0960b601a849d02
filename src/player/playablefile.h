// An entry of the playlist opened once and checked as it was opened: the engine is then handed
// that open file, never the path again, so that nothing renamed over the entry after the check
// (a symlink to a FIFO, another file) changes what is played.
#pragma once

#include <QByteArray>
#include <QString>

class PlayableFile
{
public:
    // Opens the entry if it is a readable regular file that is not a concat script; otherwise
    // the result is not open.
    static PlayableFile open(const QString &entry);

    PlayableFile() = default;
    ~PlayableFile();
    PlayableFile(PlayableFile &&other) noexcept;
    PlayableFile &operator=(PlayableFile &&other) noexcept;
    PlayableFile(const PlayableFile &) = delete;
    PlayableFile &operator=(const PlayableFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // A name of the open file itself, by which the engine opens the very file checked here,
    // wherever its path points by then.
    QByteArray engineName() const;
    QString path() const { return m_path; }

private:
    explicit PlayableFile(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}
    void close();

    int m_fd = -1;
    QString m_path;
};

// Opening and checking an entry off the GUI thread. A file on a share that stopped answering can
// hold whoever reads it in the kernel for ever; the check runs on a thread of its own, the GUI
// waits for it only a moment, and a thread that never comes back is left behind, never joined.
#pragma once

#include "player/playablefile.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class FileCheck
{
public:
    struct Job; // shared by the check's owner and its thread

    // Until a thread checking the entry is back, another check of it fails at once instead of
    // leaving one more thread behind.
    static bool stillChecking(const QString &entry);

    FileCheck() = default;
    // Lets a check still running go: what it opens later is closed on its own thread.
    ~FileCheck();
    FileCheck(FileCheck &&) noexcept = default;
    FileCheck &operator=(FileCheck &&other) noexcept;
    FileCheck(const FileCheck &) = delete;
    FileCheck &operator=(const FileCheck &) = delete;

    // Starts checking the entry and waits for it up to `wait`. Unless it has finished by then,
    // `finished` is called once it has, on the checking thread and never after cancel().
    void start(const QString &entry, std::chrono::milliseconds wait,
               std::function<void()> finished);
    bool isFinished() const;
    // The checked file, once finished; a check that could not start gives a file not open.
    PlayableFile take();
    void cancel();

private:
    std::shared_ptr<Job> m_job;
};

// The plain widget that shows the player's picture: it owns mpv's software render context,
// has mpv render a frame into a buffer of its own, in device pixels, when mpv says one is
// ready or when its size changes, and paints the last finished frame unscaled; and the black
// holder it lies in.
#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

struct mpv_handle;
struct mpv_render_context;

class MpvArea : public QWidget
{
    Q_OBJECT
public:
    explicit MpvArea(QWidget *parent = nullptr);
    ~MpvArea() override;

    // Creates the render context on the core; false if mpv cannot render in software.
    bool attach(mpv_handle *mpv);
    // Frees the render context; the owner of the core calls it before destroying the core.
    void detach();
    // Whether the player has a picture to show. Without one the area is black and mpv's
    // frames, if any, are let through unrendered.
    void setShowing(bool showing);
    // How many new frames mpv has handed over, shown or not: a picture that stands still hands
    // over none. Any thread.
    std::uint64_t framesHandedOver() const { return m_framesHandedOver.load(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct FreeBuffer
    {
        void operator()(uchar *buffer) const { std::free(buffer); }
    };
    // A picture and the memory it views.
    struct Frame
    {
        std::unique_ptr<uchar, FreeBuffer> buffer;
        QImage image;
    };

    static void onRenderUpdate(void *self);
    void renderLoop();
    void renderOnce(bool asked);
    void letThrough(bool logging);
    bool renderBack(QSize size);
    void handOver(QSize size, const char *kind);
    bool allocate(Frame &frame, const QSize &size);
    const char *nextFrameKind();
    void askForRender(bool wait);
    QSize pixelSize() const;

    mpv_render_context *m_render = nullptr;
    std::thread m_renderer;

    // Shared between the GUI thread, the render thread and mpv's update callback.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_rendered;
    bool m_updatePending = false; // mpv has something new: a frame, or a redraw
    bool m_quit = false;
    std::uint64_t m_asked = 0; // renders the GUI asked for (a new size), and how many are done
    std::uint64_t m_done = 0;
    QSize m_targetSize; // device pixels; empty shows nothing
    bool m_showing = false;
    Frame m_front; // the last finished frame, which paintEvent draws
    bool m_hasFrame = false;
    // The kind of frame finished and not yet painted, for the log; a second one before the
    // paint loses it.
    const char *m_framePending = nullptr;

    Frame m_back;                            // the render thread's alone, between its renders
    bool m_engineHasFrame = false;           // render thread: mpv has been handed a frame
    std::atomic<bool> m_paintQueued = false; // keeps the render thread to one queued update
    std::atomic<std::uint64_t> m_framesHandedOver = 0;
};

// The player's area as its owner sees it: it stays while the engine behind it is replaced, and
// the picture of the engine in use covers all of it.
class AreaHolder : public QWidget
{
    Q_OBJECT
public:
    explicit AreaHolder(QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;
};

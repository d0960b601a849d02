// The plain widget that shows the player's picture: it owns mpv's software render
// context, renders a frame into its own buffer, in device pixels, when mpv says one is
// ready or when its size changes, and paints that buffer unscaled.
#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>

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

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct FreeBuffer
    {
        void operator()(uchar *buffer) const { std::free(buffer); }
    };

    static void onRenderUpdate(void *self);
    void handleRenderUpdate();
    void renderFrame(bool skip);
    const char *nextFrameKind() const;
    QSize pixelSize() const;
    uchar *frameBuffer();

    mpv_render_context *m_render = nullptr;
    std::atomic<bool> m_updateQueued = false; // keeps mpv's callback to one queued call
    bool m_showing = false;
    std::unique_ptr<uchar, FreeBuffer> m_buffer;
    std::size_t m_stride = 0;
    QImage m_image;   // views m_buffer
    bool m_hasFrame = false;
    // The kind of frame rendered and not yet painted, for the log; a second render before
    // the paint loses it.
    const char *m_framePending = nullptr;
};

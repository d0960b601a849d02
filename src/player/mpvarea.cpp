// The player's picture widget and the black holder it lies in. mpv renders on a thread of the
// widget's own that calls nothing of libmpv but its render functions, as libmpv asks of a render
// thread. Rendering on the GUI thread, which also reads properties and loads files, lets the two
// wait on each other: at the start of an item mpv's video output waits for its last frame to be
// rendered while the core, and with it a property read on the GUI thread, waits for the video
// output, until mpv gives up after 200 ms and the new item starts late. The GUI thread only
// paints finished frames.
#include "player/mpvarea.h"

#include "player/benchhooks.h"
#include "player/playerlog.h"

#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>

#include <mpv/render.h>

#include <chrono>
#include <utility>

namespace {
// The software scaler's fast paths want 64-byte aligned rows.
constexpr std::size_t bufferAlignment = 64;
constexpr std::size_t bytesPerPixel = 4;
// A render takes milliseconds; should one ever hang, the GUI goes on without it.
constexpr auto askedRenderTimeout = std::chrono::milliseconds(500);

// Matches QImage::Format_RGB32, a native-endian 0xffRRGGBB word.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr char renderFormat[] = "bgr0";
#else
constexpr char renderFormat[] = "0rgb";
#endif
} // namespace

MpvArea::MpvArea(QWidget *parent) : QWidget(parent)
{
    // Every pixel is painted in paintEvent, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

MpvArea::~MpvArea()
{
    // Should the area go first, mpv simply stops producing pictures.
    detach();
}

bool MpvArea::attach(mpv_handle *mpv)
{
    detach();
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_create(&m_render, mpv, params) < 0) {
        m_render = nullptr;
        return false;
    }
    // Before the thread starts: no two render functions may run at once.
    mpv_render_context_set_update_callback(m_render, &MpvArea::onRenderUpdate, this);
    {
        const std::lock_guard lock(m_mutex);
        m_quit = false;
        m_updatePending = true;
    }
    m_renderer = std::thread(&MpvArea::renderLoop, this);
    return true;
}

void MpvArea::detach()
{
    if (!m_render)
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_rendered.notify_all();
    m_renderer.join();
    // After this returns the callback runs no more.
    mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
    mpv_render_context_free(m_render);
    m_render = nullptr;
    m_back = Frame();
    m_engineHasFrame = false;
    const std::lock_guard lock(m_mutex);
    m_updatePending = false;
    m_done = m_asked;
}

void MpvArea::setShowing(bool showing)
{
    bool repaint = false;
    {
        const std::lock_guard lock(m_mutex);
        m_showing = showing;
        if (!showing && m_hasFrame) {
            m_hasFrame = false;
            m_framePending = nullptr;
            repaint = true;
        }
    }
    if (repaint)
        update();
}

// On one of mpv's threads: only note it and wake the render thread.
void MpvArea::onRenderUpdate(void *self)
{
    auto *area = static_cast<MpvArea *>(self);
    {
        const std::lock_guard lock(area->m_mutex);
        area->m_updatePending = true;
    }
    area->m_wake.notify_one();
}

void MpvArea::renderLoop()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_quit || m_updatePending || m_asked != m_done; });
        if (m_quit)
            break;
        m_updatePending = false;
        const std::uint64_t asked = m_asked;
        const bool renderAsked = asked != m_done;
        lock.unlock();
        renderOnce(renderAsked);
        lock.lock();
        m_done = asked;
        m_rendered.notify_all();
    }
}

// Renders mpv's current frame into the back buffer and makes it the front one; without a
// picture to show it only lets mpv count a new frame as shown, since mpv waits for each
// frame it hands over, so one is never simply left lying. Our mutex is never held while mpv
// is called: mpv may call its update callback from inside a render.
void MpvArea::renderOnce(bool asked)
{
    const bool newFrame = mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME;
    if (newFrame)
        ++m_framesHandedOver;
    if (!newFrame && !asked)
        return;
    QSize size;
    bool showing = false;
    {
        const std::lock_guard lock(m_mutex);
        size = m_targetSize;
        showing = m_showing;
    }
    if (size.isEmpty())
        m_back = Frame();
    const bool logging = lcPlayer().isDebugEnabled() || bench::dumpingFrames();
    if (!showing || size.isEmpty() || (m_back.image.size() != size && !allocate(m_back, size))) {
        if (newFrame)
            letThrough(logging);
        return;
    }
    const char *kind = logging ? nextFrameKind() : "frame";
    if (renderBack(size))
        handOver(size, kind);
}

// With nothing to show, mpv's new frame is taken from it unrendered.
void MpvArea::letThrough(bool logging)
{
    if (logging)
        nextFrameKind(); // mpv holds this frame from now on, for redraws
    int skipRendering = 1;
    int noWait = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SKIP_RENDERING, &skipRendering},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &noWait},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(m_render, params);
    qCDebug(lcPlayer) << "frame let through";
}

bool MpvArea::renderBack(QSize size)
{
    // Frames come at their display time (video-timing-offset=0): never wait here.
    int noWait = 0;
    int pixels[2] = {size.width(), size.height()};
    std::size_t stride = std::size_t(m_back.image.bytesPerLine());
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, pixels},
        {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>(renderFormat)},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, m_back.buffer.get()},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &noWait},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    return mpv_render_context_render(m_render, params) >= 0;
}

// The finished back frame becomes the front one and one paint is queued to the GUI thread.
void MpvArea::handOver(QSize size, const char *kind)
{
    bench::dumpFrame(kind, m_back.image);
    const char *lost = nullptr;
    {
        // The GUI may have let the picture go or resized the area meanwhile; the frame is
        // then for nobody.
        const std::lock_guard lock(m_mutex);
        if (!m_showing || m_targetSize != size)
            return;
        std::swap(m_front, m_back);
        m_hasFrame = true;
        lost = std::exchange(m_framePending, kind);
    }
    if (lost)
        qCDebug(lcPlayer) << lost << "replaced before it was painted";
    qCDebug(lcPlayer) << "frame shown" << size;
    if (!m_paintQueued.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_paintQueued = false;
                // The frame is painted and handed to the X server in this same pass: update()
                // would post a paint request and wake the loop once more for it.
                repaint();
            },
            Qt::QueuedConnection);
    }
}

bool MpvArea::allocate(Frame &frame, const QSize &size)
{
    frame.image = QImage();
    const std::size_t row = std::size_t(size.width()) * bytesPerPixel;
    const std::size_t stride = (row + bufferAlignment - 1) / bufferAlignment * bufferAlignment;
    frame.buffer.reset(static_cast<uchar *>(
        std::aligned_alloc(bufferAlignment, stride * std::size_t(size.height()))));
    if (!frame.buffer)
        return false;
    frame.image = QImage(frame.buffer.get(), size.width(), size.height(), qsizetype(stride),
                         QImage::Format_RGB32);
    return true;
}

// For the log only: a new picture of the video ("frame"), the last one again ("redraw"), or
// none, which renders black ("blank"), so that a measurement can tell them apart. With no new
// frame queued, mpv renders again the last one it was handed, even one let through unrendered
// (the stopped frame behind the black cover): that is a redraw, not a black picture.
const char *MpvArea::nextFrameKind()
{
    mpv_render_frame_info info{};
    if (mpv_render_context_get_info(m_render, {MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info}) < 0)
        return "frame";
    if (!(info.flags & MPV_RENDER_FRAME_INFO_PRESENT))
        return m_engineHasFrame ? "redraw" : "blank";
    m_engineHasFrame = true;
    if (info.flags & (MPV_RENDER_FRAME_INFO_REDRAW | MPV_RENDER_FRAME_INFO_REPEAT))
        return "redraw";
    return "frame";
}

// Wakes the render thread for the current frame at the current size; with wait, returns once
// it is done, so that a new size shows at once even while stopped.
void MpvArea::askForRender(bool wait)
{
    std::unique_lock lock(m_mutex);
    const std::uint64_t ticket = ++m_asked;
    m_wake.notify_one();
    if (wait)
        m_rendered.wait_for(lock, askedRenderTimeout, [&] { return m_done >= ticket || m_quit; });
}

QSize MpvArea::pixelSize() const
{
    const qreal ratio = devicePixelRatio();
    return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

void MpvArea::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const char *painted = nullptr;
    bool drawn = false;
    bool wanted = false;
    {
        const std::lock_guard lock(m_mutex);
        if (m_hasFrame && m_front.image.size() == pixelSize()) {
            painter.drawImage(QRectF(rect()), m_front.image);
            painted = std::exchange(m_framePending, nullptr);
            drawn = true;
        }
        wanted = m_showing;
    }
    if (!drawn) {
        painter.fillRect(event->rect(), Qt::black);
        // The picture is wanted but not ready at this size: a black frame where a picture
        // should be, which the log names like mpv's own black one.
        if (wanted && !rect().isEmpty())
            painted = "blank";
    }
    if (painted)
        qCDebug(lcPlayer).noquote() << painted << "painted";
}

void MpvArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize size = pixelSize();
    bool showing = false;
    {
        const std::lock_guard lock(m_mutex);
        m_targetSize = size;
        showing = m_showing;
        if (size.isEmpty()) {
            m_front = Frame();
            m_hasFrame = false;
            m_framePending = nullptr;
        }
    }
    // An empty size lets the render thread free its buffer too.
    if (m_render)
        askForRender(showing && !size.isEmpty());
}

AreaHolder::AreaHolder(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
}

void AreaHolder::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QWidget *picture : findChildren<MpvArea *>(Qt::FindDirectChildrenOnly))
        picture->setGeometry(rect());
}

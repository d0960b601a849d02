// The player's picture widget. mpv's update callback runs on mpv's threads and only
// queues a call here; rendering itself happens on the GUI thread.
#include "screen/player/mpvarea.h"

#include "screen/player/playerlog.h"

#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <mpv/render.h>

namespace {
// The software scaler's fast paths want 64-byte aligned rows.
constexpr std::size_t bufferAlignment = 64;
constexpr std::size_t bytesPerPixel = 4;

// Matches QImage::Format_RGB32, a native-endian 0xffRRGGBB word.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr char renderFormat[] = "bgr0";
#else
constexpr char renderFormat[] = "0rgb";
#endif
}

MpvArea::MpvArea(QWidget *parent)
    : QWidget(parent)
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
    mpv_render_context_set_update_callback(m_render, &MpvArea::onRenderUpdate, this);
    return true;
}

void MpvArea::detach()
{
    if (!m_render)
        return;
    // After this returns the callback runs no more, so nothing is queued to a gone area.
    mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
    mpv_render_context_free(m_render);
    m_render = nullptr;
}

void MpvArea::setShowing(bool showing)
{
    m_showing = showing;
    if (!showing && m_hasFrame) {
        m_hasFrame = false;
        m_framePending = nullptr;
        update();
    }
}

void MpvArea::onRenderUpdate(void *self)
{
    auto *area = static_cast<MpvArea *>(self);
    if (!area->m_updateQueued.exchange(true))
        QMetaObject::invokeMethod(area, [area] { area->handleRenderUpdate(); }, Qt::QueuedConnection);
}

void MpvArea::handleRenderUpdate()
{
    m_updateQueued = false;
    if (m_render && (mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME))
        renderFrame(!m_showing || pixelSize().isEmpty());
}

// Renders mpv's current frame into the buffer, or, with skip, only lets mpv count it as
// shown: mpv waits for each frame it hands over, so one is never simply left lying.
void MpvArea::renderFrame(bool skip)
{
    // Frames come at their display time (video-timing-offset=0): never wait here.
    int noWait = 0;
    if (skip) {
        int skipRendering = 1;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_SKIP_RENDERING, &skipRendering},
            {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &noWait},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(m_render, params);
        return;
    }

    uchar *buffer = frameBuffer();
    if (!buffer)
        return;
    int pixels[2] = {m_image.width(), m_image.height()};
    std::size_t stride = m_stride;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, pixels},
        {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>(renderFormat)},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, buffer},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &noWait},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    const char *kind = lcPlayer().isDebugEnabled() ? nextFrameKind() : "frame";
    if (mpv_render_context_render(m_render, params) >= 0) {
        if (m_framePending)
            qCDebug(lcPlayer) << m_framePending << "replaced before it was painted";
        m_hasFrame = true;
        m_framePending = kind;
        update();
        qCDebug(lcPlayer) << "frame shown" << m_image.size();
    }
}

// For the log only: a new picture of the video ("frame"), the last one again ("redraw"), or
// none yet, which renders black ("blank"), so that a measurement can tell them apart.
const char *MpvArea::nextFrameKind() const
{
    mpv_render_frame_info info{};
    if (mpv_render_context_get_info(m_render, {MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info}) < 0)
        return "frame";
    if (!(info.flags & MPV_RENDER_FRAME_INFO_PRESENT))
        return "blank";
    if (info.flags & (MPV_RENDER_FRAME_INFO_REDRAW | MPV_RENDER_FRAME_INFO_REPEAT))
        return "redraw";
    return "frame";
}

QSize MpvArea::pixelSize() const
{
    const qreal ratio = devicePixelRatio();
    return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

uchar *MpvArea::frameBuffer()
{
    const QSize size = pixelSize();
    if (size.isEmpty()) {
        m_buffer.reset();
        m_image = QImage();
        m_stride = 0;
        m_hasFrame = false;
        m_framePending = nullptr;
        return nullptr;
    }
    if (m_image.size() != size || m_image.devicePixelRatio() != devicePixelRatio()) {
        m_image = QImage();
        m_hasFrame = false;
        m_framePending = nullptr;
        const std::size_t row = std::size_t(size.width()) * bytesPerPixel;
        m_stride = (row + bufferAlignment - 1) / bufferAlignment * bufferAlignment;
        m_buffer.reset(static_cast<uchar *>(std::aligned_alloc(bufferAlignment, m_stride * std::size_t(size.height()))));
        if (!m_buffer) {
            m_stride = 0;
            return nullptr;
        }
        m_image = QImage(m_buffer.get(), size.width(), size.height(), qsizetype(m_stride), QImage::Format_RGB32);
        m_image.setDevicePixelRatio(devicePixelRatio());
    }
    return m_buffer.get();
}

void MpvArea::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (m_hasFrame && m_image.size() == pixelSize()) {
        painter.drawImage(QRectF(rect()), m_image);
        if (m_framePending) {
            qCDebug(lcPlayer).noquote() << m_framePending << "painted";
            m_framePending = nullptr;
        }
    } else {
        painter.fillRect(event->rect(), Qt::black);
    }
}

void MpvArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Show the new size at once, even when stopped, rather than at the next frame.
    if (pixelSize().isEmpty())
        frameBuffer(); // lets the old buffer go
    else if (m_render && m_showing)
        renderFrame(false);
}

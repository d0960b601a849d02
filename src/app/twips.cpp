// Conversions between twips and Qt's device-independent pixels at the window's edge.
#include "app/twips.h"

#include <QWidget>
#include <cmath>

namespace twips {

// Converts at 15 twips to the pixel, rounding to the nearest whole pixel on the way in, and reads
// or sets a widget's outer frame through those conversions.
int toPixels(float value)
{
    return static_cast<int>(std::lround(value / perPixel));
}

float fromPixels(int pixels)
{
    return static_cast<float>(pixels) * perPixel;
}

int toDevicePixels(float value, double ratio)
{
    // At a ratio of 2, 30 twips are divided by 7.5 and give 4 device pixels. The ratio must not be
    // zero.
    return static_cast<int>(std::lround(value / (perPixel / static_cast<float>(ratio))));
}

float fromDevicePixels(int pixels, double ratio)
{
    return static_cast<float>(pixels) * (perPixel / static_cast<float>(ratio));
}

float left(const QWidget *w)
{
    return fromPixels(w->frameGeometry().x());
}

float top(const QWidget *w)
{
    return fromPixels(w->frameGeometry().y());
}

float width(const QWidget *w)
{
    return fromPixels(w->frameGeometry().width());
}

float height(const QWidget *w)
{
    return fromPixels(w->frameGeometry().height());
}

void setLeft(QWidget *w, float value)
{
    // For a window, move() takes the frame's corner, so the frame's own y goes back in unchanged.
    w->move(toPixels(value), w->frameGeometry().y());
}

void setTop(QWidget *w, float value)
{
    w->move(w->frameGeometry().x(), toPixels(value));
}

void setWidth(QWidget *w, float value)
{
    const int frame = w->frameGeometry().width() - w->width();
    // 4815 twips are 321 pixels, less a frame of 2 gives 319; a width smaller than the frame ends
    // at 0.
    const int client = std::max(0, toPixels(value) - frame);
    // Equal limits mean a fixed width, which resize() could not get past, so the limits move with
    // it.
    if (w->minimumWidth() == w->maximumWidth())
        w->setFixedWidth(client);
    else
        w->resize(client, w->height());
}

void place(QWidget *w, float left, float top, float width, float height)
{
    w->setGeometry(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

void setFixedSize(QWidget *w, float width, float height)
{
    w->setFixedSize(toPixels(width), toPixels(height));
}

void setHeight(QWidget *w, float value)
{
    const int frame = w->frameGeometry().height() - w->height();
    const int client = std::max(0, toPixels(value) - frame);
    if (w->minimumHeight() == w->maximumHeight())
        w->setFixedHeight(client);
    else
        w->resize(w->width(), client);
}

} // namespace twips

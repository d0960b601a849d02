// Window geometry in twips (1/15 of a device-independent pixel), held as single precision,
// so the windows' placing sums run exactly as the set was designed in.
#pragma once

class QWidget;

namespace twips {

inline constexpr float perPixel = 15.0f;

int toPixels(float twips);
float fromPixels(int pixels);
// Device pixels at a scale of `ratio` device pixels to the device-independent one: at twice the
// scale a device pixel is 7.5 twips, still exact in single precision.
int toDevicePixels(float twips, double ratio);
float fromDevicePixels(int pixels, double ratio);

// Left, Top, Width and Height are those of the outer frame, title bar and borders included.
float left(const QWidget *w);
float top(const QWidget *w);
float width(const QWidget *w);
float height(const QWidget *w);
void setLeft(QWidget *w, float value);
void setTop(QWidget *w, float value);
// Sizes are set for the outer frame: the frame the window manager adds is taken off first.
void setWidth(QWidget *w, float value);
void setHeight(QWidget *w, float value);

// Places a control inside its window, at a rectangle in twips of the window's client area.
void place(QWidget *w, float left, float top, float width, float height);
// Fixes a window's client size (without its frame) in twips.
void setFixedSize(QWidget *w, float width, float height);

} // namespace twips

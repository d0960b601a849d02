// The screen's "no signal" picture.
#include "screen/nosignal.h"

#include <QPainter>

namespace {

QFont face(int pixels, bool bold)
{
    QFont font(QStringLiteral("Noto Sans CJK TC"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Text with a dark shadow one pixel down and right, as a set's on-screen lettering had it.
void drawShadowed(QPainter &painter, const QRect &box, const QString &text)
{
    painter.setPen(QColor(0, 0, 40));
    painter.drawText(box.translated(1, 1), Qt::AlignCenter, text);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, text);
}

} // namespace

NoSignal::NoSignal(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picNoSignal"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor NoSignal::background()
{
    return QColor(16, 32, 128);
}

void NoSignal::setHint(bool shown)
{
    if (m_hint == shown)
        return;
    m_hint = shown;
    update();
}

void NoSignal::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), background());
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Alone, the words stand in the middle; with the hint, a little above it.
    const QRect words = m_hint ? QRect(0, height() / 10, width(), height() / 2) : rect();
    painter.setFont(face(qMax(12, height() / 7), true));
    drawShadowed(painter, words, QStringLiteral("無訊號"));
    if (!m_hint)
        return;
    painter.setFont(face(qMax(9, height() / 17), false));
    const QRect lines(8, height() * 3 / 5, width() - 16, height() * 3 / 10);
    drawShadowed(painter, lines,
                 QStringLiteral("播放清單是空的。\n請選「程式 → 檔案設定」加入影片檔。"));
}

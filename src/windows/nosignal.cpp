// The screen's "no signal" picture.
#include "windows/nosignal.h"

#include "app/accessible.h"
#include "controller/nothingplays.h"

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
    // What the screen says, as text a screen reader reads when it shows.
    accessible::describe(this, accessible::Control(QAccessible::StaticText));
    setAccessibleName(QStringLiteral("無訊號"));
}

QString NoSignal::lines() const
{
    return m_hint ? nothingplays::emptyHint() : m_reason;
}

void NoSignal::setReason(const QString &reason)
{
    if (m_reason == reason)
        return;
    m_reason = reason;
    linesChanged();
}

void NoSignal::linesChanged()
{
    setAccessibleDescription(lines());
    update();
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
    linesChanged();
}

void NoSignal::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), background());
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Alone, the words stand in the middle; with lines under them, a little above it.
    const QString under = lines();
    const QRect words = under.isEmpty() ? rect() : QRect(0, height() / 10, width(), height() / 2);
    painter.setFont(face(qMax(12, height() / 7), true));
    drawShadowed(painter, words, QStringLiteral("無訊號"));
    if (under.isEmpty())
        return;
    painter.setFont(face(qMax(9, height() / 17), false));
    const QRect box(8, height() * 3 / 5, width() - 16, height() * 3 / 10);
    // A long path is cut in its middle, so its file name stays in sight.
    QStringList shown = under.split(QLatin1Char('\n'));
    for (QString &line : shown)
        line = painter.fontMetrics().elidedText(line, Qt::ElideMiddle, box.width());
    drawShadowed(painter, box, shown.join(QLatin1Char('\n')));
}

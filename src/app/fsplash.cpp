// The splash window: borderless, centred, with the hourglass over it while the program loads.
#include "app/fsplash.h"

#include "app/program.h"
#include "app/twips.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace {

QLabel *label(QWidget *parent, const char *name, const QString &text, Qt::Alignment alignment,
              float left, float top, float width, float height)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    // Text starts at the label's top edge and is cut at its bottom, as the window was designed.
    l->setAlignment(alignment | Qt::AlignTop);
    l->setAutoFillBackground(true);
    twips::place(l, left, top, width, height);
    return l;
}

} // namespace

fSplash::fSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("載入中..."));
    setFixedSize(twips::toPixels(5985), twips::toPixels(3630));
    // The picture's white ground goes on under it, so the labels sit on the same white.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);
    setCursor(Qt::WaitCursor);
    picture = program::picture(QStringLiteral("splash.png"));

    lLoading = label(this, "lLoading", QStringLiteral("載入中... 請稍候..."), Qt::AlignHCenter,
                     600, 3075, 4965, 165);
    lCopyright = label(this, "lCopyright", copyright(), Qt::AlignLeft, 600, 3300, 4890, 240);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(8.25);
    lCopyright->setFont(tahoma);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString fSplash::copyright()
{
    return QStringLiteral("Copyright © 2026 Quillmere. All rights reserved.");
}

void fSplash::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.drawPixmap(0, 0, picture);
}

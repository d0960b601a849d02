// The splash window.
#include "app/fsplash.h"

#include "app/program.h"
#include "app/twips.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

fSplash::fSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("載入中..."));
    setFixedSize(twips::toPixels(5985), twips::toPixels(3630));
    picture = program::picture(QStringLiteral("splash.png"));
    setCursor(Qt::WaitCursor);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void fSplash::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.drawPixmap(0, 0, picture);
}

// The splash window: borderless, centred, with the hourglass over it while the program loads.
#include "windows/fsplash.h"

#include "app/program.h"
#include "app/twips.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

Q_LOGGING_CATEGORY(lcStartup, "kadrix.startup", QtInfoMsg)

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

// Above the other windows: the main window is mapped while the splash still stands, and the
// window manager may put it, not yet painted, over the splash.
fSplash::fSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("載入中..."));
    twips::setFixedSize(this, 5985, 3630);
    // The picture's white ground goes on under it, so the labels sit on the same white.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);
    setCursor(Qt::WaitCursor);
    picture = program::picture(QStringLiteral("splash.png"));

    // 165 twips is shorter than one line of the Ming face; the label grows downwards only, to
    // the top of the copyright line.
    lLoading = label(this, "lLoading", QStringLiteral("載入中... 請稍候..."), Qt::AlignHCenter, 600,
                     3075, 4965, 225);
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

// The window system maps a window some time after show(), and a paint before that shows
// nothing; the start-up runs on without letting events run, so the paint is done here, once
// the window is exposed, and sent to the display at once.
void fSplash::showPainted(int limit)
{
    show();
    QElapsedTimer waited;
    waited.start();
    QTimer wake; // so that waiting for events never outlasts the limit
    wake.start(5);
    while (!(windowHandle() && windowHandle()->isExposed()) && waited.elapsed() < limit)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    repaint();
    QCoreApplication::processEvents();
    qCDebug(lcStartup) << "splash painted after" << waited.elapsed() << "ms";
}

void fSplash::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.drawPixmap(0, 0, picture);
}

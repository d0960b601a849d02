// The docking tick and the start-up's fit of the set on the screen.
#include "app/dock.h"

#include "app/startup.h"
#include "app/twips.h"
#include "app/xwindow.h"

#include <QLoggingCategory>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

Q_LOGGING_CATEGORY(lcDock, "kadrix.dock", QtInfoMsg)

namespace {

// A satellite the window manager iconified keeps that state through hide() and show(); it
// is taken off, or the window would be mapped iconified again. A window that is not mapped is
// kept off the taskbar anew, as the window manager forgot its states when it was withdrawn,
// and made transient for the main window again, as Qt takes that off a plain window it maps.
void showRestored(QWidget &w, const QWidget &menu)
{
    if (w.isMinimized())
        w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    const bool mapping = !w.isVisible();
    if (mapping)
        xwindow::keepOffTaskbar(&w);
    w.show();
    if (mapping)
        xwindow::keepAbove(&w, &menu);
}

// A satellite that the window manager iconified and unmapped with the main window, as its
// transient, is hidden already and left so: withdrawing it makes fvwm3 restore its owner.
// One that is still mapped (mutter marks it hidden and leaves it mapped) is hidden here.
void hideBoth(QWidget &control, QWidget &screen)
{
    for (QWidget *w : {&control, &screen})
        if (!w->isMinimized() || xwindow::mapped(w))
            w->hide();
}

// Places a satellite at a device pixel. One that is not mapped yet is placed through Qt as
// well, nearest in its own pixels, so that Qt tells the window manager the place is the
// program's and the window is mapped there instead of where the window manager would put it.
void placeAt(QWidget &w, QPoint devicePixel)
{
    if (!w.isVisible()) {
        const qreal ratio = w.devicePixelRatioF();
        w.move(qRound(devicePixel.x() / ratio), qRound(devicePixel.y() / ratio));
        (void)w.winId();
    }
    xwindow::moveTo(&w, devicePixel);
}

} // namespace

namespace dock {

docking::Geometry read(const QWidget &menu, const QRect &menuFrame, const QWidget &control,
                       const QRect &panelFrame, const QWidget &screen, const QRect &shownFrame,
                       double ratio)
{
    const auto inTwips = [ratio](int pixels) { return twips::fromDevicePixels(pixels, ratio); };
    docking::Geometry g;
    g.menuLeft = inTwips(menuFrame.x());
    g.menuTop = inTwips(menuFrame.y());
    g.menuHeight = inTwips(menuFrame.height());
    g.menuMinimised = menu.isMinimized();
    g.controlLeft = inTwips(panelFrame.x());
    g.controlTop = inTwips(panelFrame.y());
    g.controlWidth = inTwips(panelFrame.width());
    g.controlVisible = control.isVisible();
    g.controlMinimised = control.isMinimized();
    g.showLeft = inTwips(shownFrame.x());
    g.showTop = inTwips(shownFrame.y());
    g.showVisible = screen.isVisible();
    g.showMinimised = screen.isMinimized();
    return g;
}

// The places are those the X server has now, in device pixels, converted to twips at the
// screen's scale: the window manager may not have told Qt yet where a dragged main window is,
// and at twice the scale Qt's own places are rounded to even device pixels, which would leave
// a seam under a frame of an odd height.
void tick(QWidget &menu, QWidget &control, QWidget &screen)
{
    const double ratio = menu.devicePixelRatioF();
    const auto inPixels = [ratio](float value) { return twips::toDevicePixels(value, ratio); };
    const QRect panel = xwindow::frame(&control);
    const QRect shown = xwindow::frame(&screen);
    const docking::Moves moves =
        docking::plan(read(menu, xwindow::frame(&menu), control, panel, screen, shown, ratio));
    if (moves.controlLeft || moves.controlTop)
        placeAt(control, {moves.controlLeft ? inPixels(*moves.controlLeft) : panel.x(),
                          moves.controlTop ? inPixels(*moves.controlTop) : panel.y()});
    if (moves.showLeft || moves.showTop)
        placeAt(screen, {moves.showLeft ? inPixels(*moves.showLeft) : shown.x(),
                         moves.showTop ? inPixels(*moves.showTop) : shown.y()});
    if (moves.hideBoth)
        hideBoth(control, screen);
    if (moves.showControl)
        showRestored(control, menu);
    if (moves.showShow)
        showRestored(screen, menu);
    keepTogether(menu, control, screen);
}

// Window managers that keep a transient window above its owner do this themselves; the others
// (and any, for a window that was raised over the strip's satellites without the strip) have
// the satellites put back right above the main window, never higher: whatever raised the strip,
// the set comes up whole, and a set that is under another program's window stays under it.
void keepTogether(const QWidget &menu, const QWidget &control, const QWidget &screen)
{
    if (menu.isMinimized() || !control.isVisible() || !screen.isVisible())
        return;
    xwindow::keepStates(&control);
    xwindow::keepStates(&screen);
    const docking::Stacking order = xwindow::stacking();
    // A window manager that does not restack on a pager's word (fluxbox) leaves the order as
    // it was: asked once for each order, not on every tick.
    static docking::Stacking asked;
    if (order == asked
        || docking::together(order, xwindow::id(&menu), xwindow::id(&control),
                             xwindow::id(&screen)))
        return;
    asked = order;
    qCDebug(lcDock) << "satellites restacked above the main window";
    xwindow::restackAbove(&control, &menu);
    xwindow::restackAbove(&screen, &control);
}

// Qt's own frames, in its pixels: the window manager has placed the main window by then.
bool fitOnScreen(QWidget &menu, const QWidget &control, const QWidget &screen)
{
    const QScreen *onScreen = menu.screen();
    if (!onScreen)
        return false;
    const QRect available = onScreen->availableGeometry();
    const docking::Area area{twips::fromPixels(available.x()), twips::fromPixels(available.y()),
                             twips::fromPixels(available.width()),
                             twips::fromPixels(available.height())};
    const docking::Geometry g = read(menu, menu.frameGeometry(), control, control.frameGeometry(),
                                     screen, screen.frameGeometry(), 1.0);
    const docking::Area set = docking::setArea(g, twips::width(&menu), twips::height(&control),
                                               twips::width(&screen), twips::height(&screen));
    const auto place = docking::fitOnScreen(set, area);
    if (!place)
        return false;
    qCDebug(lcStartup) << "set moved onto the screen by"
                       << (place->left - set.left) / twips::perPixel
                       << (place->top - set.top) / twips::perPixel << "pixels";
    menu.move(twips::toPixels(place->left), twips::toPixels(place->top));
    return true;
}

} // namespace dock

// The docking tick, the satellites' way into sight and their stacking, and the fit of the set on a
// monitor.
#include "app/dock.h"

#include "app/framestack.h"
#include "app/screens.h"
#include "app/startup.h"
#include "app/twips.h"
#include "app/veil.h"
#include "app/wmactivity.h"
#include "app/xwindow.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QRect>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <cstdio>

Q_LOGGING_CATEGORY(lcDock, "kadrix.dock", QtInfoMsg)

namespace {

// A window that is not mapped is kept off the taskbar anew, as the window manager forgot its
// states when it was withdrawn, asks again for no decoration, as a window manager reads that when
// it takes a window on, and is made transient for the main window again, as Qt takes that off a
// plain window it maps. The border is asked off after the map, as awesome's rules give every
// window it takes on one; the map and that request reach the window manager together, so that it
// never shows the border it gave the frame.
void mapVeiled(QWidget &w, const QWidget &menu)
{
    xwindow::keepOffTaskbar(&w);
    xwindow::preferUntitled(&w);
    veil::cover(&w);
    const xwindow::ServerHeld held;
    w.show();
    xwindow::keepAbove(&w, &menu);
    xwindow::askNoBorder(&w);
}

// A satellite the window manager iconified keeps that state through hide() and show(); it
// is taken off, or the window would be mapped iconified again.
void showRestored(QWidget &w, const QWidget &menu)
{
    if (w.isMinimized())
        w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    if (w.isVisible())
        w.show();
    else
        mapVeiled(w, menu);
}

// A satellite that the window manager iconified and unmapped with the main window, as its
// transient, is hidden already and left so: withdrawing it makes fvwm3 restore its owner.
// The window manager maps it again itself as it restores the owner, while it may still be
// animating the owner's way back (openbox): it is veiled, from the minimise on, until it stands
// docked. One that is still mapped (mutter marks it hidden and leaves it mapped) is hidden here.
void hideBoth(QWidget &control, QWidget &screen)
{
    for (QWidget *w : {&control, &screen}) {
        if (!w->isMinimized() || xwindow::mapped(w))
            w->hide();
        else
            veil::cover(w);
    }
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

// After a minimise the satellites stay unmapped until the strip is back and has stood still
// for a moment: window managers animate the restore by moving the strip's frame in steps
// (openbox for about 160 ms), and satellites docked under each step would be seen away from
// where the set comes to rest.
struct Restoring
{
    bool pending = false;
    QRect strip;
    QElapsedTimer still;
};

Restoring &restoring()
{
    static Restoring r;
    return r;
}

constexpr int stripStillFor = 60; // ms, as the start-up takes a placed strip

// A strip that is not mapped yet has not begun to come back: a restore asked for right after the
// minimise finds the strip unmapped where it was, standing still, until openbox starts its
// animation from the taskbar.
bool stripSettled(const QRect &strip, bool mapped)
{
    Restoring &r = restoring();
    if (!r.pending)
        return true;
    if (!mapped) {
        r.still.invalidate();
        return false;
    }
    if (strip != r.strip || !r.still.isValid()) {
        r.strip = strip;
        r.still.start();
        return false;
    }
    if (r.still.elapsed() < stripStillFor)
        return false;
    r.pending = false;
    return true;
}

// A veiled satellite is unveiled once the X server maps it and it has stood docked for a
// moment: some window managers move a window once more just after they map it (fvwm3). One that
// the window manager never lets stand docked is unveiled after a bound all the same.
constexpr int dockedFor = 40; // ms
constexpr int veilBound = 1500; // ms

void unveilDocked(QWidget &w, bool docked)
{
    if (!veil::covered(&w) || !w.isVisible())
        return;
    const char *const since = "kadrixDockedSince";
    const qint64 now = veil::coveredFor(&w);
    if (!docked || !veil::mapped(&w)) {
        w.setProperty(since, QVariant());
    } else if (!w.property(since).isValid()) {
        w.setProperty(since, now);
    } else if (now - w.property(since).toLongLong() >= dockedFor) {
        veil::uncover(&w);
        w.setProperty(since, QVariant());
        return;
    }
    if (now < veilBound)
        return;
    veil::uncover(&w);
    w.setProperty(since, QVariant());
}

// A satellite that the window manager minimised while the strip is shown is either a step of the
// window manager's minimise of the whole set (icewm minimises an owner's transient windows before
// the owner itself, and on a loaded machine the strip's own change can reach the program a good
// while after theirs) or one minimised on its own (the window manager's key while it had the
// focus). Brought back at once, it would undo the user's minimise in the first case: icewm and
// openbox restore a transient's owner with it. It is brought back once the window manager has
// left the set's windows alone for a moment and the X server still has the strip in the normal
// state. One that was minimised when the strip was, or before it, comes back with the strip.
constexpr int windowManagerDoneAfter = 250; // ms without a change of the set's windows
const char *const minimisedSince = "kadrixMinimisedSince";

qint64 dockClock()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

qint64 &stripSeenMinimised()
{
    static qint64 at = -1;
    return at;
}

bool mayBringBack(QWidget &w, const QWidget &menu)
{
    if (!w.isVisible() || !w.isMinimized() || menu.isMinimized())
        return true;
    if (!w.property(minimisedSince).isValid())
        w.setProperty(minimisedSince, dockClock());
    if (stripSeenMinimised() >= w.property(minimisedSince).toLongLong())
        return true;
    return wmactivity::quietFor() >= windowManagerDoneAfter && !xwindow::iconic(&menu);
}

// A window manager that puts the satellites back where it wants them whenever the set places
// them (sway centres X windows on each move they ask for) leaves the set apart for good: after
// a while of placing them under a strip that stands still, the user is told, once.
constexpr int refusedFor = 2000; // ms

void noticeRefusedPlacing(bool placed, const QRect &strip)
{
    static QElapsedTimer refused;
    static QRect stood;
    static bool told = false;
    if (!placed || strip != stood) {
        stood = strip;
        refused.invalidate();
        return;
    }
    if (!refused.isValid())
        refused.start();
    if (told || refused.elapsed() < refusedFor)
        return;
    told = true;
    std::fputs("kadrix: the window manager moves the panel and the screen away from where the "
               "set places them; they cannot be docked under the main window here.\n",
               stderr);
}

// A window manager that stacks only in the order of its own list (i3 changes it only as it
// focuses a window) shows the set apart whatever a pager asks. Where it keeps its frames out of
// its own management, the X server takes a client's restack of them as it stands: the
// satellites' frames are stacked right above the strip's. Its list of its clients then no
// longer tells the order, and the X server's own is read. At the window manager's next change
// of its order it restacks only the frames above the first one that moved, and may leave a
// satellite over a window the user raised over the set: the tick its new list brings at once
// (StackingWatch) puts it back. False where a frame is the window manager's own to stack.
bool stackFrames(const QWidget &menu, const QWidget &control, const QWidget &screen)
{
    const framestack::View view = framestack::read(menu, control, screen);
    if (!view.unmanaged)
        return false;
    const std::vector<docking::Restack> restacks =
        docking::bringTogether(view.order, view.menu, view.control, view.show, view.focused);
    if (!restacks.empty()) {
        qCDebug(lcDock) << "satellites restacked above the main window by their frames";
        framestack::apply(restacks);
    }
    return true;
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
    const QRect menuFrame = xwindow::frame(&menu);
    const docking::Moves moves =
        docking::plan(read(menu, menuFrame, control, panel, screen, shown, ratio));
    // Hidden before they follow a strip that is being minimised: a satellite moved while it is
    // still mapped is seen, for a moment, wherever the window manager's animation had the strip.
    if (moves.hideBoth) {
        hideBoth(control, screen);
        restoring().pending = true;
    }
    if (moves.controlLeft || moves.controlTop)
        placeAt(control, {moves.controlLeft ? inPixels(*moves.controlLeft) : panel.x(),
                          moves.controlTop ? inPixels(*moves.controlTop) : panel.y()});
    if (moves.showLeft || moves.showTop)
        placeAt(screen, {moves.showLeft ? inPixels(*moves.showLeft) : shown.x(),
                         moves.showTop ? inPixels(*moves.showTop) : shown.y()});
    for (const QWidget *w : {&menu, &control, &screen})
        wmactivity::follow(*w);
    if (menu.isMinimized())
        stripSeenMinimised() = dockClock();
    const bool settled = moves.hideBoth || stripSettled(menuFrame, xwindow::mapped(&menu));
    const bool controlBack = mayBringBack(control, menu);
    const bool screenBack = mayBringBack(screen, menu);
    if (moves.showControl && settled && controlBack)
        showRestored(control, menu);
    if (moves.showShow && settled && screenBack)
        showRestored(screen, menu);
    noticeRefusedPlacing(moves.controlLeft || moves.controlTop || moves.showLeft || moves.showTop,
                         menuFrame);
    unveilDocked(control, !moves.controlLeft && !moves.controlTop);
    unveilDocked(screen, !moves.showLeft && !moves.showTop);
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
    // Once a window manager has left its order as it was after the set's request, the frames
    // it leaves to their clients are stacked by the set itself, at once from then on, for as
    // long as its frames are such (another window manager may have taken over since).
    static bool leftAsItWas = false;
    if (leftAsItWas) {
        leftAsItWas = stackFrames(menu, control, screen);
        if (leftAsItWas)
            return;
    }
    const docking::Stacking order = xwindow::stacking();
    // A window manager that does not restack on a pager's word (fluxbox) leaves the order as
    // it was: asked once for each order, not on every tick.
    static docking::Stacking asked;
    static QElapsedTimer askedAt;
    if (docking::together(order, xwindow::id(&menu), xwindow::id(&control),
                          xwindow::id(&screen)))
        return;
    if (order == asked) {
        // Told only by an order that stayed as it was for a while: a window manager may take
        // a moment to answer, and a tick can come right after the request.
        constexpr int answeredWithin = 200; // ms
        if (askedAt.isValid() && askedAt.elapsed() >= answeredWithin) {
            leftAsItWas = stackFrames(menu, control, screen);
            askedAt.invalidate();
        }
        return;
    }
    asked = order;
    askedAt.start();
    qCDebug(lcDock) << "satellites restacked above the main window";
    xwindow::restackAbove(&control, &menu);
    xwindow::restackAbove(&screen, &control);
}

// A restore asked for right after the minimise reaches the window manager before the next tick:
// openbox then maps the transient satellites with the strip as its animation begins, and they
// would follow the strip's steps in sight.
void veilMinimised(QWidget &control, QWidget &screen)
{
    for (QWidget *w : {&control, &screen})
        if (w->testAttribute(Qt::WA_WState_Created))
            veil::cover(w);
}

void stateChanged(QWidget &w, const QWidget &menu)
{
    if (&w == &menu) {
        if (menu.isMinimized())
            stripSeenMinimised() = dockClock();
    } else {
        w.setProperty(minimisedSince, w.isMinimized() ? QVariant(dockClock()) : QVariant());
    }
}

bool settling(const QWidget &menu, const QWidget &control, const QWidget &screen)
{
    // Satellites veiled while the main window is minimised wait for it at the timer's pace.
    return !menu.isMinimized()
           && (restoring().pending || veil::covered(&control) || veil::covered(&screen));
}

// The frames as the X server has them, on the plane all monitors share: Qt's idea of a frame's
// margins can be short of a window manager's (KWin's title bar), and a set fitted by it would
// still reach past the monitor's edge. The main window is moved by as much as the set must move.
bool fitOnScreen(QWidget &menu, const QWidget &control, const QWidget &screen)
{
    std::vector<docking::Area> monitors;
    for (const QScreen *s : QGuiApplication::screens()) {
        const QRect available = s->availableGeometry();
        monitors.push_back({twips::fromPixels(available.x()), twips::fromPixels(available.y()),
                            twips::fromPixels(available.width()),
                            twips::fromPixels(available.height())});
    }
    const double ratio = menu.devicePixelRatioF();
    const docking::Geometry g = read(menu, xwindow::frame(&menu), control, xwindow::frame(&control),
                                     screen, xwindow::frame(&screen), ratio);
    const docking::Area set = docking::setArea(g, twips::width(&menu), twips::height(&control),
                                               twips::width(&screen), twips::height(&screen));
    const auto place = screens::wholeOnOne(set, monitors);
    if (!place)
        return false;
    const QPoint by(twips::toPixels(place->left - set.left), twips::toPixels(place->top - set.top));
    qCDebug(lcStartup) << "set moved onto the screen by" << by.x() << by.y() << "pixels";
    menu.move(menu.pos() + by);
    return true;
}

} // namespace dock

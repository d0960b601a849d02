// The main window: its start-up sequence and its menu commands; the docking it drives is dock.*.
#include "windows/fmenu.h"

#include "app/autostart.h"
#include "app/dock.h"
#include "windows/fabout.h"
#include "windows/fsplash.h"
#include "app/program.h"
#include "app/registry.h"
#include "app/stackingwatch.h"
#include "app/startup.h"
#include "app/twips.h"
#include "app/veil.h"
#include "app/xwindow.h"
#include "windows/fcontrol.h"
#include "controller/set.h"
#include "windows/fsetting.h"
#include "windows/fshow.h"

#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWindow>

fMenu::fMenu(Set &set, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowCloseButtonHint)
    , m_set(set)
{
    setWindowTitle(QStringLiteral("Velmora"));
    setWindowIcon(program::icon());
    // Fixed single border: the design client size, which the start-up replaces.
    twips::setFixedSize(this, 4710, 3225);

    mnuBar0 = menuBar()->addMenu(QStringLiteral("程式(&P)"));
    mnuFileSetting = mnuBar0->addAction(QStringLiteral("檔案設定(&F)..."));
    mnuAutoStart = mnuBar0->addAction(QStringLiteral("登入時自動啟動(&L)"));
    mnuAutoStart->setCheckable(true);
    mnuAutoStart->setChecked(autostart::enabled());
    mnuBar0->addSeparator();
    mnuExit = mnuBar0->addAction(QStringLiteral("離開(&X)"));
    mnuBar1 = menuBar()->addMenu(QStringLiteral("說明(&H)"));
    mnuAbout = mnuBar1->addAction(QStringLiteral("關於(&A)..."));
    // The two dialogs open once the menu's action has returned: a screen reader that presses the
    // item gets its answer at once instead of waiting until the modal dialog closes.
    connect(mnuFileSetting, &QAction::triggered, this, &fMenu::mnuFileSetting_Click,
            Qt::QueuedConnection);
    connect(mnuAutoStart, &QAction::triggered, this, &fMenu::mnuAutoStart_Click);
    // The entry is the desktop's as much as the set's: its own settings may remove or switch
    // it off while the set runs.
    connect(mnuBar0, &QMenu::aboutToShow, this,
            [this] { mnuAutoStart->setChecked(autostart::enabled()); });
    connect(mnuExit, &QAction::triggered, this, &fMenu::mnuExit_Click);
    connect(mnuAbout, &QAction::triggered, this, &fMenu::mnuAbout_Click, Qt::QueuedConnection);

    tmrCheckPos = new QTimer(this);
    tmrCheckPos->setInterval(100);
    connect(tmrCheckPos, &QTimer::timeout, this, &fMenu::tmrCheckPos_Timer);
    tmrCheckPos->start();
    m_settleCheck = new QTimer(this);
    m_settleCheck->setSingleShot(true);
    m_settleCheck->setInterval(25);
    connect(m_settleCheck, &QTimer::timeout, this, &fMenu::tmrCheckPos_Timer);
    // A change of the window manager's stacking is answered at once, once for a burst of them.
    auto *restacked = new QTimer(this);
    restacked->setSingleShot(true);
    restacked->setInterval(0);
    connect(restacked, &QTimer::timeout, this, &fMenu::tmrCheckPos_Timer);
    connect(new StackingWatch(this), &StackingWatch::changed, restacked, [restacked] {
        if (!restacked->isActive())
            restacked->start();
    });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &fMenu::raiseSetWith);
    watchScreens();
}

// The satellites are loaded and sized before anything of the set is mapped, and placed only
// once the window manager has framed and placed the main window, so that none of them is ever
// seen away from the set.
void fMenu::Load()
{
    // Pending events run here, the splash's paint among them, for as long as it takes the
    // window system to map the splash and no longer than a moment.
    registry::get<fSplash>().showPainted(500);
    setHeight(660.0f);
    fControl &control = registry::get<fControl>(m_set);
    fShow &screen = registry::get<fShow>(m_set);
    // The main window keeps the focus the desktop gives the program at its start.
    control.setAttribute(Qt::WA_ShowWithoutActivating);
    screen.setAttribute(Qt::WA_ShowWithoutActivating);
    setWidth(static_cast<float>(twips::width(&control) + twips::width(&screen)));
    control.installEventFilter(this);
    screen.installEventFilter(this);
    show();
    startup::waitUntil([this] { return windowHandle() && windowHandle()->isExposed(); }, 1000);
    startup::waitUntilPlaced(*this);
    fitToFrame();
    m_fitPending = true;
    const QRect framed = xwindow::frame(this);
    if (fitSetOnScreen())
        startup::waitUntil(
            [this, framed] { return xwindow::frame(this).topLeft() != framed.topLeft(); }, 300);
    m_startedUp = true;
    // The docking tick's own sums place both satellites and then show them; the splash stays
    // until they are seen, docked.
    tmrCheckPos_Timer();
    startup::waitUntil([this] {
        return !dock::settling(*this, registry::get<fControl>(m_set), registry::get<fShow>(m_set));
    }, 1000);
    qCDebug(lcStartup) << "start-up done";
    registry::unload<fSplash>();
}

void fMenu::setHeight(float value)
{
    m_height = value;
    fitToFrame();
}

void fMenu::setWidth(float value)
{
    m_width = value;
    fitToFrame();
}

// The window manager tells the frame's size only after the window is shown, and may change
// it later (a theme change); each time, and on every docking tick, the outer size is fitted
// again.
// The height stands for a title bar and a menu bar at 96 dpi. Window managers draw their
// frames in device pixels whatever Qt's scale, so the height is held in device pixels too:
// at twice the scale the menu bar, twice as tall, takes the place, instead of leaving the part
// of the height that the frame no longer fills as an empty band under the menu.
// A minimised main window is left as it is: Qt maps a minimised window again when it resizes it,
// and the window manager takes that for a restore (awesome does).
void fMenu::fitToFrame()
{
    if (isMinimized())
        return;
    if (m_height > 0) {
        // The frame as the window manager tells it now: Qt's own idea of it may stay at none
        // when the window manager tells it only after Qt last looked (Enlightenment does).
        const double ratio = devicePixelRatioF();
        const QMargins extents = xwindow::frameExtents(this);
        const int frame = qRound(extents.top() / ratio) + qRound(extents.bottom() / ratio);
        const int outer = qRound(twips::toPixels(m_height) / devicePixelRatio());
        const int client = std::max(outer - frame, menuBar()->sizeHint().height());
        if (height() != client || minimumHeight() != client || maximumHeight() != client)
            setFixedHeight(client);
        // A window manager may keep the client taller than asked (KWin makes it at least as tall
        // as its title bar). The menu then sits at the bottom, over the satellites, and what was
        // added lies between it and the title bar in the strip's own colour, instead of an empty
        // band under the menu's line.
        const int extra = std::max(0, height() - menuBar()->sizeHint().height());
        if (contentsMargins() != QMargins(0, extra, 0, 0))
            setContentsMargins(0, extra, 0, 0);
    }
    if (m_width > 0) {
        // In device pixels: at twice the scale a border of one device pixel is half a pixel
        // of Qt's, and the strip would end short of the satellites.
        const double ratio = devicePixelRatioF();
        const QMargins extents = xwindow::frameExtents(this);
        const int frame = extents.left() + extents.right();
        const int outer = twips::toDevicePixels(m_width, ratio) + satelliteBorders();
        const int client = qRound(std::max(0, outer - frame) / ratio);
        if (width() != client || minimumWidth() != client || maximumWidth() != client)
            setFixedWidth(client);
    }
}

// A window manager that frames the satellites whatever they ask (fvwm3's default configuration
// titles them, a user's own rules may add borders) makes them wider by their borders: the strip
// takes those widths too, so that the set stays one rectangle. While they are hidden (after a
// minimise, until the strip is back and still) the strip keeps the widths they had, instead of
// narrowing and widening again under the user's eyes.
int fMenu::satelliteBorders()
{
    const QWidget *control = registry::find<fControl>();
    const QWidget *screen = registry::find<fShow>();
    if (!control || !screen || !control->isVisible() || !screen->isVisible())
        return m_satelliteBorders;
    int borders = 0;
    for (const QWidget *w : {control, screen}) {
        const QMargins extents = xwindow::frameExtents(w);
        borders += extents.left() + extents.right();
    }
    m_satelliteBorders = borders;
    return borders;
}

bool fMenu::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::WindowStateChange)
        dock::stateChanged(*this, *this);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        if (isMinimized() && m_startedUp)
            veilSatellites();
        fitToFrame();
        break;
    case QEvent::Paint:
        // The first paint comes once the window is mapped and exposed: the user sees it.
        if (!m_painted) {
            m_painted = true;
            qCDebug(lcStartup) << "main window shown";
        }
        break;
    default:
        break;
    }
    return handled;
}

// The set's keys work here too: the main window is where the desktop puts the keyboard
// focus at the start, and a user without a mouse has no other way to the screen.
void fMenu::keyPressEvent(QKeyEvent *event)
{
    if (!m_set.keyPress(*event))
        QMainWindow::keyPressEvent(event);
}

void fMenu::mnuFileSetting_Click()
{
    openSettings({});
}

void fMenu::OpenFiles(const QStringList &lines)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    if (!lines.isEmpty())
        openSettings(lines);
}

void fMenu::openSettings(const QStringList &lines)
{
    if (registry::isLoaded<fSetting>()) {
        fSetting &open = registry::get<fSetting>(m_set);
        open.addOffered(lines);
        open.raise();
        open.activateWindow();
        return;
    }
    m_set.openingSettings();
    fSetting &dialog = registry::get<fSetting>(m_set);
    dialog.addOffered(lines);
    dialog.exec();
    registry::unload<fSetting>();
}

// The check mark always shows what is on the disk, whether the change was made or not. The
// message opens once the command has returned, so that whatever chose the command (a screen
// reader among them) is not held until the message is closed.
void fMenu::mnuAutoStart_Click(bool on)
{
    QString why;
    const bool done = autostart::setEnabled(on, &why);
    mnuAutoStart->setChecked(autostart::enabled());
    if (done)
        return;
    const QString text = (on ? QStringLiteral("無法設定登入時自動啟動：%1\n檔案：%2")
                             : QStringLiteral("無法取消登入時自動啟動：%1\n檔案：%2"))
                             .arg(why, QDir::toNativeSeparators(autostart::path()));
    QTimer::singleShot(
        0, this, [this, text] { QMessageBox::warning(this, QStringLiteral("Velmora"), text); });
}

void fMenu::mnuExit_Click()
{
    close();
}

// The menu can still be pressed through the accessibility interface while the About window is
// open; a second opening would unload the window under the first one's modal loop.
void fMenu::mnuAbout_Click()
{
    if (registry::isLoaded<fAbout>() && registry::get<fAbout>().isVisible()) {
        fAbout &open = registry::get<fAbout>();
        open.raise();
        open.activateWindow();
        return;
    }
    registry::get<fAbout>().exec();
    registry::unload<fAbout>();
}

void fMenu::closeEvent(QCloseEvent *event)
{
    event->accept();
    program::end();
}

// The window manager places the main window alone, and a set hanging under it may reach past
// the screen's edges. Once the window manager has placed it (the window is then exposed), the
// main window is moved so that the whole set lies on a monitor; that is done once, and again
// only when the monitors change, so a set the user moves partly off the screen later stays
// where they put it.
bool fMenu::fitSetOnScreen()
{
    if (isMinimized() || !windowHandle() || !windowHandle()->isExposed())
        return false;
    m_fitPending = false;
    return dock::fitOnScreen(*this, registry::get<fControl>(m_set), registry::get<fShow>(m_set));
}

void fMenu::tmrCheckPos_Timer()
{
    // A window manager may tell the frame's size after the last move or resize it sends (mutter
    // does at times), and Qt sends no event when only the frame changes: the tick fits again.
    fitToFrame();
    if (!m_startedUp)
        return;
    constexpr int keptWholeFor = 3000; // ms after the screens changed
    if (m_fitPending || (m_screensChanged.isValid() && m_screensChanged.elapsed() < keptWholeFor))
        fitSetOnScreen();
    fControl &control = registry::get<fControl>(m_set);
    fShow &screen = registry::get<fShow>(m_set);
    dock::tick(*this, control, screen);
    if (dock::settling(*this, control, screen))
        m_settleCheck->start(25);
}

// A window manager that places a satellite where it sees fit maps its frame there: the
// satellite is veiled, but a frame with decorations is seen until the satellite is put back,
// which is done at once instead of at the next tick.
bool fMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Move && veil::covered(static_cast<QWidget *>(watched)))
        m_settleCheck->start(0);
    if (event->type() == QEvent::WindowStateChange)
        dock::stateChanged(*static_cast<QWidget *>(watched), *this);
    if (event->type() == QEvent::WindowStateChange && static_cast<QWidget *>(watched)->isMinimized()
        && m_startedUp)
        veilSatellites();
    return QMainWindow::eventFilter(watched, event);
}

void fMenu::veilSatellites()
{
    if (!registry::isLoaded<fControl>() || !registry::isLoaded<fShow>() || program::ending())
        return;
    dock::veilMinimised(registry::get<fControl>(m_set), registry::get<fShow>(m_set));
    m_settleCheck->start(0);
}

void fMenu::watchScreens()
{
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen *added) {
        watchScreen(added);
        screensChanged();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, &fMenu::screensChanged);
    for (QScreen *s : QGuiApplication::screens())
        watchScreen(s);
}

void fMenu::watchScreen(QScreen *s)
{
    connect(s, &QScreen::geometryChanged, this, &fMenu::screensChanged);
    connect(s, &QScreen::availableGeometryChanged, this, &fMenu::screensChanged);
}

void fMenu::screensChanged()
{
    qCDebug(lcStartup) << "screens changed:" << QGuiApplication::screens().size() << "monitors";
    m_screensChanged.start();
    // A set minimised meanwhile is fitted once it is back.
    m_fitPending = true;
}

bool fMenu::inSet(const QWindow *window) const
{
    if (!window)
        return false;
    if (window == windowHandle())
        return true;
    if (registry::isLoaded<fControl>() && window == registry::get<fControl>(m_set).windowHandle())
        return true;
    return registry::isLoaded<fShow>() && window == registry::get<fShow>(m_set).windowHandle();
}

// Window managers raise only the window the user clicked or chose, with the windows transient
// for it: the satellites come up with the main window. A satellite chosen from outside the set
// (a click on the bezel) comes up alone; the main window is raised to it, and the satellites
// with it. The satellites themselves are never raised: a window manager that keeps a program
// from raising a window over the active program's flags such a window as wanting attention
// (icewm), and the docking tick puts them back above the main window wherever it stands.
void fMenu::raiseSetWith(QWindow *focused)
{
    // Only an activation from outside the set raises it: a raise can make a window manager
    // activate the raised window (xfwm4), and raising again on that would keep the focus in
    // the set for ever. A focus change while the set is torn down must not make a satellite
    // afresh.
    const bool cameFromOutside = !m_setActive;
    m_setActive = inSet(focused);
    if (!m_setActive || !cameFromOutside || !m_startedUp || program::ending()
        || !registry::isLoaded<fControl>() || !registry::isLoaded<fShow>())
        return;
    if (focused != windowHandle() && isVisible() && !isMinimized()) {
        // Raised the program's way too, for a window manager that does not follow a pager.
        raise();
        xwindow::raise(this);
    }
    dock::keepTogether(*this, registry::get<fControl>(m_set), registry::get<fShow>(m_set));
}

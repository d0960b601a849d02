// The main window, its start-up sequence, its menu commands and the docking of the satellites.
#include "app/fmenu.h"

#include "app/autostart.h"
#include "app/docking.h"
#include "app/fabout.h"
#include "app/fsplash.h"
#include "app/program.h"
#include "app/registry.h"
#include "app/twips.h"
#include "controller/fcontrol.h"
#include "playlist/fsetting.h"
#include "screen/fshow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

// A satellite the window manager iconified keeps that state through hide() and show(); it
// is taken off, or the window would be mapped iconified again.
void showRestored(QWidget &w)
{
    if (w.isMinimized())
        w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    w.show();
}

// Debug lines that time the start-up from outside; off unless QT_LOGGING_RULES turns them on.
Q_LOGGING_CATEGORY(lcStartup, "kadrix.startup", QtInfoMsg)
} // namespace

fMenu::fMenu(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowCloseButtonHint)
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
}

void fMenu::Load()
{
    // Pending events run here, the splash's paint among them, for as long as it takes the
    // window system to map the splash and no longer than a moment.
    registry::get<fSplash>().showPainted(500);
    setHeight(660.0f);
    show();
    registry::get<fControl>().show();
    fControl &control = registry::get<fControl>();
    twips::setLeft(&control, twips::left(this));
    twips::setTop(&control, static_cast<float>(twips::height(this) + twips::top(this)));
    fShow &screen = registry::get<fShow>();
    screen.show();
    twips::setLeft(&screen, static_cast<float>(twips::width(&control) + twips::left(this)));
    twips::setTop(&screen, static_cast<float>(twips::height(this) + twips::top(this)));
    setWidth(static_cast<float>(twips::width(&control) + twips::width(&screen)));
    m_fitPending = true;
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
void fMenu::fitToFrame()
{
    if (m_height > 0) {
        const int frame = frameGeometry().height() - height();
        const int outer = qRound(twips::toPixels(m_height) / devicePixelRatio());
        const int client = std::max(outer - frame, menuBar()->sizeHint().height());
        if (height() != client || minimumHeight() != client || maximumHeight() != client)
            setFixedHeight(client);
    }
    if (m_width > 0) {
        const int client =
            std::max(0, twips::toPixels(m_width) - (frameGeometry().width() - width()));
        if (width() != client || minimumWidth() != client || maximumWidth() != client)
            setFixedWidth(client);
    }
}

bool fMenu::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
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
    if (!registry::get<fControl>().keyPress(*event))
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
        fSetting &open = registry::get<fSetting>();
        open.addOffered(lines);
        open.raise();
        open.activateWindow();
        return;
    }
    registry::get<fControl>().igSOff_Click();
    fSetting &dialog = registry::get<fSetting>();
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
// main window is moved so that the whole set lies on its screen; that is done once, so a set
// the user moves partly off the screen later stays where they put it.
void fMenu::fitSetOnScreen()
{
    if (isMinimized() || !windowHandle() || !windowHandle()->isExposed())
        return;
    m_fitPending = false;
    const QScreen *onScreen = screen();
    if (!onScreen)
        return;
    const QRect available = onScreen->availableGeometry();
    const docking::Area area{twips::fromPixels(available.x()), twips::fromPixels(available.y()),
                             twips::fromPixels(available.width()),
                             twips::fromPixels(available.height())};
    fControl &control = registry::get<fControl>();
    fShow &screenWindow = registry::get<fShow>();
    docking::Geometry g;
    g.menuLeft = twips::left(this);
    g.menuTop = twips::top(this);
    g.menuHeight = twips::height(this);
    g.controlWidth = twips::width(&control);
    const docking::Area set =
        docking::setArea(g, twips::width(this), twips::height(&control),
                         twips::width(&screenWindow), twips::height(&screenWindow));
    if (const auto place = docking::fitOnScreen(set, area)) {
        qCDebug(lcStartup) << "set moved onto the screen by" << (place->left - set.left) / 15
                           << (place->top - set.top) / 15 << "pixels";
        twips::setLeft(this, place->left);
        twips::setTop(this, place->top);
    }
}

void fMenu::tmrCheckPos_Timer()
{
    // A window manager may tell the frame's size after the last move or resize it sends (mutter
    // does at times), and Qt sends no event when only the frame changes: the tick fits again.
    fitToFrame();
    if (m_fitPending)
        fitSetOnScreen();
    fControl &control = registry::get<fControl>();
    fShow &screen = registry::get<fShow>();
    docking::Geometry g;
    g.menuLeft = twips::left(this);
    g.menuTop = twips::top(this);
    g.menuHeight = twips::height(this);
    g.menuMinimised = isMinimized();
    g.controlLeft = twips::left(&control);
    g.controlTop = twips::top(&control);
    g.controlWidth = twips::width(&control);
    g.controlVisible = control.isVisible();
    g.controlMinimised = control.isMinimized();
    g.showLeft = twips::left(&screen);
    g.showTop = twips::top(&screen);
    g.showVisible = screen.isVisible();
    g.showMinimised = screen.isMinimized();

    const docking::Moves moves = docking::plan(g);
    if (moves.controlLeft)
        twips::setLeft(&control, *moves.controlLeft);
    if (moves.controlTop)
        twips::setTop(&control, *moves.controlTop);
    if (moves.showLeft)
        twips::setLeft(&screen, *moves.showLeft);
    if (moves.showTop)
        twips::setTop(&screen, *moves.showTop);
    if (moves.hideBoth) {
        control.hide();
        screen.hide();
    }
    if (moves.showControl)
        showRestored(control);
    if (moves.showShow)
        showRestored(screen);
}

// The main window: a strip with the title bar and the menu, the only window with a taskbar
// button. Its Load runs the program's start-up; its close ends the program.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>

class QAction;
class QScreen;
class Set;
class QTimer;
class QWindow;

class fMenu : public QMainWindow
{
    Q_OBJECT
public:
    // The menu's commands and keys go to the set, and the windows it opens show it.
    explicit fMenu(Set &set, QWidget *parent = nullptr);

    void Load();

    QTimer *tmrCheckPos = nullptr;
    QMenu *mnuBar0 = nullptr;
    QMenu *mnuBar1 = nullptr;
    QAction *mnuFileSetting = nullptr;
    QAction *mnuAutoStart = nullptr; // checked while the desktop starts the set at login
    QAction *mnuExit = nullptr;
    QAction *mnuAbout = nullptr;

    // Outer size in twips. The height is never less than the frame and the menu bar need, so
    // that a tall title bar cannot cut the menu.
    void setHeight(float twips);
    void setWidth(float twips);

    void mnuFileSetting_Click();
    // A later start of the program reached this set: the set comes to the front and, when
    // files came along (lines as commandline.h gives them), the file settings dialog opens
    // with them appended, or takes them when it is open already.
    void OpenFiles(const QStringList &lines);
    void mnuAutoStart_Click(bool on);
    void mnuExit_Click();
    void mnuAbout_Click();
    void tmrCheckPos_Timer();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitToFrame();
    int satelliteBorders();
    // The set was minimised: the satellites are veiled until they stand docked again.
    void veilSatellites();
    // One of the set's windows became the active window: the other two come up with it.
    void raiseSetWith(QWindow *focused);
    bool inSet(const QWindow *window) const;
    // True when it moved the main window.
    bool fitSetOnScreen();
    void openSettings(const QStringList &lines);
    // Monitors coming, going or changing size: for a while after, the set is kept whole on the
    // nearest monitor, as the window manager may move its windows on its own first.
    void watchScreens();
    void watchScreen(QScreen *screen);
    void screensChanged();

    Set &m_set;
    // Set by the start-up and by a change of the monitors, cleared once the set has been fitted
    // onto a monitor.
    bool m_fitPending = false;
    int m_satelliteBorders = 0; // device pixels, as last seen with both satellites shown
    float m_height = 0;
    float m_width = 0;
    bool m_painted = false; // for the start-up's log line
    // Until the start-up has placed the satellites, no tick shows them: they are first mapped
    // docked.
    bool m_startedUp = false;
    // Whether the active window is one of the set's. Qt tells that the focus left the program
    // only once it has stayed away for a moment (400 ms on X).
    bool m_setActive = false;
    // Ticks that come quicker while a satellite is on its way into sight.
    QTimer *m_settleCheck = nullptr;
    QElapsedTimer m_screensChanged; // valid once the screens have changed
};

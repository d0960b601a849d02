// The control panel: the power switch and the volume knob drawn on black, their hot spots,
// the playlist in memory with the current index, and the start-up that restores the set.
#pragma once

#include "app/screensaverinhibitor.h"
#include "controller/entrylist.h"
#include "controller/set.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <functional>

class PlaylistFollow;
class QKeyEvent;
class QLabel;

class fControl : public QWidget, public SetPanel
{
    Q_OBJECT
public:
    // The panel shows the set and hands it its clicks and keys.
    explicit fControl(Set &set, QWidget *parent = nullptr);
    ~fControl() override;

    void Load();

    Set &set() { return m_set; }

private:
    Set &m_set;

public:
    // The set's list and index, under the names the rest of the program knows them by.
    EntryList &lstFile = m_set.list;
    qint16 &NowIndex = m_set.index;
    void LoadList();
    // Keeps the list as the playlist file says while the set runs (controller/playlistfollow.h).
    PlaylistFollow *playlistFollow() const { return m_playlistFollow; }

    void igSOff_Click();
    void igSOn_Click();
    void igSVol1_Click();
    void igSVol2_Click();
    void igSVol3_Click();

    // The set's keys (Set::keyPress) in words, the panel's tooltip.
    static QString keysHint();
    void takeFocus(bool forward) override;

    // The visible images, the hidden holders of their pictures and the hot spots.
    QLabel *igSwitch = nullptr;
    QLabel *igSpk = nullptr;
    QLabel *igVolume = nullptr;
    QPixmap igOff, igOn, igVol1, igVol2, igVol3;
    QWidget *igSOff = nullptr;
    QWidget *igSOn = nullptr;
    QWidget *igSVol1 = nullptr;
    QWidget *igSVol2 = nullptr;
    QWidget *igSVol3 = nullptr;

    // The panel's click areas, its keys and its focus mark take the user's input; the clicks
    // hand the keyboard focus on to the screen.
    void clicked();
    // The wheel at a point of the panel, in pixels: over the knob it turns it a step a notch,
    // away from the user louder. False elsewhere.
    bool turnByWheel(const QPointF &at, int delta);

protected:
    void focusInEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void passFocusToScreen();
    void showSwitch(bool on, bool changed) override;
    void showKnob(int position, int was) override;
    void placeFocusMark();
    void announceChange(const QString &text);
    void announcePending();
    void describeControls();

    // The switch or the knob holds the keyboard focus, reached by Tab: the panel keeps it.
    bool m_keyboardFocus = false;
    QWidget *m_focusMark = nullptr;
    QMetaObject::Connection m_focusFollow;
    int m_wheel = 0;
    QElapsedTimer m_lastClick;
    QTimer m_settle;
    QString m_pendingAnnouncement;

    PlaylistFollow *m_playlistFollow = nullptr;
    // While the set is switched on, the desktop does not blank the screen.
    ScreenSaverInhibitor m_keepScreenOn;
};

// The control panel: the power switch and the volume knob drawn on black, their hot spots,
// the playlist in memory with the current index, and the start-up that restores the set.
#pragma once

#include "controller/entrylist.h"

#include <QPixmap>
#include <QWidget>

class QLabel;

class fControl : public QWidget
{
    Q_OBJECT
public:
    explicit fControl(QWidget *parent = nullptr);

    void Load();

    EntryList lstFile;
    qint16 NowIndex = 0;
    void LoadList();

    void igSOff_Click();
    void igSOn_Click();
    void igSVol1_Click();
    void igSVol2_Click();
    void igSVol3_Click();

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

protected:
    void focusInEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void passFocusToScreen();
    QWidget *hotSpot(const char *name, int left, int top, int width, int height,
                     void (fControl::*onClick)());
};

// The docking of the set: what a tick of the main window's docking timer reads from the X
// server and does with the panel and the screen, and the fit of the set whole on a monitor at
// start and when the monitors change. The sums themselves are docking::plan,
// screens::wholeOnOne and docking::fitOnScreen.
#pragma once

#include "app/docking.h"

class QRect;
class QWidget;

namespace dock {

// Where the three windows stand, in twips, from their outer frames in device pixels at
// `ratio` device pixels to the device-independent one.
docking::Geometry read(const QWidget &menu, const QRect &menuFrame, const QWidget &control,
                       const QRect &panelFrame, const QWidget &screen, const QRect &shownFrame,
                       double ratio);

// One docking tick: each satellite put back under the main window, both hidden while it is
// minimised and shown otherwise.
void tick(QWidget &menu, QWidget &control, QWidget &screen);

// The main window or a satellite was just minimised: the satellites are veiled at once, before
// a window manager that iconified them with the main window can map them again with it.
void veilMinimised(QWidget &control, QWidget &screen);

// The window manager changed the state of a window of the set (the main window or a
// satellite): when a satellite was minimised against when the main window was tells whether it
// goes down with the main window or on its own.
void stateChanged(QWidget &w, const QWidget &menu);

// Puts the satellites back right above the main window in the stacking order where another
// window has come between them.
void keepTogether(const QWidget &menu, const QWidget &control, const QWidget &screen);

// Whether a satellite is still on its way into sight (veiled until it stands docked, or held
// unmapped until a restored main window stands still): ticks then come quicker than the timer's.
bool settling(const QWidget &menu, const QWidget &control, const QWidget &screen);

// Moves the main window so that the whole docked set lies on one monitor, the nearest, when it
// lies whole on none; true when it moved it.
bool fitOnScreen(QWidget &menu, const QWidget &control, const QWidget &screen);

} // namespace dock

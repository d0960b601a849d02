// The set's frames as the X server stacks them, for a window manager that leaves them to their
// clients: one that makes its frames override-redirect (i3: "our own frames should not be
// managed") and stacks only in the order of its own list, whatever a pager asks, lets a
// client's restack of a frame through to the X server, and shows the set apart otherwise.
#pragma once

#include "app/docking.h"

#include <cstdint>

class QWidget;

namespace framestack {

// What the X server has now, in one look.
struct View
{
    // Its mapped children of the root, bottom first: what it shows, in the order it shows it.
    docking::Stacking order;
    // The strip's, the panel's and the screen's frames: each window's ancestor that is a child
    // of the root.
    std::uint32_t menu = 0, control = 0, show = 0;
    // Every one of the three a frame around its window that the window manager keeps out of
    // its own management (override-redirect): a frame it manages is never touched behind its
    // back.
    bool unmanaged = false;
    // The input focus in one of the set's windows.
    bool focused = false;
};

// Empty where the program does not run on X or a window has no native window yet.
View read(const QWidget &menu, const QWidget &control, const QWidget &screen);

// Applies the restacks to the frames on the X server.
void apply(const std::vector<docking::Restack> &restacks);

} // namespace framestack

// The sums that keep the panel and the screen docked under the main window, apart from any
// window so that they can be checked on their own.
#pragma once

#include <optional>

namespace docking {

// What one tick reads, in twips as single precision.
struct Geometry {
    float menuLeft = 0, menuTop = 0, menuHeight = 0;
    bool menuMinimised = false;
    float controlLeft = 0, controlTop = 0, controlWidth = 0;
    bool controlVisible = false;
    // Iconified by the window manager (its window menu, a taskbar): still visible to Qt, but
    // not on the screen.
    bool controlMinimised = false;
    float showLeft = 0, showTop = 0;
    bool showVisible = false;
    bool showMinimised = false;
};

// What the tick writes: a position only where it differs, exactly compared.
struct Moves {
    std::optional<float> controlLeft, controlTop, showLeft, showTop;
    bool hideBoth = false;
    // Shown means mapped and not iconified: a minimised satellite is restored.
    bool showControl = false;
    bool showShow = false;
};

Moves plan(const Geometry &g);

} // namespace docking

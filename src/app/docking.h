// The sums that keep the panel and the screen docked under the main window, apart from any
// window so that they can be checked on their own.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace docking {

// What one tick reads, in twips as single precision.
struct Geometry
{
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
struct Moves
{
    std::optional<float> controlLeft, controlTop, showLeft, showTop;
    bool hideBoth = false;
    // Shown means mapped and not iconified: a minimised satellite is restored.
    bool showControl = false;
    bool showShow = false;
};

Moves plan(const Geometry &g);

// A rectangle in twips: an outer frame, or a screen's area.
struct Area
{
    float left = 0, top = 0, width = 0, height = 0;
};

// The area the docked set covers: the main window's frame and, under it, the two satellites.
Area setArea(const Geometry &g, float menuWidth, float controlHeight, float showWidth,
             float showHeight);

struct Place
{
    float left = 0, top = 0;
    bool operator==(const Place &) const = default;
};

// Where the main window goes so that the whole set lies on the screen's area; nothing when it
// does already. A set larger than the screen keeps its top-left corner, with the title bar and
// the menu, on it.
std::optional<Place> fitOnScreen(const Area &set, const Area &screen);

// The window manager's stacking order, bottom first, as it lists its clients.
using Stacking = std::vector<std::uint32_t>;

// Whether the set stands together in the stacking order: the satellites the list holds right
// above the main window, in either order, with no other program's window between. A satellite
// the list does not hold (not mapped) is not asked for, and a list without the main window
// (not mapped, or a window manager that keeps no such list) says nothing against the set.
bool together(const Stacking &order, std::uint32_t menu, std::uint32_t control,
              std::uint32_t show);

// One window stacked right above or right below a sibling.
struct Restack
{
    std::uint32_t window = 0, sibling = 0;
    bool above = true;
    bool operator==(const Restack &) const = default;
};

// The restacks, in order, that bring the set together where it stands apart in the order: the
// satellites right above the strip, the panel first. Where the set holds the focus and a
// satellite stands above another program's window that the strip is under, the user chose that
// satellite, and the strip comes up right under it first; without the focus the set goes
// no higher than the strip stands.
std::vector<Restack> bringTogether(const Stacking &order, std::uint32_t menu,
                                   std::uint32_t control, std::uint32_t show, bool focused);

} // namespace docking

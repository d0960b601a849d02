// Each sum is formed from single-precision values and kept in single precision, so a satellite
// that nobody moved compares equal and causes no write.
#include "app/docking.h"

#include <algorithm>

namespace docking {

// A coordinate is set only where it differs from the docked place, and an empty one means no
// write. Positions are planned even while the main window is minimised.
Moves plan(const Geometry &g)
{
    Moves m;
    if (g.controlLeft != g.menuLeft)
        m.controlLeft = g.menuLeft;
    const float below = static_cast<float>(g.menuTop + g.menuHeight);
    if (below != g.controlTop)
        m.controlTop = static_cast<float>(g.menuHeight + g.menuTop);
    // Counted from the main window's left edge, not the panel's present one, so a panel out of
    // place does not lead the screen astray.
    const float rightOfPanel = static_cast<float>(g.menuLeft + g.controlWidth);
    if (rightOfPanel != g.showLeft)
        m.showLeft = static_cast<float>(g.controlWidth + g.menuLeft);
    if (below != g.showTop)
        m.showTop = static_cast<float>(g.menuHeight + g.menuTop);
    if (g.menuMinimised) {
        m.hideBoth = true;
    } else {
        m.showControl = !g.controlVisible || g.controlMinimised;
        m.showShow = !g.showVisible || g.showMinimised;
    }
    return m;
}

Area setArea(const Geometry &g, float menuWidth, float controlHeight, float showWidth,
             float showHeight)
{
    Area a;
    a.left = g.menuLeft;
    a.top = g.menuTop;
    // The satellites stand side by side, so their widths add: a menu of 500, a panel of 300 and a
    // screen of 400 give 700.
    a.width = std::max(menuWidth, static_cast<float>(g.controlWidth + showWidth));
    a.height = static_cast<float>(g.menuHeight + std::max(controlHeight, showHeight));
    return a;
}

std::optional<Place> fitOnScreen(const Area &set, const Area &screen)
{
    Place p{set.left, set.top};
    const float right = set.left + set.width, screenRight = screen.left + screen.width;
    if (right > screenRight)
        p.left -= right - screenRight;
    // Checked after the right edge so that the left one wins: a set 1200 wide at 0 on a screen
    // 1000 wide goes to -200, then back to 0.
    if (p.left < screen.left)
        p.left = screen.left;
    const float bottom = set.top + set.height, screenBottom = screen.top + screen.height;
    if (bottom > screenBottom)
        p.top -= bottom - screenBottom;
    if (p.top < screen.top)
        p.top = screen.top;
    if (p == Place{set.left, set.top})
        return std::nullopt;
    return p;
}

bool together(const Stacking &order, std::uint32_t menu, std::uint32_t control,
              std::uint32_t show)
{
    const auto strip = std::find(order.begin(), order.end(), menu);
    if (strip == order.end())
        return true;
    const auto listed = [&order](std::uint32_t w) {
        return std::find(order.begin(), order.end(), w) != order.end();
    };
    const auto count = static_cast<std::ptrdiff_t>(listed(control) + listed(show));
    // Too few windows above the strip means a listed satellite lies below it; returning here also
    // keeps the range below inside the list.
    if (std::distance(strip, order.end()) - 1 < count)
        return false;
    return std::all_of(strip + 1, strip + 1 + count,
                       [control, show](std::uint32_t w) { return w == control || w == show; });
}

std::vector<Restack> bringTogether(const Stacking &order, std::uint32_t menu,
                                   std::uint32_t control, std::uint32_t show, bool focused)
{
    if (together(order, menu, control, show))
        return {};
    const auto at = [&order](std::uint32_t w) {
        return std::find(order.begin(), order.end(), w) - order.begin();
    };
    const auto end = static_cast<std::ptrdiff_t>(order.size());
    std::vector<Restack> restacks;
    const std::ptrdiff_t highest = std::max(at(control) < end ? at(control) : -1,
                                            at(show) < end ? at(show) : -1);
    // With {menu, 9, control, show} the strip goes right below show, and the loop then gives {9,
    // menu, control, show}.
    if (focused && highest > at(menu) && order[static_cast<std::size_t>(highest) - 1] != menu)
        restacks.push_back({menu, order[static_cast<std::size_t>(highest)], false});
    std::uint32_t below = menu;
    for (const std::uint32_t satellite : {control, show}) {
        if (at(satellite) == end)
            continue;
        // Each restack leans on the window placed before it, so their order matters; without a
        // listed panel the screen goes right above the strip.
        restacks.push_back({satellite, below, true});
        below = satellite;
    }
    return restacks;
}

} // namespace docking

// Each sum is formed from single-precision values and kept in single precision, so a satellite
// that nobody moved compares equal and causes no write.
#include "app/docking.h"

namespace docking {

Moves plan(const Geometry &g)
{
    Moves m;
    if (g.controlLeft != g.menuLeft)
        m.controlLeft = g.menuLeft;
    const float below = static_cast<float>(g.menuTop + g.menuHeight);
    if (below != g.controlTop)
        m.controlTop = static_cast<float>(g.menuHeight + g.menuTop);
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

} // namespace docking

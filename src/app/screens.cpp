// Overlaps and gaps are formed in double precision: they only choose a monitor, and the place
// itself comes from docking::fitOnScreen in single precision.
#include "app/screens.h"

#include <algorithm>
#include <cmath>

namespace screens {

namespace {

double overlap(const docking::Area &a, const docking::Area &b)
{
    // The width both share, negative when they lie apart: spans 0 to 100 and 60 to 160 give 100 -
    // 60 = 40.
    const double w = std::min<double>(a.left + a.width, b.left + b.width)
                     - std::max<double>(a.left, b.left);
    const double h = std::min<double>(a.top + a.height, b.top + b.height)
                     - std::max<double>(a.top, b.top);
    // Both must be positive before multiplying, since two negative sides, from rectangles apart in
    // both directions, would give a positive area.
    return w > 0 && h > 0 ? w * h : 0;
}

// How far apart two rectangles that do not meet are: 0 when they touch or overlap.
double gap(const docking::Area &a, const docking::Area &b)
{
    // At most one difference is positive for rectangles of real width; the 0.0 stands in when they
    // overlap on this axis. With dx 300 and dy 400 the gap is 500.
    const double dx = std::max({0.0, double(b.left) - (a.left + a.width),
                                double(a.left) - (b.left + b.width)});
    const double dy = std::max({0.0, double(b.top) - (a.top + a.height),
                                double(a.top) - (b.top + b.height)});
    return std::hypot(dx, dy);
}

// Shared edges count as inside, so a set exactly as large as the monitor fits.
bool inside(const docking::Area &set, const docking::Area &m)
{
    return set.left >= m.left && set.top >= m.top && set.left + set.width <= m.left + m.width
           && set.top + set.height <= m.top + m.height;
}

} // namespace

std::optional<std::size_t> nearest(const docking::Area &set,
                                   const std::vector<docking::Area> &monitors)
{
    std::optional<std::size_t> best;
    double bestOverlap = 0, bestGap = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const double o = overlap(set, monitors[i]);
        const double g = gap(set, monitors[i]);
        // The first monitor is taken even without overlap. After that any larger overlap wins, and
        // gaps decide only while nothing overlaps: gaps of 500, 200, 200 choose the second, as
        // strict comparisons keep the earlier of equals.
        const bool better =
            !best || o > bestOverlap || (o == bestOverlap && o == 0 && g < bestGap);
        if (better) {
            best = i;
            bestOverlap = o;
            bestGap = g;
        }
    }
    return best;
}

std::optional<docking::Place> wholeOnOne(const docking::Area &set,
                                         const std::vector<docking::Area> &monitors)
{
    if (std::any_of(monitors.begin(), monitors.end(),
                    [&set](const docking::Area &m) { return inside(set, m); }))
        return std::nullopt;
    const auto best = nearest(set, monitors);
    // With an empty list any_of is false, so this test must come before best is dereferenced.
    if (!best)
        return std::nullopt;
    return docking::fitOnScreen(set, monitors[*best]);
}

} // namespace screens

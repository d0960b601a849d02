// Which monitor the set belongs on, apart from any window so that the sums can be checked on
// their own. Every rectangle is in twips, on the one plane all monitors share.
#pragma once

#include "app/docking.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace screens {

// The monitor nearest the set: the one that holds most of it; where it overlaps none, the one
// its edge lies closest to, the first of equals. Nothing when there is no monitor.
std::optional<std::size_t> nearest(const docking::Area &set,
                                   const std::vector<docking::Area> &monitors);

// Where the main window goes so that the whole set lies on one monitor, the nearest, moved just
// as far as it must; nothing when it lies whole on one already, or there is none.
std::optional<docking::Place> wholeOnOne(const docking::Area &set,
                                         const std::vector<docking::Area> &monitors);

} // namespace screens

// Where the panel answers a click, in twips on the panel: the hot spots of the panel's design,
// each with its own tooltip; elsewhere on the pictures a click does nothing.
#pragma once

#include <QRectF>
#include <QString>
#include <array>

namespace panelspots {

enum class Spot { None, Off, On, High, Middle, Low };

struct Area
{
    Spot spot;
    const char *name;
    QRectF twips;
};

// In the order a point is looked up: the first area that holds it answers.
const std::array<Area, 5> &areas();
Spot at(double xTwips, double yTwips);
// The knob's picture, where the wheel turns it.
QRectF knobTwips();
// What each area's tooltip says.
QString tip(Spot spot);

} // namespace panelspots

// The panel's click areas.
#include "windows/panelspots.h"

namespace panelspots {

// The panel's hot spots, as its design places them; where the two halves of the rocker touch,
// the lower one answers, as it lies over the upper.
const std::array<Area, 5> &areas()
{
    static const std::array<Area, 5> list{{
        {Spot::On, "igSOn", QRectF(525, 1875, 390, 315)},
        {Spot::Off, "igSOff", QRectF(525, 1575, 390, 315)},
        {Spot::High, "igSVol1", QRectF(4050, 2100, 315, 465)},
        {Spot::Middle, "igSVol2", QRectF(3600, 2250, 315, 465)},
        {Spot::Low, "igSVol3", QRectF(3150, 2100, 315, 465)},
    }};
    return list;
}

Spot at(double xTwips, double yTwips)
{
    for (const Area &area : areas()) {
        if (area.twips.contains(xTwips, yTwips))
            return area.spot;
    }
    return Spot::None;
}

QRectF knobTwips()
{
    return QRectF(2925, 900, 1695, 2160);
}

QString tip(Spot spot)
{
    switch (spot) {
    case Spot::Off:
        return QStringLiteral("關（空白鍵：開／關）");
    case Spot::On:
        return QStringLiteral("開（空白鍵：開／關）");
    case Spot::High:
        return QStringLiteral("音量 高（↑：大聲一格，↓：小聲一格，滾輪：轉一格）");
    case Spot::Middle:
        return QStringLiteral("音量 中（↑：大聲一格，↓：小聲一格，滾輪：轉一格）");
    case Spot::Low:
        return QStringLiteral("音量 低（↑：大聲一格，↓：小聲一格，滾輪：轉一格）");
    case Spot::None:
        break;
    }
    return {};
}

} // namespace panelspots

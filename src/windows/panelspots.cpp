// The panel's click areas.
#include "windows/panelspots.h"

namespace panelspots {

// The rocker's picture (450, 900, 570 x 2055) is cut where its two hot spots meet; the knob's
// (2925, 900, 1695 x 2160) below its caption, where the labels' hot spots part.
const std::array<Area, 5> &areas()
{
    static const std::array<Area, 5> list{{
        {Spot::On, "igSOn", QRectF(450, 1875, 570, 1080)},
        {Spot::Off, "igSOff", QRectF(450, 900, 570, 975)},
        {Spot::High, "igSVol1", QRectF(4050, 1200, 570, 1860)},
        {Spot::Middle, "igSVol2", QRectF(3525, 1200, 525, 1860)},
        {Spot::Low, "igSVol3", QRectF(2925, 1200, 600, 1860)},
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

// Conversions between numbers and the texts the settings store holds.
#include "store/numbertext.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace numbertext {

namespace {

// The default locale is the user's own (the program never changes it); tests set another.
QLocale userLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

QString fromWhole(qint64 value)
{
    return QString::number(value);
}

QString fromDouble(double value)
{
    return userLocale().toString(value, 'g', 15);
}

std::optional<double> toDouble(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    // Grouped text such as "1,234" is not something this program writes; accept it as the
    // locale reads it all the same, since the user may have edited the value by hand.
    const double value = QLocale().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint16> toInt16(const QString &text)
{
    const std::optional<double> value = toDouble(text);
    if (!value)
        return std::nullopt;
    // nearbyint rounds by the current mode, which is to-nearest-even unless someone changed it.
    const double whole = std::nearbyint(*value);
    if (whole < std::numeric_limits<qint16>::min() || whole > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return static_cast<qint16>(whole);
}

} // namespace numbertext

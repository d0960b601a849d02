// Feeds the readers of stored number texts any text, under a locale with a decimal point and one
// with a decimal comma (the first byte chooses). A number read is finite; a 16-bit number read
// is the nearest whole one to the number the text holds; and what the program writes for a
// number it has read reads back as the same number.
#include "store/numbertext.h"

#include <QLocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    QLocale::setDefault(data[0] & 1 ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const std::optional<double> number = numbertext::toDouble(text);
    const std::optional<qint16> whole = numbertext::toInt16(text);
    if (number && !std::isfinite(*number))
        std::abort();
    if (whole && (!number || std::abs(*number - *whole) > 0.5))
        std::abort();
    if (number) {
        const std::optional<double> again = numbertext::toDouble(numbertext::fromDouble(*number));
        // Fifteen significant digits are written, so the number comes back to within that.
        if (!again || std::abs(*again - *number) > 1e-14 * std::abs(*number))
            std::abort();
    }
    if (whole && numbertext::toInt16(numbertext::fromWhole(*whole)) != whole)
        std::abort();
    return 0;
}

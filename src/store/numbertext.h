// Numbers kept as text in the settings store: whole numbers as plain decimal, positions in
// the user's locale, and the strict readers that turn stored text back into numbers.
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace numbertext {

// Plain decimal: a minus sign for negatives, no spaces, no grouping.
QString fromWhole(qint64 value);
// The user's decimal separator, up to 15 significant digits, no grouping.
QString fromDouble(double value);

// Blanks trimmed, converted by the user's locale; nan, inf, empty and any other text that is no
// finite number give nothing.
std::optional<double> toDouble(const QString &text);
// As toDouble, then to the nearest whole number with halves to the even one, and only within
// -32768..32767.
std::optional<qint16> toInt16(const QString &text);

} // namespace numbertext

#pragma once

#include <QString>

#include <cstdint>

// The numbers of the page designer's fields and menus, read and written
// with a decimal point whatever the user's locale.
namespace ViewNumbers {

// The decimal number at the start of the text (sign, digits, a point and
// more digits), leading blanks skipped; 0 when the text starts with none.
double Leading(QString const& text);
// The same, cut toward zero; 0 for numbers beyond the 64-bit range.
std::int64_t LeadingInteger(QString const& text);
// A factor in short form: no trailing zeros or point (1, 0.5, 0.25, 1.1).
QString Factor(double factor);

} // namespace ViewNumbers

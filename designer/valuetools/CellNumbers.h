#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Reading the text typed into a number's cell. A number is decimal, with an
// optional sign and surrounding blanks; a number that does not fit 64 bits,
// or that is not finite, is no number.
namespace CellNumbers {

// Whether the text is a number at all (a fraction and an exponent allowed).
bool isNumber(QString const& text);
// The text as a whole number: digits only after the sign.
std::optional<std::int64_t> readInteger(QString const& text);
std::optional<double> readDouble(QString const& text);

} // namespace CellNumbers

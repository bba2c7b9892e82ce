#pragma once

#include <cstdint>
#include <string>

// Number reading and writing that never depends on the process locale.
namespace qv2core::numtext {

// strtod in the "C" locale: leading blanks, sign, decimal and hexadecimal
// forms, infinity and NaN words; the longest number prefix; 0 when none.
double toDouble(char const* text, char const** end = nullptr);
// strtoll with the given base (0: "0x" hexadecimal, leading 0 octal).
long long toLongLong(char const* text, int base = 0, char const** end = nullptr);

// Fixed notation with exactly six digits after the point (2.5 -> "2.500000").
std::string fixed6(double value);
// The stream's default form: six significant digits, no trailing zeros,
// exponent form for very large or small magnitudes.
std::string general(double value);

// The shortest fixed-notation text that reads back to the same double, always
// with a point and never with an exponent (2.0 -> "2.0", 0.1 -> "0.1");
// infinities as a digit string beyond the double range, which reads back as
// infinity.
std::string exact(double value);

// Double to integer register conversions: truncation toward zero. Values that
// do not fit, NaN and infinities give the value with only the top bit set.
std::int64_t doubleToSigned(double value);
std::uint64_t doubleToUnsigned(double value);

} // namespace qv2core::numtext

#include "engine/value/NumberText.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace qv2core::numtext {
namespace {

locale_t cLocale()
{
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

std::string format(double value, std::chars_format style, int precision)
{
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, style, precision);
    return std::string(buffer, result.ptr);
}

constexpr double TwoPow63 = 9223372036854775808.0;
constexpr double TwoPow64 = 18446744073709551616.0;
constexpr std::uint64_t TopBit = std::uint64_t(1) << 63;

} // namespace

double toDouble(char const* text, char const** end)
{
    char* stop = nullptr;
    double value = strtod_l(text, &stop, cLocale());
    if (end)
        *end = stop;
    return value;
}

long long toLongLong(char const* text, int base, char const** end)
{
    char* stop = nullptr;
    long long value = strtoll_l(text, &stop, base, cLocale());
    if (end)
        *end = stop;
    return value;
}

std::string fixed6(double value)
{
    return format(value, std::chars_format::fixed, 6);
}

std::string general(double value)
{
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // A whole number of at most six digits is written as its digits in
    // this form, and most numbers in messages and calls are such; the
    // integer form gives them without the general float search.
    if (value > -1e6 && value < 1e6 && value == std::trunc(value) && !(value == 0.0 && std::signbit(value)))
        return std::to_string(static_cast<long long>(value));
    return format(value, std::chars_format::general, 6);
}

std::string exact(double value)
{
    if (std::isnan(value))
        return general(value);
    std::string sign = std::signbit(value) ? "-" : "";
    if (std::isinf(value))
        return sign + "1" + std::string(309, '0') + ".0";
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

std::int64_t doubleToSigned(double value)
{
    if (std::isnan(value) || value >= TwoPow63 || value < -TwoPow63)
        return static_cast<std::int64_t>(TopBit);
    return static_cast<std::int64_t>(value);
}

std::uint64_t doubleToUnsigned(double value)
{
    if (std::isnan(value) || value >= TwoPow64 || value < -TwoPow63)
        return TopBit;
    if (value >= TwoPow63)
        return static_cast<std::uint64_t>(value);
    // Negative values keep the two's complement of their truncated value.
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
}

} // namespace qv2core::numtext

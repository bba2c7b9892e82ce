/*
 * Turns engine values into the texts, whole numbers and dictionaries that a viewer shows. Text and
 * Integer convert a single value; the two dictionary builders walk a map's keys, fetch each entry
 * and pass it through one of them. Add and Subtract work on the resulting numbers and stop at the
 * 64-bit limits.
 */
#include "designer/viewers/DeviceValues.h"

#include "designer/app/Commands.h"
#include "engine/value/VType.h"

#include <limits>

using qv2core::PNewValue;

namespace DeviceValues {

QString Text(PNewValue const& value)
{
    return Commands::TextOf(value);
}

std::int64_t Integer(PNewValue const& value)
{
    qv2core::vtype const type = value.Type();
    // Handled before the other numbers because the upper half of the unsigned range has no signed
    // counterpart: 18446744073709551615 becomes 9223372036854775807 instead of a negative number.
    if (type == qv2core::V_UINT64) {
        auto const number = static_cast<unsigned long long>(value);
        return number > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(number);
    }
    if (value.isNumeric())
        return static_cast<long long>(value);
    if (type == qv2core::V_STRING) {
        bool ok = false;
        // The whole trimmed text must be a number within range: " 42 " gives 42, while "1.5", "12
        // kB" and a number beyond 64 bits give 0.
        qlonglong const number = Text(value).trimmed().toLongLong(&ok);
        return ok ? number : 0;
    }
    return 0;
}

bool IsMap(PNewValue const& value)
{
    return value.Type() == qv2core::V_MAP;
}

bool IsNone(PNewValue const& value)
{
    return value.Type() == qv2core::V_NONE;
}

std::int64_t Count(PNewValue const& value)
{
    return IsMap(value) ? Commands::KeysOf(value).size() : 0;
}

std::shared_ptr<ravik::Dictionary> TextDictionary(PNewValue& map)
{
    auto dictionary = std::make_shared<ravik::Dictionary>();
    for (QString const& key : Commands::KeysOf(map))
        dictionary->Value(key, Text(Commands::ValueAt(map, {key})));
    return dictionary;
}

std::shared_ptr<ravik::Dictionary> IntegerDictionary(PNewValue& map)
{
    auto dictionary = std::make_shared<ravik::Dictionary>();
    // Integer's rules apply to each entry, so the text "12" is stored as the number 12 and an
    // entry that is no number as 0, with its key kept.
    for (QString const& key : Commands::KeysOf(map))
        dictionary->Value(key, ravik::Variant(static_cast<std::int64_t>(Integer(Commands::ValueAt(map, {key})))));
    return dictionary;
}

std::int64_t Add(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    // A sum can overflow only when both numbers have the same sign, so the sign of b tells which
    // limit was passed: the maximum plus 1 stays the maximum.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

std::int64_t Subtract(std::int64_t a, std::int64_t b)
{
    std::int64_t difference = 0;
    // Here the signs must differ for an overflow, so the test is reversed: a negative b pushes the
    // result upwards, and 0 minus the minimum gives the maximum.
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return difference;
}

} // namespace DeviceValues

#pragma once

#include "engine/value/PNewValue.h"
#include "ravik/core/Dictionary.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// Values of a device's reply and of its mirror as the information window
// shows them. Every read walks plain keys and adds nothing to the value it
// reads; a value that is missing reads as the empty text, as 0, or as no
// map. Device values are shown as text, never run.
namespace DeviceValues {

QString Text(qv2core::PNewValue const& value);
// A whole number: numbers as they are (beyond 64 bits or not finite: the
// nearest 64-bit number), a decimal text as its number, anything else 0.
std::int64_t Integer(qv2core::PNewValue const& value);
bool IsMap(qv2core::PNewValue const& value);
bool IsNone(qv2core::PNewValue const& value);
// The number of entries of a map; 0 for anything else.
std::int64_t Count(qv2core::PNewValue const& value);
// The map's entries in its order, key to value text; keys compare without
// letter case, as every framework dictionary's do.
std::shared_ptr<ravik::Dictionary> TextDictionary(qv2core::PNewValue& map);
// The map's entries, key to whole number.
std::shared_ptr<ravik::Dictionary> IntegerDictionary(qv2core::PNewValue& map);

// Sums and differences of byte counts from devices: saturated at the
// 64-bit limits instead of overflowing.
std::int64_t Add(std::int64_t a, std::int64_t b);
std::int64_t Subtract(std::int64_t a, std::int64_t b);

} // namespace DeviceValues

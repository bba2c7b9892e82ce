#pragma once

#include <QString>

#include <initializer_list>
#include <memory>

namespace qv2core::RI20 {
class Value;
}
namespace ravik {
class Dictionary;
}
namespace rvk {
class Variant;
}

// Reading the value tree by names that may come from devices.
namespace TreeWalk {

// The element reached from `from` through the children named in order.
// Each name is one child, never a dotted path: a name that would be read
// as a path (one that begins with ":") is not in the tree, and the walk
// gives an empty value without touching the tree. Missing children on the
// way are added as empty entries, as every look-up of the tree does.
// nullptr when a child on the way holds an empty object reference;
// NilObjectException for a nil `from`.
std::shared_ptr<qv2core::RI20::Value> child(std::shared_ptr<qv2core::RI20::Value> const& from,
                                            std::initializer_list<QString> names);

// The value's framework copy as a Dictionary: nullptr for an empty value,
// IllegalCastException for anything but a map or an empty value,
// NilObjectException for a nil value.
std::shared_ptr<ravik::Dictionary> dictionaryOf(std::shared_ptr<qv2core::RI20::Value> const& value);
// The same for a value that must not be nil or empty (NilObjectException).
std::shared_ptr<ravik::Dictionary> mapOf(std::shared_ptr<qv2core::RI20::Value> const& value);
// The value read as a host value; NilObjectException for a nil value.
rvk::Variant valOf(std::shared_ptr<qv2core::RI20::Value> const& value);

// Whether the device key names the application's own engine (letter case
// ignored), whose drivers lie under "drv" instead of the device mirror.
bool isLocalDevice(QString const& device, QString const& deviceDefault);

} // namespace TreeWalk

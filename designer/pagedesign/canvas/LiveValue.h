#pragma once

#include <QString>

#include <optional>

namespace qv2core::RI20 {
class Value;
}

// The live device value of a bound page element, as a text element shows
// it in run mode.
namespace LiveValue {

// The text of the value the engine's global tree holds at
// ":dev.<device>.drv.<driver>.var.<variable>"; nothing when a part of the
// binding is empty or the tree holds no value there. The tree is only read.
std::optional<QString> Read(QString const& device, QString const& driver, QString const& variable);
// The value there as a number, when it is one (an integer or a real, not a
// Boolean or a text).
std::optional<double> Number(QString const& device, QString const& driver, QString const& variable);

// A value as text: reals with exactly two decimals and no digit before the
// decimal mark when there is nothing but 0 there (21.50, .50, -2.50), in
// the user's locale; integers in decimal, Booleans as "True" or "False",
// texts as they are, maps and lists in their printed form.
QString Text(qv2core::RI20::Value& value);

// A real as Text shows it.
QString TwoDecimals(double value);

} // namespace LiveValue

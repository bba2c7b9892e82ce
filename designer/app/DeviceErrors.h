#pragma once

#include "engine/value/PNewValue.h"

#include <QString>

namespace qv2core::RI20 {
class Message;
class Value;
}

// How the application words a failure for a user: what failed, on which
// device, and the device's own text, never an error value's raw form
// ("ErrorCode:2(Failed to save event)").
namespace DeviceErrors {

// The text an error value carries: its description, else "error <number>";
// any other value as text; empty for none.
QString TextOf(qv2core::PNewValue const& value);
QString TextOf(qv2core::RI20::Value* value);

// "Device <device> answered <command> with an error:", a line feed, then
// the device's text.
QString Answered(QString const& device, QString const& command, QString const& text);
// The same for an error reply: its sender, its "cmd" and its "result".
QString OfReply(qv2core::RI20::Message& reply);

// A failure of the application's own engine: "<what> failed on device
// <device>:", a line feed, then the engine's text.
QString Failed(QString const& what, QString const& device, QString const& text);
QString Failed(QString const& what, QString const& device, qv2core::PNewValue const& error);

} // namespace DeviceErrors

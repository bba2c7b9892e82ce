#pragma once

#include "designer/core/MessageHandler.h"
#include "engine/value/PNewValue.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ravik {
class Dictionary;
}
namespace qv2core::RI20 {
class Message;
class Value;
} // namespace qv2core::RI20

// The one way every device pane works with its driver (steps P1 to P6);
// each pane names only its own commands.
//
// P1  A pane serves driver `driverName` of device `deviceName` (the device
//     key); the application's own engine when the key is the local one.
//     Keys and names compare ignoring letter case.
// P2  Values arrive through the pane's Update; whatever else it needs it
//     reads from the driver's node (DriverNode): the local engine's
//     "drv.<driver>", or the device mirror "dev.<key>.drv.<driver>", always
//     by plain keys, never by a path built from a key.
// P3  A remote device is asked with one message (Send) whose reply comes
//     back to the pane: ":cmd" the command, ":onReceive" the call as
//     "{me.result = <call>;}".
// P4  The local engine runs the same call at once (RunLocal, as
//     "{return(<call>);}" so that the call's value is the result); no
//     message, no reply; the result is the only answer.
// P5  The reply reaches the pane's MessageReceived: "cmd" as sent, "result"
//     as the device's script left it. Nothing times out.
// P6  A reply whose "result" is an error goes to MessageError; a pane that
//     answers false has its text shown in a message box.
//
// Driver, method and device names enter script text only when they are
// plain names (ScriptText::IsIdentifier); text arguments only as literals.
namespace PaneProtocol {

// P1: whether the device key names the application's own engine.
bool IsLocal(QString const& device);

// P2: the device's drivers map ("drv" of the local engine or of the
// device's mirror entry); empty when missing.
qv2core::PNewValue DriversMap(QString const& device);
// P2: the driver's node followed by the plain keys; empty when a step is
// missing. Nothing is added to the tree.
qv2core::PNewValue DriverNode(QString const& device, QString const& driver, QStringList const& keys = {});
// A framework copy of a map value (nested maps as Dictionaries, sharing
// nothing with the tree); nullptr for an empty value,
// IllegalCastException for anything but a map.
std::shared_ptr<ravik::Dictionary> DictionaryOf(qv2core::PNewValue const& value);

// Script arguments of a call: a text as a string literal, numbers in
// digits, Booleans as true and false.
QString TextArgument(QString const& text);
QString NumberArgument(std::int64_t number);
QString BooleanArgument(bool value);

// P3.3: "drv.<driver>.<method>(<arguments joined by ",">)"; the empty text
// when the driver or the method is no plain name.
QString Call(QString const& driver, QString const& method, QStringList const& arguments = {});

// P3: a new message for the device (addressed from its mirror entry) with
// ":cmd", ":onReceive" running the call into "result", and further entries
// as texts; sent with the pane as the reply handler. The message id; 0 and
// nothing sent for an empty call.
std::uint32_t Send(std::shared_ptr<MessageHandler> const& pane, QString const& device, QString const& cmd,
                   QString const& call, std::vector<std::pair<QString, QString>> const& entries = {});

// P4: runs the call on the application's engine at once; its result, or
// nullptr for an empty call or one that does not compile.
std::shared_ptr<qv2core::RI20::Value> RunLocal(QString const& call);
// The compiler's error text for a call RunLocal cannot run because it does
// not compile; empty for one that compiles, and for an empty call.
QString CompileError(QString const& call);

// What a device answered to a command, for the status line:
// "<driver>: <command> answered <result>", the result in its text form and
// cut to a line.
QString AnswerText(QString const& driver, qv2core::RI20::Message& reply);

} // namespace PaneProtocol

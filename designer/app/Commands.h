#pragma once

#include "designer/core/MessageHandler.h"
#include "engine/value/PNewValue.h"

#include <QString>

#include <initializer_list>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravik {
class DesktopPopupMenu;
}
namespace qv2core::RI20 {
class Value;
}

// The application's standard requests to devices. A device is named by its
// device key (project, "_", device); its identity for addressing comes
// from the engine's device mirror "dev". Keys come from the network: they
// are looked up as plain map keys (never as paths, never creating an entry)
// and enter script text only as escaped string literals.
namespace Commands {

// A new message (empty path) or the stored message at the tree path, with
// its receiver set from the mirror entry of the device key (when not
// empty); null when the path holds no message.
std::shared_ptr<RI20::Message> GetQVM(QString const& device, QString const& path);
// The stored message at the tree path itself (its changes stay in the
// tree); null when the path holds no message.
std::shared_ptr<RI20::Message> Template(QString const& path);
// Sets the message's receiver from the mirror entry of the device key;
// fields the mirror lacks become empty texts.
void Address(RI20::Message& msg, QString const& device);
// A new message for the device with "onSend" removed and the command and
// scripts given (the scripts are code of ours, never text from outside).
std::shared_ptr<RI20::Message> ScriptedQVM(QString const& device, QString const& cmd, QString const& onReceive,
                                           QString const& onResponse);
// Where a driver's data lives: ":drv" for the local device, else
// ":dev.<key>.drv", then ".<driver>", ".<sub1>", ".<sub2>" up to the first
// empty part.
QString Get_PathDriver(QString const& device, QString const& driver, QString const& sub1, QString const& sub2);
// Adds rows for the folders of a dotted path, deepest first, then "home".
void Show_PathHome(ravik::DesktopPopupMenu& menu, QString const& path);

void Cmd_ScanDevices(std::shared_ptr<MessageHandler> const& handler);
void Cmd_GetConfig(QString const& device, QString const& driver, std::shared_ptr<MessageHandler> const& handler,
                   bool driverScan);
void Cmd_ReadAll(QString const& device, std::shared_ptr<MessageHandler> const& handler);
void Cmd_Read(QString const& device, QString const& driver, std::shared_ptr<MessageHandler> const& handler);
void Cmd_SimpleMessage(QString const& device, QString const& driver, QString const& signature,
                       std::shared_ptr<MessageHandler> const& handler, QString const& resultName);
// How Cmd_SimpleMessage asks the user for the values of a parameter list
// ("speed,dir"): the values as typed, in the list's order, or none when the
// user cancelled. The application sets it to its parameters dialog; until
// then no call that needs values is sent.
using ParamsAsk = std::function<std::optional<QStringList>(QString const& params)>;
void SetParamsAsk(ParamsAsk ask);
void Cmd_GetEvents(QString const& device, std::shared_ptr<MessageHandler> const& handler);
// True when the request was sent (the device's libraries are not mirrored
// yet, or `force`).
bool Cmd_GetLib(QString const& device, bool force, std::shared_ptr<MessageHandler> const& handler);
void Cmd_GetMessages(QString const& device, std::shared_ptr<MessageHandler> const& handler);
void Cmd_GetMacros(QString const& device, std::shared_ptr<MessageHandler> const& handler);
void Cmd_RefreshDriver(QString const& device, QString const& driver, std::shared_ptr<MessageHandler> const& handler);

// Whether the key names the application's own engine (letter case ignored).
bool IsLocalDevice(QString const& device);

// The value under the plain keys, walked from the top of the global tree:
// no key is read as a path and nothing is created. Empty when a step is
// missing. Keys from devices are read this way, whatever they hold.
qv2core::PNewValue TreeValue(QStringList const& keys);
// The mirror entry of the device key, then the plain keys.
qv2core::PNewValue MirrorValue(QString const& device, QStringList const& keys);
// The same walk from any value (a received message among them).
qv2core::PNewValue ValueAt(qv2core::PNewValue& from, QStringList const& keys);
// The same walk with keys that need no conversion, for reads made per
// message.
qv2core::PNewValue EntryAt(qv2core::PNewValue& from, std::initializer_list<std::string_view> keys);
// Whether the map `from` has an entry under the key, looked up in place.
bool Holds(qv2core::PNewValue& from, std::string_view key);
// The text of the message's entry under the key, written in place (made a
// text first when it holds anything else, never read as script): a
// transfer's data goes in without copies on the way.
std::string& TextIn(RI20::Message& msg, char const* key);
// The bytes of a text value where the value holds them, without a copy;
// none for a value held any other way (its text is read by conversion
// then). Valid while the value is not changed.
std::optional<std::string_view> TextBytes(qv2core::PNewValue const& value);
// Sets the message's entry under the key to the integer.
void SetInteger(RI20::Message& msg, char const* key, std::int64_t number);
// A transfer's kept request made ready for its next chunk, which is written
// into it in place: while anything else still holds the request it sent
// last (the Command Recorder's row of that send), the request becomes a copy
// of it, so that what was sent stays as it was.
void Unshared(std::shared_ptr<RI20::Message>& kept);
// A new message holding a deep copy of the whole value of `kept`, made in an
// empty message: a message made by its class (Value::Clone) first gets a
// default receiver and scripts that the copy would only overwrite.
std::shared_ptr<RI20::Message> CopyOf(RI20::Message& kept);
// Sends a transfer's kept request (made ready by Unshared) with its handler,
// as a piece whose answer the handler only reads (ROZirira::SendPiece), and
// returns the send's id. The copy that the next chunk is written into is
// made right after the bytes have left, while the device works on this
// chunk, rather than when its answer has come and the next chunk waits for
// the copy.
std::uint32_t SendKept(std::shared_ptr<RI20::Message>& kept, std::shared_ptr<MessageHandler> const& handler);
// The keys of a map value in its order; empty for anything else.
QStringList KeysOf(qv2core::PNewValue const& value);
// A value as text; the empty text for no value.
QString TextOf(qv2core::PNewValue const& value);
// The text an error value carries, without its number; TextOf for any
// other value.
QString ErrorText(qv2core::PNewValue const& value);
// Runs the engine function at the ":" path at once with the arguments, in
// the order of its parameters. NilObjectException when the value tree, the
// function or its result is missing.
std::shared_ptr<RI20::Value> RunAt(QString const& path, std::vector<std::shared_ptr<RI20::Value>> const& args);

} // namespace Commands

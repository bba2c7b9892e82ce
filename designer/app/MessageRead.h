#pragma once

#include "designer/core/MessageHandler.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qv2core::RI20 {
class Value;
}

// Reads of engine values that add nothing to them: a subscript of a missing
// key would leave that key behind, empty, and a received message is still
// looked at (for its "cmd") after the monitors have read it.
namespace MessageRead {

// The entry under the key; nullptr when the value holds none.
std::shared_ptr<RI20::Value> Entry(RI20::Value& value, QString const& key);
// Whether Entry would give an entry.
bool HasEntry(RI20::Value& value, QString const& key);
// The printed text of the entry; for a missing one, the printed text of an
// empty value, as a subscript of it would give.
QString EntryText(RI20::Value& value, QString const& key);
// The receiver's device key: the texts of receiver.project and
// receiver.device joined by "_".
QString ReceiverKey(RI20::Value& message);
// "<project>_<device>" of the message's "sender" or "receiver" (the part)
// when both are plain texts, read in place for the reads made per message;
// none otherwise (the reads above give the text then).
std::optional<std::string> PlainParty(RI20::Value& message, std::string_view part);

} // namespace MessageRead

#pragma once

#include <QString>

#include <optional>

// The drivers' settings as a device sends them for the configuration dump:
// a JSON text of every setting, its passwords and keys among them.
namespace ConfigDump {

// The text printed again by the engine (indented) with the value of every
// entry whose key names a secret replaced by "***", at any depth; nothing
// when the text is no JSON.
std::optional<QString> Redacted(QString const& json);

} // namespace ConfigDump

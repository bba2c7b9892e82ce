#pragma once

#include "engine/value/PNewValue.h"

#include <string_view>

namespace qv2core {

// Whether a setting's key names a secret: it contains "password", "pwd",
// "token", "secret" or "key" (letter case ignored), as in "keyPassword",
// "apiKey" or "nPwd".
bool isSecretKey(std::string_view key);

// Whether a setting's key names a secret value that scripts may write but
// never read back: it contains "password", "pwd", "token" or "secret", or
// ends with "key" ("apiKey"), letter case ignored. Narrower than
// isSecretKey, which also hides names of key files from logs.
bool isWriteOnlySetting(std::string_view key);

// What a hidden secret reads as.
inline constexpr std::string_view HiddenSecret = "***";

// A copy of `value` fit for a log line or a peer: at any depth, the value of
// every map entry whose key names a secret is replaced by "***". Every debug
// line that prints a configuration or a parameter map prints this copy, and
// a driver inside a message leaves the engine as such a copy of its map.
PNewValue redactSecrets(PNewValue const& value);

// Settings read with hidden secrets come back with "***" in their place:
// every secret entry of `settings` that holds "***" where `current` has the
// same entry takes the current value back, at any depth, so that writing
// such settings back keeps the secrets.
void keepHiddenSecrets(PNewValue& settings, PNewValue const& current);

} // namespace qv2core

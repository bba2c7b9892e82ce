#pragma once

#include "engine/value/PNewValue.h"

#include <string_view>

namespace qv2core {

// Whether a setting's key names a secret: it contains "password", "pwd",
// "token", "secret" or "key" (letter case ignored), as in "keyPassword",
// "apiKey" or "nPwd".
bool isSecretKey(std::string_view key);

// A copy of `value` fit for a log line: at any depth, the value of every map
// entry whose key names a secret is replaced by "***". Every debug line that
// prints a configuration or a parameter map prints this copy.
PNewValue redactSecrets(PNewValue const& value);

} // namespace qv2core

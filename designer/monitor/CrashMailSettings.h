#pragma once

#include "ravik/core/Dictionary.h"

#include <QString>

#include <memory>

// Where the error report's mail settings come from: the preferences
// ("ErrorReporter_Subject", "_Sender", "_FromMail", "_ToMail", "_Server",
// "_Port") and, for the SMTP password, the credential store (reached through
// the preferences' secret key "ErrorReporter_Pass"). The dictionary holds
// the keys "Subject", "Sender", "FromMail", "ToMail", "Server", "Port" and
// "Pass"; nullptr, "not configured", unless the server, both addresses and
// the password are set.
namespace CrashMailSettings {

inline QString const KeyPrefix = QStringLiteral("ErrorReporter_");

std::shared_ptr<ravik::Dictionary> Read();

} // namespace CrashMailSettings

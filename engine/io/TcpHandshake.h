#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv2core {

// Pieces both ends of the TCP gates' handshake use.

// Writes the bytes as two-digit lower-case hexadecimal numbers, each
// followed by a blank, as one line of the log, whether debugging is on or not.
void alwaysHexLine(std::string_view bytes);

// An address or pattern split at every ".".
std::vector<std::string> splitAddress(std::string const& address);

// The user part of an address: the text before its first ".".
std::string userOf(std::string const& address);

} // namespace qv2core

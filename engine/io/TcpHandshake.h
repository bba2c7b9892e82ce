#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv2core {

class IOSocket;

// Pieces both ends of the TCP gates' handshake use.

// Writes the bytes as two-digit lower-case hexadecimal numbers, each
// followed by a blank, as one line of the log, whether debugging is on or not.
void alwaysHexLine(std::string_view bytes);

// Reads a line up to "\n" (dropped) of at most `maxLength` bytes within
// `timeoutMs`. False when no whole line came: cut off by the time-out or the
// end of the stream, or longer than allowed; `line` then holds what came.
// A caller that has not proven anything yet cannot make it hold more.
bool readHandshakeLine(IOSocket& socket, std::string& line, std::size_t maxLength, unsigned timeoutMs);

// An address or pattern split at every ".".
std::vector<std::string> splitAddress(std::string const& address);

// Whether `address` names one engine: user, project and device joined by
// ".", each part not empty and plain (no pattern character "*", no MQTT
// wildcard or topic level character "+", "#", "/", no control character).
bool isWholeAddress(std::string_view address);

// The user part of an address: the text before its first ".".
std::string userOf(std::string const& address);

// Waits up to `ms` for one of the descriptors (negative ones are left out)
// to be readable or hung up; true when one is. The TCP gates' threads use it
// in their idle pause, so that the I/O handler, which only polls them, is
// woken as soon as bytes arrive instead of at its next idle turn.
bool awaitReadable(std::vector<int> const& fds, int ms);

} // namespace qv2core

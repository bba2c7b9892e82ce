#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace qv2core {

// Code that code from a message installs in a driver (an event, a macro, a
// stored message) stays code from a message after a restart: its item file
// ends with this mark after the item, and the loader marks the code again.
// A file without it (every file of the earlier form) holds the engine's own
// code; readers that take only the item never see the mark.
namespace MessageCodeMark {

inline constexpr std::string_view Bytes{"\0qv-message-code", 16};

// Appends the mark to the bytes of an item file when `messageCode`.
void append(std::string& bytes, bool messageCode);
// Whether what is left of `file` once its item has been read is exactly the
// mark.
bool follows(std::istream& file);

} // namespace MessageCodeMark
} // namespace qv2core

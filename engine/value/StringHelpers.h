#pragma once

#include <string>
#include <vector>

namespace qv2core::StringHelpers {

// Standard Base64 with "=" padding.
std::string base64_encode(std::string const& bytes);
// Standard alphabet only; stops at the first other character (padding, line
// break, URL-safe symbol) and drops the bits not yet forming a byte.
std::string base64_decode(std::string const& text);

// Cuts `text` at `separator`; with `second` the two separators alternate.
// Nested: `separator` and `second` are one-character brackets, and the pieces
// alternate between the text outside and inside the outermost brackets.
std::vector<std::string> toArray(std::string const& text, std::string const& separator,
                                 std::string const& second = "", bool nested = false);

std::string replaceAll(std::string const& text, std::string const& from, std::string const& to);
std::string replaceAll(std::string const& text, unsigned char const& from, std::string const& to);
std::string replaceAll(std::string const& text, std::string const& from, unsigned char const& to);
std::string replaceAll(std::string const& text, unsigned char const& from, unsigned char const& to);

// Hexadecimal digits to bytes, paired from the right; stops at the first
// character that is not a digit.
std::string hexToBinaryString(std::string const& hex);
// Two upper-case hexadecimal digits per byte.
std::string binaryToHexString(std::string const& bytes);

// Whether the whole text is one decimal integer; `value` receives what was
// read (0 when nothing could be).
bool isIntNumber(std::string const& text, long long& value);

} // namespace qv2core::StringHelpers

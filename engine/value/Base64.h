#pragma once

#include <string>
#include <string_view>

// Base64 of RFC 4648 with the standard and the URL-safe alphabet. The URL-safe
// form pads with "." so that the text stays usable in file names.
namespace qv2core {

std::string base64_encode(unsigned char const* bytes, unsigned long length, bool url);
std::string base64_encode(std::string const& bytes, bool url = false);
std::string base64_encode(std::string_view bytes, bool url = false);
std::string base64_encode_pem(std::string const& bytes);
std::string base64_encode_pem(std::string_view bytes);
std::string base64_encode_mime(std::string const& bytes);
std::string base64_encode_mime(std::string_view bytes);

// Accepts both alphabets and both pad characters, with or without padding.
// Characters outside both alphabets are skipped. With `removeLinebreaks` every
// "\n" is dropped first.
std::string base64_decode(std::string const& text, bool removeLinebreaks = false);
std::string base64_decode(std::string_view text, bool removeLinebreaks = false);

} // namespace qv2core

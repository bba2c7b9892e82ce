#include "engine/value/StringHelpers.h"

#include "engine/value/Base64.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

namespace qv2core::StringHelpers {
namespace {

int standardSymbol(unsigned char ch)
{
    if (ch >= 'A' && ch <= 'Z')
        return ch - 'A';
    if (ch >= 'a' && ch <= 'z')
        return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9')
        return ch - '0' + 52;
    if (ch == '+')
        return 62;
    if (ch == '/')
        return 63;
    return -1;
}

int hexDigit(unsigned char ch)
{
    ch = static_cast<unsigned char>(std::toupper(ch));
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

std::vector<std::string> splitAlternating(std::string const& text, std::string const& first, std::string const& second)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    bool useFirst = true;
    for (;;) {
        std::string const& separator = (useFirst || second.empty()) ? first : second;
        std::size_t at = text.find(separator, start);
        if (at == std::string::npos)
            break;
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
        useFirst = !useFirst;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::vector<std::string> splitNested(std::string const& text, char open, char close)
{
    std::size_t opens = std::count(text.begin(), text.end(), open);
    std::size_t closes = std::count(text.begin(), text.end(), close);
    if (opens != closes)
        return {};
    if (opens == 0)
        return {text};
    if (text.find(close) < text.find(open))
        return {};
    std::vector<std::string> pieces;
    std::string current;
    int depth = 0;
    for (char ch : text) {
        if (ch == open) {
            if (depth++ == 0) {
                pieces.push_back(current);
                current.clear();
                continue;
            }
        } else if (ch == close) {
            if (depth == 0)
                return {};
            if (--depth == 0) {
                pieces.push_back(current);
                current.clear();
                continue;
            }
        }
        current += ch;
    }
    if (depth != 0)
        return {};
    pieces.push_back(current);
    return pieces;
}

} // namespace

std::string base64_encode(std::string const& bytes)
{
    return qv2core::base64_encode(bytes, false);
}

std::string base64_decode(std::string const& text)
{
    std::string out;
    unsigned accumulator = 0;
    int bits = 0;
    for (unsigned char ch : text) {
        int symbol = standardSymbol(ch);
        if (symbol < 0)
            break;
        accumulator = (accumulator << 6) | static_cast<unsigned>(symbol);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((accumulator >> bits) & 0xFF);
        }
    }
    return out;
}

std::vector<std::string> toArray(std::string const& text, std::string const& separator, std::string const& second,
                                 bool nested)
{
    if (text.empty())
        return {};
    if (nested) {
        if (separator.size() != 1 || second.size() != 1)
            return {};
        return splitNested(text, separator[0], second[0]);
    }
    // An empty separator would never advance; the text stays whole.
    if (separator.empty())
        return {text};
    return splitAlternating(text, separator, second);
}

std::string replaceAll(std::string const& text, std::string const& from, std::string const& to)
{
    if (text.empty())
        return {};
    if (from.empty())
        return text;
    std::vector<std::string> pieces = toArray(text, from);
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i)
            out += to;
        out += pieces[i];
    }
    return out;
}

std::string replaceAll(std::string const& text, unsigned char const& from, std::string const& to)
{
    return replaceAll(text, std::string(1, static_cast<char>(from)), to);
}

std::string replaceAll(std::string const& text, std::string const& from, unsigned char const& to)
{
    return replaceAll(text, from, std::string(1, static_cast<char>(to)));
}

std::string replaceAll(std::string const& text, unsigned char const& from, unsigned char const& to)
{
    return replaceAll(text, std::string(1, static_cast<char>(from)), std::string(1, static_cast<char>(to)));
}

std::string hexToBinaryString(std::string const& hex)
{
    // Digits pair into bytes from the right, so with an odd number of
    // characters the first digit alone forms the first byte.
    bool leadingHalf = hex.size() % 2 == 1;
    std::string out;
    int pending = -1;
    for (std::size_t i = 0; i < hex.size(); ++i) {
        int digit = hexDigit(static_cast<unsigned char>(hex[i]));
        if (digit < 0)
            break; // a pending half byte is dropped
        if (i == 0 && leadingHalf) {
            out += static_cast<char>(digit);
        } else if (pending < 0) {
            pending = digit;
        } else {
            out += static_cast<char>(pending * 16 + digit);
            pending = -1;
        }
    }
    return out;
}

std::string binaryToHexString(std::string const& bytes)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        out += Digits[byte >> 4];
        out += Digits[byte & 0x0F];
    }
    return out;
}

bool isIntNumber(std::string const& text, long long& value)
{
    // The stream's decimal rules: leading white space, an optional sign,
    // digits; out-of-range values clamp to the nearest limit.
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    std::size_t numberStart = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digitsStart = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    if (i == digitsStart) {
        value = 0;
        return false;
    }
    value = std::strtoll(text.c_str() + numberStart, nullptr, 10);
    if (i != text.size())
        return false;
    if (value == 0 && text[0] != '0')
        return false;
    return true;
}

} // namespace qv2core::StringHelpers

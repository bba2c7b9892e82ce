#include "engine/value/Base64.h"

#include <array>

namespace qv2core {
namespace {

constexpr char StandardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char UrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr int NotBase64 = -1;
constexpr int Pad = -2;

// Both alphabets decode at once; "=" and "." are padding in every mode.
constexpr std::array<int, 256> makeDecodeTable()
{
    std::array<int, 256> table{};
    for (int& entry : table)
        entry = NotBase64;
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(StandardAlphabet[i])] = i;
        table[static_cast<unsigned char>(UrlAlphabet[i])] = i;
    }
    table['='] = Pad;
    table['.'] = Pad;
    return table;
}

constexpr std::array<int, 256> DecodeTable = makeDecodeTable();

std::string breakLines(std::string text, std::size_t width)
{
    std::string out;
    out.reserve(text.size() + text.size() / width);
    for (std::size_t i = 0; i < text.size(); i += width) {
        if (i)
            out += '\n';
        out.append(text, i, width);
    }
    return out;
}

} // namespace

std::string base64_encode(unsigned char const* bytes, unsigned long length, bool url)
{
    char const* alphabet = url ? UrlAlphabet : StandardAlphabet;
    char const pad = url ? '.' : '=';
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    unsigned long i = 0;
    for (; i + 2 < length; i += 3) {
        unsigned triple = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += alphabet[(triple >> 18) & 0x3F];
        out += alphabet[(triple >> 12) & 0x3F];
        out += alphabet[(triple >> 6) & 0x3F];
        out += alphabet[triple & 0x3F];
    }
    if (i + 1 == length) {
        unsigned single = bytes[i] << 16;
        out += alphabet[(single >> 18) & 0x3F];
        out += alphabet[(single >> 12) & 0x3F];
        out += pad;
        out += pad;
    } else if (i + 2 == length) {
        unsigned pair = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += alphabet[(pair >> 18) & 0x3F];
        out += alphabet[(pair >> 12) & 0x3F];
        out += alphabet[(pair >> 6) & 0x3F];
        out += pad;
    }
    return out;
}

std::string base64_encode(std::string const& bytes, bool url)
{
    return base64_encode(std::string_view(bytes), url);
}

std::string base64_encode(std::string_view bytes, bool url)
{
    return base64_encode(reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size(), url);
}

std::string base64_encode_pem(std::string const& bytes) { return base64_encode_pem(std::string_view(bytes)); }
std::string base64_encode_pem(std::string_view bytes) { return breakLines(base64_encode(bytes, false), 64); }
std::string base64_encode_mime(std::string const& bytes) { return base64_encode_mime(std::string_view(bytes)); }
std::string base64_encode_mime(std::string_view bytes) { return breakLines(base64_encode(bytes, false), 76); }

std::string base64_decode(std::string const& text, bool removeLinebreaks)
{
    return base64_decode(std::string_view(text), removeLinebreaks);
}

std::string base64_decode(std::string_view text, bool removeLinebreaks)
{
    std::string out;
    out.reserve(text.size() / 4 * 3 + 2);
    // Groups of four symbols: the first two give a byte, the third a second
    // byte unless it is missing or a pad, the fourth a third byte likewise.
    // A pad ends its group. Characters outside both alphabets (and "\n" when
    // line breaks are removed) are skipped.
    int group[4];
    int count = 0;
    auto flush = [&] {
        if (count >= 2 && group[0] >= 0 && group[1] >= 0) {
            out += static_cast<char>((group[0] << 2) | (group[1] >> 4));
            if (count >= 3 && group[2] >= 0) {
                out += static_cast<char>(((group[1] & 0x0F) << 4) | (group[2] >> 2));
                if (count >= 4 && group[3] >= 0)
                    out += static_cast<char>(((group[2] & 0x03) << 6) | group[3]);
            }
        }
        count = 0;
    };
    for (char ch : text) {
        if (removeLinebreaks && ch == '\n')
            continue;
        int symbol = DecodeTable[static_cast<unsigned char>(ch)];
        if (symbol == NotBase64)
            continue;
        group[count++] = symbol;
        if (count == 4)
            flush();
    }
    flush();
    return out;
}

} // namespace qv2core

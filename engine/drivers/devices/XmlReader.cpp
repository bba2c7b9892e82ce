#include "engine/drivers/devices/XmlReader.h"

#include <cstdint>

namespace qv2core {

namespace {

bool xmlNameChar(char c)
{
    auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
           c == '-' || c == '.' || u >= 0x80;
}

bool xmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void xmlAppendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Reads one document from a bounded text; every step checks what remains.
class XmlParse {
public:
    explicit XmlParse(std::string_view text) : in(text) {}

    std::unique_ptr<XmlElement> document()
    {
        if (!skipMisc())
            return nullptr;
        if (!at("<"))
            return nullptr;
        auto root = element(1);
        if (!root || !skipMisc() || pos != in.size())
            return nullptr;
        return root;
    }

private:
    bool at(std::string_view s) const { return in.substr(pos, s.size()) == s; }

    void skipSpace()
    {
        while (pos < in.size() && xmlSpace(in[pos]))
            ++pos;
    }

    // Past the next `end`; false when it never comes.
    bool skipPast(std::string_view end)
    {
        std::size_t found = in.find(end, pos);
        if (found == std::string_view::npos)
            return false;
        pos = found + end.size();
        return true;
    }

    // White space, comments and processing instructions outside the root;
    // a document type declaration fails the document.
    bool skipMisc()
    {
        for (;;) {
            skipSpace();
            if (at("<?")) {
                if (!skipPast("?>"))
                    return false;
            } else if (at("<!--")) {
                if (!skipPast("-->"))
                    return false;
            } else if (at("<!")) {
                return false;
            } else {
                return true;
            }
        }
    }

    bool name(std::string& out)
    {
        std::size_t start = pos;
        while (pos < in.size() && xmlNameChar(in[pos]))
            ++pos;
        out.assign(in.substr(start, pos - start));
        return !out.empty();
    }

    // Character data up to `stop` with its references decoded.
    bool decoded(std::string& out, char stop)
    {
        while (pos < in.size() && in[pos] != stop) {
            char c = in[pos];
            if (c == '<' && stop != '<')
                return false;
            if (c != '&') {
                out += c;
                ++pos;
                continue;
            }
            std::size_t semi = in.find(';', pos);
            if (semi == std::string_view::npos || semi - pos > 12)
                return false;
            std::string_view ref = in.substr(pos + 1, semi - pos - 1);
            pos = semi + 1;
            if (ref == "lt")
                out += '<';
            else if (ref == "gt")
                out += '>';
            else if (ref == "amp")
                out += '&';
            else if (ref == "quot")
                out += '"';
            else if (ref == "apos")
                out += '\'';
            else if (ref.size() > 1 && ref[0] == '#') {
                bool hex = ref[1] == 'x';
                std::string_view digits = ref.substr(hex ? 2 : 1);
                if (digits.empty())
                    return false;
                std::uint32_t code = 0;
                for (char d : digits) {
                    int v = d >= '0' && d <= '9'   ? d - '0'
                            : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                            : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                          : -1;
                    if (v < 0)
                        return false;
                    code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
                    if (code > 0x10FFFF)
                        return false;
                }
                if (code == 0)
                    return false;
                xmlAppendUtf8(out, code);
            } else {
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<XmlElement> element(std::size_t depth)
    {
        if (depth > XmlReader::MaxDepth || ++elements > XmlReader::MaxElements)
            return nullptr;
        ++pos; // '<'
        auto node = std::make_unique<XmlElement>();
        if (!name(node->name))
            return nullptr;
        for (;;) {
            std::size_t before = pos;
            skipSpace();
            if (at("/>")) {
                pos += 2;
                return node;
            }
            if (at(">")) {
                ++pos;
                break;
            }
            if (pos == before)
                return nullptr; // attributes are separated by white space
            std::string key;
            if (!name(key))
                return nullptr;
            skipSpace();
            if (!at("="))
                return nullptr;
            ++pos;
            skipSpace();
            if (pos >= in.size() || (in[pos] != '"' && in[pos] != '\''))
                return nullptr;
            char quote = in[pos++];
            std::string value;
            if (!decoded(value, quote) || pos >= in.size())
                return nullptr;
            ++pos;
            node->attributes.emplace_back(std::move(key), std::move(value));
        }
        // Content up to the matching end tag.
        for (;;) {
            if (pos >= in.size())
                return nullptr;
            if (at("</")) {
                pos += 2;
                std::string end;
                if (!name(end) || end != node->name)
                    return nullptr;
                skipSpace();
                if (!at(">"))
                    return nullptr;
                ++pos;
                return node;
            }
            if (at("<!--")) {
                if (!skipPast("-->"))
                    return nullptr;
            } else if (at("<![CDATA[")) {
                pos += 9;
                std::size_t end = in.find("]]>", pos);
                if (end == std::string_view::npos)
                    return nullptr;
                node->text.append(in.substr(pos, end - pos));
                pos = end + 3;
            } else if (at("<?")) {
                if (!skipPast("?>"))
                    return nullptr;
            } else if (at("<!")) {
                return nullptr;
            } else if (at("<")) {
                auto child = element(depth + 1);
                if (!child)
                    return nullptr;
                node->children.push_back(std::move(child));
            } else if (!decoded(node->text, '<')) {
                return nullptr;
            }
        }
    }

    std::string_view in;
    std::size_t pos = 0;
    std::size_t elements = 0;
};

} // namespace

std::string_view XmlElement::localName() const
{
    std::string_view full = name;
    std::size_t colon = full.rfind(':');
    return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

std::string const* XmlElement::attribute(std::string_view local) const
{
    for (auto const& [key, value] : attributes) {
        std::string_view k = key;
        std::size_t colon = k.rfind(':');
        if ((colon == std::string_view::npos ? k : k.substr(colon + 1)) == local)
            return &value;
    }
    return nullptr;
}

XmlElement const* XmlElement::child(std::string_view local) const
{
    for (auto const& c : children)
        if (c->localName() == local)
            return c.get();
    return nullptr;
}

XmlElement const* XmlElement::find(std::string_view local) const
{
    if (localName() == local)
        return this;
    for (auto const& c : children)
        if (XmlElement const* found = c->find(local))
            return found;
    return nullptr;
}

std::unique_ptr<XmlElement> XmlReader::parse(std::string_view text)
{
    if (text.size() > MaxBytes)
        return nullptr;
    return XmlParse(text).document();
}

std::string xmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace qv2core

// Feeds arbitrary text to the XML reader of the camera replies. A document
// it accepts, written out again with escaped text and attributes, reads
// back to the same tree.
#include "engine/drivers/devices/XmlReader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void writeXmlTree(qv2core::XmlElement const& element, std::string& out)
{
    out += "<" + element.name;
    for (auto const& [key, value] : element.attributes)
        out += " " + key + "=\"" + qv2core::xmlEscape(value) + "\"";
    out += ">" + qv2core::xmlEscape(element.text);
    for (auto const& child : element.children)
        writeXmlTree(*child, out);
    out += "</" + element.name + ">";
}

bool sameXmlTree(qv2core::XmlElement const& a, qv2core::XmlElement const& b)
{
    if (a.name != b.name || a.attributes != b.attributes || a.text != b.text || a.children.size() != b.children.size())
        return false;
    for (std::size_t i = 0; i < a.children.size(); ++i)
        if (!sameXmlTree(*a.children[i], *b.children[i]))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string text(reinterpret_cast<char const*>(data), size);
    auto root = qv2core::XmlReader::parse(text);
    if (!root)
        return 0;
    std::string written;
    writeXmlTree(*root, written);
    auto again = qv2core::XmlReader::parse(written);
    if (!again || !sameXmlTree(*root, *again))
        std::abort();
    return 0;
}

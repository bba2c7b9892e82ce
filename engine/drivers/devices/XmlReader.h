#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv2core {

// One element of a parsed XML document: its qualified name, attributes in
// document order, the text directly inside it (entities decoded) and its
// child elements.
struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
    std::vector<std::unique_ptr<XmlElement>> children;

    // The name without its namespace prefix.
    std::string_view localName() const;
    // The attribute whose local name is `local`, or null.
    std::string const* attribute(std::string_view local) const;
    // The first child whose local name is `local`, or null.
    XmlElement const* child(std::string_view local) const;
    // The first element of this subtree (this one included, depth first in
    // document order) whose local name is `local`, or null.
    XmlElement const* find(std::string_view local) const;
};

// A small, bounded XML reader for device replies. It reads elements,
// attributes, character data, CDATA, comments and processing instructions;
// it refuses document type declarations (so no entity can expand), input
// over MaxBytes, nesting over MaxDepth and more than MaxElements elements.
// Namespaces are not resolved: callers match local names.
class XmlReader {
public:
    static constexpr std::size_t MaxBytes = 1 << 20;
    static constexpr std::size_t MaxDepth = 64;
    static constexpr std::size_t MaxElements = 20000;

    // The root element, or null when the text is no well-formed document
    // within the limits.
    static std::unique_ptr<XmlElement> parse(std::string_view text);
};

// `text` with &, <, >, " and ' replaced by their entities.
std::string xmlEscape(std::string_view text);

} // namespace qv2core

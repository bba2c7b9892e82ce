#pragma once

// The fields of the device double's journal lines: tabs separate them, so a
// backslash, tab, line feed and carriage return inside a field become "\\",
// "\t", "\n" and "\r".

#include <string>
#include <vector>

namespace qvtest {

inline std::string journalField(std::string const& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// Splits one journal line into its fields, undoing journalField.
inline std::vector<std::string> journalFields(std::string const& line)
{
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            char next = line[++i];
            fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

} // namespace qvtest

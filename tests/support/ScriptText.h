#pragma once

#include "engine/value/PNewValue.h"

#include <string>

namespace qvtest {

// The compiled program of a script text (a leading ":" may be left out), or
// the error the compiler gives.
inline qv2core::PNewValue compileScript(std::string text)
{
    if (text.empty() || text[0] != ':')
        text = ":" + text;
    qv2core::PNewValue script(text);
    if (script.Type() == qv2core::V_ERROR)
        return script;
    return script.toExecCode(nullptr, true);
}

// A text as a script's string literal: in double quotes, with quotes and
// backslashes escaped.
inline std::string quoted(std::string const& text)
{
    std::string out = "\"";
    for (char c : text)
        out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
}

} // namespace qvtest

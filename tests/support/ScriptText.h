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

} // namespace qvtest

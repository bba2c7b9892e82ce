#pragma once

// The forms of a compiled script that tests compare: its print form and the
// unit it compiles to as a whole program.

#include "engine/script/IExec.h"
#include "engine/value/PNewValue.h"
#include "tests/support/ValueInspect.h"

#include <sstream>
#include <string>

namespace qvtest {

// The unit of `value` compiled as a program (statement position with
// `discard`), or "<no program>".
inline std::string codeOf(qv2core::PNewValue const& value, bool discard = true)
{
    qv2core::PNewValue program = value.toExecCode(nullptr, discard);
    if (program.Type() != qv2core::V_BINEXEC)
        return "<no program>";
    return dynamic_cast<qv2core::IExec&>(*program.data.exec).getCode();
}

} // namespace qvtest

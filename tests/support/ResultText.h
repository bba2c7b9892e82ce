#pragma once

#include "engine/value/Error.h"
#include "engine/value/PNewValue.h"

#include <string>

namespace qvtest {

// A script method's result as one text: "OK", "E:<description>" for an
// error value, otherwise the value's text form.
inline std::string resultText(qv2core::PNewValue const& value)
{
    using namespace qv2core;
    if (value.Type() == V_OK)
        return "OK";
    if (value.Type() == V_ERROR) {
        Register const& own = value.Indirect(true);
        auto const* error = own.kind() == K_EXEC ? dynamic_cast<Error const*>(own.data.exec) : nullptr;
        return "E:" + (error ? error->description : std::string("?"));
    }
    return static_cast<std::string>(value);
}

} // namespace qvtest

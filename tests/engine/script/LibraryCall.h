#pragma once

// Calls a script library's native function the way the script machine does:
// with a list of arguments. A PNewValue* argument is passed as a reference
// to that variable, anything else as a value.

#include "engine/value/PNewValue.h"
#include "engine/value/Value2.h"
#include "tests/support/ValueInspect.h"

#include <map>
#include <string>
#include <type_traits>
#include <utility>

namespace qvtest {

template <class Argument>
void appendArgument(qv2core::PNewValue& list, Argument const& argument)
{
    if constexpr (std::is_same_v<Argument, qv2core::PNewValue*>)
        list.push_back(static_cast<qv2core::Register*>(argument));
    else
        list.push_back(qv2core::PNewValue(argument));
}

// `arguments` is the argument list (a V_LIST, or anything else to see it
// refused).
inline qv2core::PNewValue callWithList(qv2core::PNewValue& library, char const* name, qv2core::PNewValue arguments)
{
    qv2core::Register& function = library[name].Indirect(false);
    if (function.kind() != qv2core::K_EXEC)
        return qv2core::PNewValue();
    return function.data.exec->execute(arguments);
}

template <class... Arguments>
qv2core::PNewValue callLibrary(qv2core::PNewValue& library, char const* name, Arguments const&... arguments)
{
    qv2core::PNewValue list(qv2core::V_LIST);
    (appendArgument(list, arguments), ...);
    return callWithList(library, name, std::move(list));
}

// Name to print form of every function of a library, which must be a
// constant map closed to new keys; empty when it is not.
inline std::map<std::string, std::string> libraryFunctions(qv2core::PNewValue& library)
{
    std::map<std::string, std::string> functions;
    if (library.Indirect(false).kind() != qv2core::K_CMAP || !library.isClosed())
        return functions;
    for (auto& [name, function] : library.CMap()) {
        qv2core::PNewValue element(&function);
        functions[std::string(name)] =
            element.Type() == qv2core::V_FUNCTION ? printed(element) : "not a function: " + printed(element);
    }
    return functions;
}

} // namespace qvtest

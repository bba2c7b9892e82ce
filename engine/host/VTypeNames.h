#pragma once

#include "engine/value/VType.h"

#include <array>
#include <string_view>

namespace qv2core {

// The names of the value types in their numeric order ("V_BOOLEAN" ..
// "V_NONE"): the members of the host enumeration RI20.VType and the texts of
// RI20.Value.TypeString.
inline constexpr std::array<std::string_view, vtypeCount> vtypeNames{
    "V_BOOLEAN",  "V_UINT8",     "V_UINT16",    "V_UINT32",     "V_UINT64",    "V_INT8",     "V_INT16",
    "V_INT32",    "V_INT64",     "V_FLOAT",     "V_DOUBLE",     "V_BOOLEANPTR", "V_UINT8PTR", "V_UINT16PTR",
    "V_UINT32PTR", "V_UINT64PTR", "V_INT8PTR",  "V_INT16PTR",   "V_INT32PTR",  "V_INT64PTR", "V_FLOATPTR",
    "V_DOUBLEPTR", "V_STRING",   "V_OK",        "V_ERROR",      "V_MAP",       "V_ARRAY",    "V_LIST",
    "V_CALL",     "V_REFVAL",    "V_SHAREDPVAL", "V_ITVAL",     "V_PTRVAL",    "V_STREAM",   "V_POINTER",
    "V_FUNC",     "V_FORMULA",   "V_RETURN",    "V_BREAK",      "V_CONTINUE",  "V_WHILE",    "V_FOR",
    "V_EACH",     "V_DO",        "V_IF",        "V_BLOCK",      "V_DELAY",     "V_WAIT",     "V_NOTIFY",
    "V_VARCALL",  "V_SWITCH",    "V_FUNCTION",  "V_BINEXEC",    "V_SYSOBJECT", "V_DELETED1", "V_CRITICAL",
    "V_NONE",
};

} // namespace qv2core

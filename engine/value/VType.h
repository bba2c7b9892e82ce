#pragma once

#include <cstdint>

namespace qv2core {

// Public type of a value. The numbers are persistent: they are written as type
// bytes into files, messages and byte code.
enum vtype : std::uint8_t {
    V_BOOLEAN = 0,
    V_UINT8,
    V_UINT16,
    V_UINT32,
    V_UINT64,
    V_INT8,
    V_INT16,
    V_INT32,
    V_INT64,
    V_FLOAT,
    V_DOUBLE,
    V_BOOLEANPTR,
    V_UINT8PTR,
    V_UINT16PTR,
    V_UINT32PTR,
    V_UINT64PTR,
    V_INT8PTR,
    V_INT16PTR,
    V_INT32PTR,
    V_INT64PTR,
    V_FLOATPTR,
    V_DOUBLEPTR,
    V_STRING,     // 22
    V_OK,         // 23
    V_ERROR,      // 24
    V_MAP,        // 25
    V_ARRAY,      // 26
    V_LIST,       // 27
    V_CALL,
    V_REFVAL,
    V_SHAREDPVAL, // 30
    V_ITVAL,
    V_PTRVAL,
    V_STREAM,
    V_POINTER,
    V_FUNC,       // 35
    V_FORMULA,
    V_RETURN,
    V_BREAK,
    V_CONTINUE,
    V_WHILE,      // 40
    V_FOR,
    V_EACH,
    V_DO,
    V_IF,
    V_BLOCK,      // 45
    V_DELAY,
    V_WAIT,
    V_NOTIFY,
    V_VARCALL,
    V_SWITCH,     // 50
    V_FUNCTION,
    V_BINEXEC,
    V_SYSOBJECT,
    V_DELETED1,
    V_CRITICAL,   // 55
    V_NONE,       // 56
};

inline constexpr int vtypeCount = 57;

} // namespace qv2core

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The one description of the byte-code instructions: every emitter, the
// verifier, the disassembler and the virtual machine read this table.
namespace qv2core::bytecode {

// How the bytes after an opcode are laid out.
enum class Operands : std::uint8_t {
    None,       // no operand
    Pool,       // u16 count N, then N strings each ended by 0x00 (UNIT only)
    Typed,      // a vtype byte and its payload
    Lit16,      // u16 index into the literal table
    Rel32,      // i32 offset from the first byte of the operand
    TypedRel32, // a typed constant, then a rel32
    TwoRel32,   // two rel32 (LOOP: continue target, break target)
};

#define QV_OPCODES(X)                 \
    X(UNIT, 0xF0, Pool)               \
    X(SCOPE, 0xF1, None)              \
    X(CRIT, 0xF2, None)               \
    X(ENDCRIT, 0xFC, None)            \
    X(POP, 0xFD, None)                \
    X(ENDSCOPE, 0xFE, None)           \
    X(END, 0xFF, None)                \
    X(PUSH, 0x01, Typed)              \
    X(VAR, 0x02, None)                \
    X(MEMBER, 0x04, None)             \
    X(PARAM, 0x05, None)              \
    X(CALL, 0x06, None)               \
    X(EACH, 0x07, Lit16)              \
    X(NEXT, 0x08, Lit16)              \
    X(MORE, 0x09, Lit16)              \
    X(ARGS, 0x0A, None)               \
    X(PARAMREF, 0x0B, None)           \
    X(PARAMS, 0x0C, None)             \
    X(PARAMSREF, 0x0D, None)          \
    X(NOPARAMS, 0x0E, None)           \
    X(JMP, 0x11, Rel32)               \
    X(JT, 0x14, Rel32)                \
    X(JF, 0x15, Rel32)                \
    X(CASE, 0x16, TypedRel32)         \
    X(SET, 0x20, None)                \
    X(ADDSET, 0x21, None)             \
    X(SUBSET, 0x22, None)             \
    X(MULSET, 0x23, None)             \
    X(DIVSET, 0x24, None)             \
    X(OR, 0x25, None)                 \
    X(AND, 0x26, None)                \
    X(XOR, 0x27, None)                \
    X(EQ, 0x28, None)                 \
    X(NE, 0x29, None)                 \
    X(GT, 0x2A, None)                 \
    X(LT, 0x2B, None)                 \
    X(GE, 0x2C, None)                 \
    X(LE, 0x2D, None)                 \
    X(ADD, 0x2E, None)                \
    X(SUB, 0x2F, None)                \
    X(MOD, 0x30, None)                \
    X(DIV, 0x31, None)                \
    X(MUL, 0x32, None)                \
    X(NOT, 0x33, None)                \
    X(NEG, 0x34, None)                \
    X(RET, 0x40, None)                \
    X(BRK, 0x41, None)                \
    X(CONT, 0x42, None)               \
    X(LOOP, 0x43, TwoRel32)           \
    X(ENDLOOP, 0x44, None)            \
    X(DELAY, 0x45, None)              \
    X(WAIT, 0x46, None)               \
    X(TAKE, 0x47, None)               \
    X(NOTIFY, 0x48, None)

enum class Op : std::uint8_t {
#define QV_OPCODE_ENUM(name, byte, operands) name = byte,
    QV_OPCODES(QV_OPCODE_ENUM)
#undef QV_OPCODE_ENUM
};

// The operator opcodes are the operator ids of the operator table plus this.
inline constexpr std::uint8_t OperatorBase = 0x20;

struct OpInfo {
    std::string_view mnemonic; // empty for bytes that are no instruction
    Operands operands;
};

namespace detail {

// Bytes that are no instruction are consumed and have no effect.
constexpr OpInfo opInfoOf(std::uint8_t byte)
{
    switch (byte) {
#define QV_OPCODE_INFO(name, value, operands) \
    case value:                               \
        return {#name, Operands::operands};
        QV_OPCODES(QV_OPCODE_INFO)
#undef QV_OPCODE_INFO
    default:
        return {{}, Operands::None};
    }
}

// Every byte's entry, so that the passes over a unit's code read an
// instruction's operands with one load instead of a search of the cases.
constexpr std::array<OpInfo, 256> opInfoTable()
{
    std::array<OpInfo, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte)
        table[byte] = opInfoOf(static_cast<std::uint8_t>(byte));
    return table;
}

inline constexpr std::array<OpInfo, 256> OpInfos = opInfoTable();

} // namespace detail

constexpr OpInfo opInfo(std::uint8_t byte) { return detail::OpInfos[byte]; }

constexpr std::uint8_t byteOf(Op op) { return static_cast<std::uint8_t>(op); }

// Literal table entries 0 to 2 are built-in names; pool strings start at 3.
inline constexpr std::uint16_t LiteralMe = 0;
inline constexpr std::uint16_t LiteralSelf = 1;
inline constexpr std::uint16_t LiteralSuper = 2;
inline constexpr std::uint16_t FirstPoolLiteral = 3;

} // namespace qv2core::bytecode

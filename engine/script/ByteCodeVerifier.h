#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv2core {

struct Register;

// What the machine keeps of a unit that passed verification.
struct UnitLayout {
    // Offset of the first instruction after the literal pool.
    std::size_t bodyStart = 0;
    // The literal table: the built-in names "me", "self" and "super", then
    // the pool strings in place (each followed by its 0x00 in the unit).
    std::vector<std::string_view> literals;
    // Where the instructions that the decoding of the body reads begin, in
    // order, as the walk found them: every VAR, a PUSH of a name just before
    // a VAR, and every instruction whose operand is a literal index or a jump
    // (EACH, NEXT, MORE, JMP, JT, JF, CASE, LOOP). The decoding reads these
    // instead of walking the whole body again.
    std::vector<std::size_t> marked;
    // One entry per byte of the unit: InstructionStart where an instruction
    // of the body begins, NoInstruction at every other byte. The decoding
    // takes it over as the unit's table of what each VAR begins (see
    // IExec::Unit::stepAt), which is read and written only where an
    // instruction begins.
    std::vector<std::int32_t> steps;
    static constexpr std::int32_t InstructionStart = -1;
    // Far outside the lists that the decoded entries index, and one byte
    // repeated, so that the table is filled as one block.
    static constexpr std::int32_t NoInstruction = static_cast<std::int32_t>(0x80808080u);
};

// Checks a unit before any of it runs, so that the machine can trust what it
// reads: a well-formed pool, every operand inside the unit, literal indexes
// inside the table, jump targets on instruction boundaries of the body, and a
// last instruction END. Stack depth and allocation are bounded at run time.
class ByteCodeVerifier {
public:
    // Fills `layout` and returns the empty text for a sound unit, otherwise a
    // short description of the first fault found.
    static std::string verify(std::string_view unit, UnitLayout& layout);

    // Decodes a value in the binary value form (first byte its type) into
    // `out` (released first). Returns the bytes used, 0 when malformed.
    static std::size_t readValueLiteral(std::string_view bytes, Register& out);

    // Payload bytes of a typed constant with the given type byte, for the
    // types whose payload has a fixed width; -1 for a value in the binary
    // value form (PUSH only). In CASE every type without a fixed width has no
    // payload.
    static int fixedPayload(std::uint8_t type, bool inCase);
};

} // namespace qv2core

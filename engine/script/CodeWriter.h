#pragma once

#include "engine/value/ByteCode.h"
#include "engine/value/VType.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv2core {

// Builds the byte code of one statement: opcodes, the code of its children,
// and jumps. A jump operand counts from its own first byte; a forward jump
// gets its field first and its offset once the target is known.
class CodeWriter {
public:
    std::size_t size() const { return code.size(); }

    CodeWriter& op(bytecode::Op op)
    {
        code += static_cast<char>(bytecode::byteOf(op));
        return *this;
    }

    CodeWriter& append(std::string const& bytes)
    {
        code += bytes;
        return *this;
    }

    // A rel32 field to be filled by `land`; returns its position.
    std::size_t field()
    {
        std::size_t at = code.size();
        code.append(4, '\0');
        return at;
    }

    // `op` with one rel32 field to be filled by `land`; returns the field.
    std::size_t jump(bytecode::Op op)
    {
        this->op(op);
        return field();
    }

    // `op` with a rel32 to `target`, a position already written.
    CodeWriter& jumpBack(bytecode::Op op, std::size_t target)
    {
        this->op(op);
        std::size_t at = field();
        land(at, target);
        return *this;
    }

    // The field at `at` jumps to `target`.
    void land(std::size_t at, std::size_t target)
    {
        put(at, static_cast<std::int64_t>(target) - static_cast<std::int64_t>(at));
    }

    // Writes `offset` into the rel32 field at `at`.
    void put(std::size_t at, std::int64_t offset)
    {
        auto bits = static_cast<std::uint32_t>(offset);
        for (int i = 0; i < 4; ++i)
            code[at + static_cast<std::size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    }

    // The field at `at` jumps to the end of the code written so far.
    void landHere(std::size_t at) { land(at, code.size()); }

    // A statement in value position stands for the empty value.
    CodeWriter& valueIfUsed(bool discard)
    {
        if (!discard)
            code += {static_cast<char>(bytecode::byteOf(bytecode::Op::PUSH)), static_cast<char>(V_NONE)};
        return *this;
    }

    std::string code;
};

} // namespace qv2core

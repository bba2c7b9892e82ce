#pragma once

#include "engine/value/ByteCode.h"
#include "engine/value/PNewValue.h"
#include "engine/value/ShortBytes.h"
#include "engine/value/ValueSerializer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qv2core {

// Room that writeWholeNumberCode needs at `out`.
inline constexpr std::size_t WholeNumberCodeRoom = 10;

// The value-position code of a whole number held signed, as appendValueCode
// writes it: PUSH, the narrowest signed type that holds it and its low bytes.
// Written at `out`, which has WholeNumberCodeRoom bytes; gives its length.
inline std::size_t writeWholeNumberCode(unsigned char* out, std::int64_t value)
{
    std::uint8_t const type = signedTypeOf(value);
    out[0] = bytecode::byteOf(bytecode::Op::PUSH);
    out[1] = type;
    // All eight bytes are copied, and only the type's width is kept.
    std::memcpy(out + 2, &value, sizeof value);
    return std::size_t(numberWidth(type)) + 2;
}

// Small pieces of a program's code gathered and appended to it in one go:
// each append to the code is a call of its own, and the statement of a
// generated call is a dozen pieces of a few bytes. Whatever writes to the
// code itself takes it through code(), which first appends what was
// gathered, so the bytes stay in order; finish() appends the rest.
class CodeRun {
public:
    explicit CodeRun(std::string& code) : code_(code) {}
    CodeRun(CodeRun const&) = delete;
    CodeRun& operator=(CodeRun const&) = delete;

    void op(bytecode::Op op)
    {
        makeRoom(1);
        bytes_[length_++] = bytecode::byteOf(op);
    }
    void byte(std::uint8_t b)
    {
        makeRoom(1);
        bytes_[length_++] = b;
    }
    // The code of each value from `at` on while it is a whole number held
    // signed; where it stopped. The length is kept in a local: every byte
    // stored could otherwise be taken to change it, which would then be
    // read and written again for each number.
    RegList::const_iterator wholeNumbers(RegList::const_iterator at, RegList::const_iterator end)
    {
        std::size_t length = length_;
        for (; at != end && at->kind() == K_INT; ++at) {
            if (length + WholeNumberCodeRoom > Room) {
                length_ = length;
                finish();
                length = 0;
            }
            length += writeWholeNumberCode(bytes_ + length, at->data.i);
        }
        length_ = length;
        return at;
    }
    // A plain call statement, its value let go of, whose path's code is
    // `pathCode`: the path's code, ARGS, each argument's code, CALL and POP,
    // after one check of the room for the widest numbers. False, with
    // nothing written, when an argument is not a whole number held signed
    // or the statement's widest code would not fit an empty run.
    [[gnu::always_inline]] bool discardedCall(std::string_view pathCode, RegList const& arguments)
    {
        std::size_t const widest = pathCode.size() + 3 + WholeNumberCodeRoom * arguments.size();
        if (widest > Room)
            return false;
        // What calls out (the flush of a full run, the copy of a long path)
        // is apart, so that the common call saves no registers.
        if (length_ + widest > Room || pathCode.size() > ShortPathCode)
            return flushedDiscardedCall(pathCode, arguments, widest);
        return writeDiscardedCall(pathCode, arguments);
    }
    void append(std::string_view bytes)
    {
        if (bytes.size() > Room) {
            code().append(bytes);
            return;
        }
        makeRoom(bytes.size());
        // Mostly a repeated path's code, a dozen bytes.
        shortbytes::copy(reinterpret_cast<char*>(bytes_ + length_), bytes.data(), bytes.size());
        length_ += bytes.size();
    }

    std::string& code()
    {
        finish();
        return code_;
    }
    void finish()
    {
        code_.append(reinterpret_cast<char const*>(bytes_), length_);
        length_ = 0;
    }

private:
    static constexpr std::size_t Room = 256;
    // Path code copied in place; longer code is copied by memcpy.
    static constexpr std::size_t ShortPathCode = 16;

    [[gnu::noinline]] bool flushedDiscardedCall(std::string_view pathCode, RegList const& arguments,
                                                std::size_t widest)
    {
        if (length_ + widest > Room)
            finish();
        return writeDiscardedCall(pathCode, arguments);
    }
    // discardedCall's writing, with room for its widest code.
    [[gnu::always_inline]] bool writeDiscardedCall(std::string_view pathCode, RegList const& arguments)
    {
        std::size_t length = length_;
        shortbytes::copy(reinterpret_cast<char*>(bytes_ + length), pathCode.data(), pathCode.size());
        length += pathCode.size();
        bytes_[length++] = bytecode::byteOf(bytecode::Op::ARGS);
        for (Register const& argument : arguments) {
            if (argument.kind() != K_INT)
                return false;
            length += writeWholeNumberCode(bytes_ + length, argument.data.i);
        }
        bytes_[length++] = bytecode::byteOf(bytecode::Op::CALL);
        bytes_[length++] = bytecode::byteOf(bytecode::Op::POP);
        length_ = length;
        return true;
    }

    void makeRoom(std::size_t bytes)
    {
        if (length_ + bytes > Room)
            finish();
    }

    std::string& code_;
    unsigned char bytes_[Room];
    std::size_t length_ = 0;
};

} // namespace qv2core

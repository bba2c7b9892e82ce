#pragma once

// Hand assembly of byte-code units for machine tests: names get their pool
// index on first use, jumps go to named labels resolved at build().

#include "engine/value/ByteCode.h"
#include "engine/value/VType.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvtest {

class UnitBuilder {
public:
    using Op = qv2core::bytecode::Op;

    UnitBuilder& op(Op o)
    {
        body += static_cast<char>(qv2core::bytecode::byteOf(o));
        return *this;
    }
    UnitBuilder& raw(std::string const& bytes)
    {
        body += bytes;
        return *this;
    }

    // The literal index of a name: 0 to 2 for the built-in names.
    std::uint16_t literal(std::string const& name)
    {
        static char const* const builtin[] = {"me", "self", "super"};
        for (std::uint16_t i = 0; i < 3; ++i)
            if (name == builtin[i])
                return i;
        for (std::size_t i = 0; i < pool.size(); ++i)
            if (pool[i] == name)
                return static_cast<std::uint16_t>(i + 3);
        pool.push_back(name);
        return static_cast<std::uint16_t>(pool.size() + 2);
    }

    UnitBuilder& pushName(std::string const& name)
    {
        op(Op::PUSH);
        body += static_cast<char>(qv2core::V_STRING);
        return u16(literal(name));
    }
    // Pushes a pool literal of its own, even when an earlier one (or a
    // built-in name) has the same text.
    UnitBuilder& pushNewLiteral(std::string const& text)
    {
        pool.push_back(text);
        op(Op::PUSH);
        body += static_cast<char>(qv2core::V_STRING);
        return u16(static_cast<std::uint16_t>(pool.size() + 2));
    }
    UnitBuilder& pushInt(long long value) { return typed(qv2core::V_INT64, &value, 8); }
    UnitBuilder& pushUInt(unsigned long long value) { return typed(qv2core::V_UINT64, &value, 8); }
    UnitBuilder& pushDouble(double value) { return typed(qv2core::V_DOUBLE, &value, 8); }
    UnitBuilder& pushBool(bool value)
    {
        char byte = value ? 1 : 0;
        return typed(qv2core::V_BOOLEAN, &byte, 1);
    }
    UnitBuilder& pushNone() { return typed(qv2core::V_NONE, nullptr, 0); }
    // PUSH of a value in its binary value form (type byte first).
    UnitBuilder& pushForm(std::string const& form)
    {
        op(Op::PUSH);
        body += form;
        return *this;
    }
    // PUSH name, VAR: a reference to the variable.
    UnitBuilder& var(std::string const& name) { return pushName(name).op(Op::VAR); }
    // The member `name` of the reference on top.
    UnitBuilder& member(std::string const& name) { return pushName(name).op(Op::MEMBER); }
    // name = value pushed by `value`, as a statement.
    template <class F>
    UnitBuilder& assign(std::string const& name, F value)
    {
        var(name);
        value(*this);
        return op(Op::SET).op(Op::POP);
    }
    UnitBuilder& assignInt(std::string const& name, long long value)
    {
        return var(name).pushInt(value).op(Op::SET).op(Op::POP);
    }
    UnitBuilder& named(Op o, std::string const& name)
    {
        op(o);
        return u16(literal(name));
    }

    UnitBuilder& label(std::string const& name)
    {
        labels[name] = body.size();
        return *this;
    }
    UnitBuilder& jump(Op o, std::string const& target)
    {
        op(o);
        return rel(target);
    }
    UnitBuilder& loop(std::string const& continueTarget, std::string const& breakTarget)
    {
        op(Op::LOOP);
        rel(continueTarget);
        return rel(breakTarget);
    }
    // CASE with a signed 64-bit constant.
    UnitBuilder& caseInt(long long value, std::string const& target)
    {
        op(Op::CASE);
        body += static_cast<char>(qv2core::V_INT64);
        append(&value, 8);
        return rel(target);
    }
    UnitBuilder& caseName(std::string const& text, std::string const& target)
    {
        op(Op::CASE);
        body += static_cast<char>(qv2core::V_STRING);
        u16(literal(text));
        return rel(target);
    }
    // A rel32 operand that lands on `target`.
    UnitBuilder& rel(std::string const& target)
    {
        fixups.emplace_back(body.size(), target);
        return raw(std::string(4, '\0'));
    }

    std::string build() const
    {
        std::string out = body;
        for (auto const& [at, target] : fixups) {
            auto found = labels.find(target);
            if (found == labels.end())
                throw std::logic_error("no label " + target);
            auto offset = static_cast<std::int32_t>(static_cast<long long>(found->second) - static_cast<long long>(at));
            std::memcpy(out.data() + at, &offset, 4);
        }
        std::string unit(1, '\xF0');
        unit += static_cast<char>(pool.size() & 0xFF);
        unit += static_cast<char>(pool.size() >> 8);
        for (auto const& name : pool) {
            unit += name;
            unit += '\0';
        }
        return unit + out;
    }

private:
    UnitBuilder& typed(qv2core::vtype type, void const* payload, std::size_t size)
    {
        op(Op::PUSH);
        body += static_cast<char>(type);
        append(payload, size);
        return *this;
    }
    UnitBuilder& u16(std::uint16_t value) { return append(&value, 2); }
    UnitBuilder& append(void const* bytes, std::size_t size)
    {
        body.append(static_cast<char const*>(bytes), size);
        return *this;
    }

    std::vector<std::string> pool;
    std::string body;
    std::map<std::string, std::size_t> labels;
    std::vector<std::pair<std::size_t, std::string>> fixups;
};

} // namespace qvtest

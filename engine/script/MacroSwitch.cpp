#include "engine/script/MacroSwitch.h"

#include "engine/script/CodeWriter.h"
#include "engine/script/IString2.h"
#include "engine/script/StatementSyntax.h"
#include "engine/value/ClassStruct2.h"
#include "engine/value/DebugLog.h"
#include "engine/value/IOCon.h"
#include "engine/value/ValueCode.h"

#include <vector>

namespace qv2core {
namespace {

using bytecode::Op;

// The cases of a switch as its case list holds them.
struct CaseWalk {
    struct Case {
        Register const* value;
        Register const* statement;
    };
    std::vector<Case> cases;
    Register const* fallback = nullptr;
};

// Entries alternate between a case value and its statement; a default
// statement stands where a value is due. It is told by being executable, or,
// whatever it is (default 5), by being the last entry at a value position, so
// that every case value keeps its statement.
CaseWalk walk(RegList const* entries)
{
    CaseWalk result;
    if (!entries)
        return result;
    Register const* value = nullptr;
    std::size_t left = entries->size();
    for (auto const& entry : *entries) {
        --left;
        if (value) {
            result.cases.push_back({value, &entry});
            value = nullptr;
        } else if (PNewValue(const_cast<Register*>(&entry)).isExecutable() || left == 0) {
            result.fallback = &entry;
            break;
        } else {
            value = &entry;
        }
    }
    return result;
}

// Case values are single literals of the kinds a CASE instruction compares.
bool comparable(Register const& literal)
{
    vtype const type = typeOfRegister(resolveRegister(literal, true));
    return type <= V_DOUBLE || type == V_STRING || type == V_OK || type == V_NONE;
}

bool literalAccepted(vtype type) { return type <= V_STRING || type == V_NONE; }

} // namespace

MacroSwitch::MacroSwitch() : cases(V_LIST) {}

void MacroSwitch::fromIString2(IString2& sequence)
{
    forgetKeptPrograms();
    PNewValue header;
    if (!syntax::readHeader(sequence, header))
        return;
    if (header.Size() != 1) {
        sequence.addErrorPart("illegal switch header", static_cast<unsigned>(sequence.cursor));
        return;
    }
    selector = syntax::headerEntry(header, 0);
    ++sequence.cursor;
    if (syntax::partsLeft(sequence) == 0 ||
        sequence.Parts()[static_cast<std::size_t>(sequence.cursor)].getType() != TBRACE) {
        sequence.addErrorPart("missing or illegal {...} switch body", static_cast<unsigned>(sequence.cursor - 2));
        return;
    }
    if (debugLog.load(std::memory_order_relaxed))
        debugLine(static_cast<std::string>(header));
    IString2& braces = sequence.Parts()[static_cast<std::size_t>(sequence.cursor)];
    bool sawCase = false;
    bool sawDefault = false;
    for (auto& entry : braces.Parts())
        if (!readEntry(entry, sawCase, sawDefault))
            return;
    if (!sawCase) {
        sequence.addErrorPart("empty switch statement", static_cast<unsigned>(sequence.cursor));
        return;
    }
    ++sequence.cursor;
}

bool MacroSwitch::readEntry(IString2& entry, bool& sawCase, bool& sawDefault)
{
    if (entry.getType() != TWORD && entry.getType() != TFORMULA) {
        entry.addError("case after default", -1, -1);
        return false;
    }
    auto& parts = entry.Parts();
    int const keyword = parts.empty() ? 0 : parts.front().getKeyWord();
    if (keyword == IString2::KCase) {
        if (sawDefault) {
            entry.addError("case after default", -1, -1);
            return false;
        }
        if (parts.size() < 3) {
            entry.addError("Illegal case entry", -1, -1);
            return false;
        }
        IString2& bracket = parts[1];
        if (bracket.getType() != TRBRACKET) {
            entry.addErrorPart("Illegal case entry", 1);
            return false;
        }
        PNewValue values = bracket.interpret(nullptr);
        if (debugLog.load(std::memory_order_relaxed))
            debugLine(static_cast<std::string>(values));
        if (values.Size() == 0) {
            entry.addErrorPart("Empty case entry", 1);
            return false;
        }
        unsigned index = 0;
        for (auto const& value : values.List()) {
            if (!literalAccepted(typeOfRegister(value))) {
                bracket.addErrorPart("Only literal allowed", index);
                return false;
            }
            ++index;
        }
        cases.push_back(values.Size() == 1 ? syntax::headerEntry(values, 0).invalidate() : values.invalidate());
        entry.cursor = 2;
        sawCase = true;
    } else if (keyword == IString2::KDefault) {
        if (parts.size() < 2) {
            entry.addError("Illegal default entry", -1, -1);
            return false;
        }
        if (!sawCase) {
            entry.addError("default without case", -1, -1);
            return false;
        }
        entry.cursor = 1;
        sawDefault = true;
    } else {
        entry.addError(static_cast<std::string>(entry) + " not allowed in switch", -1, -1);
        return false;
    }
    cases.push_back(syntax::readStatement(entry).invalidate());
    if (syntax::partsLeft(entry) > 0)
        entry.addErrorPart("end of case/default expected", static_cast<unsigned>(entry.cursor));
    return true;
}

// selector; dispatch: CASE literal -> statement, ... [default]; POP; JMP end;
// statements: s1; JMP out; s2; JMP out; ... sn; end. The selector stays on
// the stack while no CASE matches; a matching CASE drops it, and each case
// statement but the last jumps back to the JMP behind the POP.
std::string MacroSwitch::emitCode(std::list<std::string>& literals, bool discard) const
{
    CaseWalk const layout = walk(listOf(cases));
    CodeWriter dispatch;
    CodeWriter statements;
    struct Target {
        std::size_t field;
        std::size_t start;
    };
    std::vector<Target> targets;
    for (auto const& c : layout.cases) {
        std::vector<Register const*> values;
        if (RegList const* list = listOf(*c.value))
            for (auto const& value : *list)
                values.push_back(&value);
        else
            values.push_back(c.value);
        for (Register const* value : values) {
            // A value no CASE can compare never matches: it gets no test.
            if (!comparable(*value))
                continue;
            dispatch.op(Op::CASE).append(childCode(*value, literals, false).substr(1));
            targets.push_back({dispatch.field(), statements.size()});
        }
        statements.append(childCode(*c.statement, literals, true));
        statements.op(Op::JMP);
        std::int64_t const back = -static_cast<std::int64_t>(statements.size()) - 5;
        statements.put(statements.field(), back);
    }
    // The last case statement ends where the switch ends.
    if (!layout.cases.empty())
        statements.code.resize(statements.size() - 5);
    if (layout.fallback)
        dispatch.append(childCode(*layout.fallback, literals, true));
    dispatch.op(Op::POP);
    dispatch.op(Op::JMP);
    dispatch.put(dispatch.field(), static_cast<std::int64_t>(statements.size()) + 4);
    for (auto const& target : targets)
        dispatch.land(target.field, dispatch.size() + target.start);

    CodeWriter w;
    w.append(childCode(selector, literals, false)).append(dispatch.code).append(statements.code);
    return w.valueIfUsed(discard).code;
}

void MacroSwitch::ostrOpHelper(std::ostream& stream, unsigned short const& level) const
{
    CaseWalk const layout = walk(listOf(cases));
    if (layout.cases.empty() && !layout.fallback)
        return;
    auto indent = [&](unsigned short depth) {
        for (unsigned short i = 0; i < depth; ++i)
            stream << '\t';
    };
    unsigned short const inner = static_cast<unsigned short>(level + 1);
    stream << "switch (";
    printTerm(stream, selector, 0);
    stream << ") {\n";
    for (auto const& c : layout.cases) {
        indent(inner);
        stream << "case";
        bool const list = listOf(*c.value) != nullptr;
        if (!list)
            stream << '(';
        printTerm(stream, *c.value, 0);
        stream << (list ? " " : ") ");
        printTerm(stream, *c.statement, inner);
        stream << ";\n";
    }
    if (layout.fallback) {
        indent(inner);
        stream << "default ";
        printTerm(stream, *layout.fallback, inner);
        stream << ";\n";
    }
    indent(level);
    stream << '}';
}

PNewValue MacroSwitch::execute(PNewValue&)
{
    return PNewValue();
}

Value2* MacroSwitch::clone() const
{
    auto* copy = new MacroSwitch;
    copy->selector = selector.clone();
    copy->cases = cases.clone();
    shareKeptPrograms(*copy);
    return copy;
}

void MacroSwitch::toIOCon(IOCon& connection) const
{
    selector.toIOCon(connection);
    cases.toIOCon(connection);
}

void MacroSwitch::fromIOCon(IOCon& connection, bool flag)
{
    forgetKeptPrograms();
    selector.fromIOCon(connection, flag);
    cases.fromIOCon(connection, flag);
}

BaseSerialize* MacroSwitch::getSerializer(bool const& flag)
{
    return new ClassStruct2<MacroSwitch, PNewValue, PNewValue>(flag, selector, cases);
}

} // namespace qv2core

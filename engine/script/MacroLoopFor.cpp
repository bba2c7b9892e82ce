#include "engine/script/MacroLoopFor.h"

#include "engine/script/CodeWriter.h"
#include "engine/script/IString2.h"
#include "engine/script/StatementSyntax.h"
#include "engine/value/ValueCode.h"

namespace qv2core {

using bytecode::Op;

void MacroLoopFor::fromIString2(IString2& sequence)
{
    forgetKeptPrograms();
    PNewValue header;
    if (!syntax::readHeader(sequence, header))
        return;
    auto const bracket = static_cast<unsigned>(sequence.cursor);
    if (header.Size() != 3) {
        sequence.addErrorPart("illegal for header", bracket);
        return;
    }
    init = syntax::headerEntry(header, 0);
    condition = syntax::headerEntry(header, 1);
    step = syntax::headerEntry(header, 2);
    // An assignment is a formula and may start the loop; a bare name may not.
    vtype const initType = init.Type();
    if (!syntax::isCondition(condition) || (initType > V_FORMULA && initType != V_NONE)) {
        sequence.addErrorPart("illegal (...) header", bracket);
        return;
    }
    ++sequence.cursor;
    body = syntax::readStatement(sequence);
    if (!syntax::statementEnds(sequence))
        sequence.addErrorPart("end of for expected", static_cast<unsigned>(sequence.cursor));
}

// LOOP continue:step break:end; SCOPE init; test: condition; JF end; body;
// step; JMP test; end: ENDSCOPE ENDLOOP.
std::string MacroLoopFor::emitCode(std::list<std::string>& literals, bool discard) const
{
    CodeWriter w;
    Frame const frame = openFrame(w, true);
    w.append(childCode(init, literals, true));
    std::size_t const test = w.size();
    w.append(childCode(condition, literals, false));
    std::size_t const exit = w.jump(Op::JF);
    w.append(bodyCode(body, literals));
    w.landHere(frame.continueField);
    w.append(childCode(step, literals, true));
    w.jumpBack(Op::JMP, test);
    w.landHere(exit);
    closeFrame(w, frame);
    return w.valueIfUsed(discard).code;
}

void MacroLoopFor::ostrOpHelper(std::ostream& stream, unsigned short const& level) const
{
    stream << "for (";
    printTerm(stream, init, 0);
    stream << ',';
    printTerm(stream, condition, 0);
    stream << ',';
    printTerm(stream, step, 0);
    stream << ") ";
    printTerm(stream, body, level);
}

PNewValue MacroLoopFor::execute(PNewValue& args)
{
    PNewValue result;
    runChild(init, args);
    while (holds(condition, args) && runBody(body, args, result))
        runChild(step, args);
    return result;
}

Value2* MacroLoopFor::clone() const
{
    auto* copy = new MacroLoopFor;
    copy->init = init.clone();
    copy->condition = condition.clone();
    copy->step = step.clone();
    copy->body = body.clone();
    shareKeptPrograms(*copy);
    return copy;
}

void MacroLoopFor::toIOCon(IOCon& connection) const
{
    for (PNewValue const* field : {&init, &condition, &step, &body})
        field->toIOCon(connection);
}

void MacroLoopFor::fromIOCon(IOCon& connection, bool flag)
{
    forgetKeptPrograms();
    for (PNewValue* field : {&init, &condition, &step, &body})
        field->fromIOCon(connection, flag);
}

BaseSerialize* MacroLoopFor::getSerializer(bool const& flag)
{
    return new ClassStruct2<MacroLoopFor, PNewValue, PNewValue, PNewValue, PNewValue>(flag, init, condition, step,
                                                                                       body);
}

} // namespace qv2core

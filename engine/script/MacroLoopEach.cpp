#include "engine/script/MacroLoopEach.h"

#include "engine/script/CodeWriter.h"
#include "engine/script/IString2.h"
#include "engine/script/StatementSyntax.h"
#include "engine/value/ValueCode.h"

namespace qv2core {

using bytecode::Op;

void MacroLoopEach::fromIString2(IString2& sequence)
{
    forgetKeptPrograms();
    PNewValue header;
    if (!syntax::readHeader(sequence, header))
        return;
    auto const bracketAt = static_cast<unsigned>(sequence.cursor);
    IString2& bracket = sequence.Parts()[bracketAt];
    if (header.Size() != 2) {
        sequence.addErrorPart("illegal foreach header", bracketAt);
        return;
    }
    PNewValue name = syntax::headerEntry(header, 0);
    variable = static_cast<std::string>(name);
    if (name.Type() != V_VARCALL || variable.find('(') != std::string::npos) {
        bracket.addErrorPart("illegal foreach var", 0);
        return;
    }
    container = syntax::headerEntry(header, 1);
    if (container.Type() != V_VARCALL) {
        sequence.addErrorPart("illegal foreach header", bracketAt);
        return;
    }
    ++sequence.cursor;
    body = syntax::readStatement(sequence);
    if (!syntax::statementEnds(sequence))
        sequence.addErrorPart("end of foreach expected", static_cast<unsigned>(sequence.cursor));
}

// LOOP continue:next break:end; SCOPE container; EACH name; test: MORE name;
// JF end; body; next: NEXT name; JMP test; end: ENDSCOPE ENDLOOP.
std::string MacroLoopEach::emitCode(std::list<std::string>& literals, bool discard) const
{
    // The name's literal index: its PUSH without the PUSH and type bytes.
    std::string const name = literalCode(variable, literals).substr(2);
    CodeWriter w;
    Frame const frame = openFrame(w, true);
    w.append(childCode(container, literals, false));
    w.op(Op::EACH).append(name);
    std::size_t const test = w.size();
    w.op(Op::MORE).append(name);
    std::size_t const exit = w.jump(Op::JF);
    w.append(bodyCode(body, literals));
    w.landHere(frame.continueField);
    w.op(Op::NEXT).append(name);
    w.jumpBack(Op::JMP, test);
    w.landHere(exit);
    closeFrame(w, frame);
    return w.valueIfUsed(discard).code;
}

void MacroLoopEach::ostrOpHelper(std::ostream& stream, unsigned short const& level) const
{
    stream << "foreach (" << variable << ',';
    printTerm(stream, container, 0);
    stream << ") ";
    printTerm(stream, body, level);
}

PNewValue MacroLoopEach::execute(PNewValue& args)
{
    PNewValue result;
    PNewValue items = runChild(container, args);
    PNewValue entry = args[variable];
    if (entry.Type() == V_ERROR)
        return result;
    entry = items.begin();
    PNewValue const end = items.end();
    while (!(entry == end) && runBody(body, args, result))
        entry += PNewValue(1);
    return result;
}

Value2* MacroLoopEach::clone() const
{
    auto* copy = new MacroLoopEach;
    copy->variable = variable;
    copy->container = container.clone();
    copy->body = body.clone();
    shareKeptPrograms(*copy);
    return copy;
}

void MacroLoopEach::toIOCon(IOCon& connection) const
{
    connection.write(variable);
    container.toIOCon(connection);
    body.toIOCon(connection);
}

void MacroLoopEach::fromIOCon(IOCon& connection, bool flag)
{
    forgetKeptPrograms();
    connection.read(variable);
    container.fromIOCon(connection, flag);
    body.fromIOCon(connection, flag);
}

BaseSerialize* MacroLoopEach::getSerializer(bool const& flag)
{
    return new ClassStruct2<MacroLoopEach, std::string, PNewValue, PNewValue>(flag, variable, container, body);
}

} // namespace qv2core

#include "engine/script/MacroCritical.h"

#include "engine/script/CodeWriter.h"
#include "engine/script/IString2.h"
#include "engine/script/StatementSyntax.h"
#include "engine/value/ClassStruct2.h"
#include "engine/value/IOCon.h"
#include "engine/value/ValueCode.h"

namespace qv2core {

using bytecode::Op;

void MacroCritical::fromIString2(IString2& sequence)
{
    forgetKeptPrograms();
    ++sequence.cursor;
    body = syntax::readStatement(sequence);
    if (!syntax::statementEnds(sequence))
        sequence.addErrorPart("End of critical expected", static_cast<unsigned>(sequence.cursor));
}

std::string MacroCritical::emitCode(std::list<std::string>& literals, bool discard) const
{
    CodeWriter w;
    w.op(Op::CRIT).append(childCode(body, literals, true)).op(Op::ENDCRIT);
    return w.valueIfUsed(discard).code;
}

void MacroCritical::ostrOpHelper(std::ostream& stream, unsigned short const& level) const
{
    stream << "critical ";
    printTerm(stream, body, level);
}

PNewValue MacroCritical::execute(PNewValue&)
{
    return PNewValue();
}

Value2* MacroCritical::clone() const
{
    auto* copy = new MacroCritical;
    copy->body = body.clone();
    shareKeptPrograms(*copy);
    return copy;
}

void MacroCritical::toIOCon(IOCon& connection) const
{
    body.toIOCon(connection);
}

void MacroCritical::fromIOCon(IOCon& connection, bool flag)
{
    forgetKeptPrograms();
    body.fromIOCon(connection, flag);
}

BaseSerialize* MacroCritical::getSerializer(bool const& flag)
{
    return new ClassStruct2<MacroCritical, PNewValue>(flag, body);
}

} // namespace qv2core

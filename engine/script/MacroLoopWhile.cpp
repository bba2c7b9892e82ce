#include "engine/script/MacroLoopWhile.h"

#include "engine/script/CodeWriter.h"
#include "engine/script/IString2.h"
#include "engine/script/StatementSyntax.h"
#include "engine/value/ValueCode.h"

namespace qv2core {

using bytecode::Op;

void MacroLoopWhile::fromIString2(IString2& sequence)
{
    forgetKeptPrograms();
    if (!syntax::readCondition(sequence, "illegal while header", condition, true))
        return;
    body = syntax::readStatement(sequence);
    if (!syntax::statementEnds(sequence))
        sequence.addErrorPart("End of while expected", static_cast<unsigned>(sequence.cursor));
}

// LOOP continue:condition break:end; [SCOPE] condition; JF end; body;
// JMP condition; end: [ENDSCOPE] ENDLOOP. The scope is the body block's.
std::string MacroLoopWhile::emitCode(std::list<std::string>& literals, bool discard) const
{
    CodeWriter w;
    Frame const frame = openFrame(w, isBlock(body));
    std::size_t const test = w.size();
    w.land(frame.continueField, test);
    w.append(childCode(condition, literals, false));
    std::size_t const exit = w.jump(Op::JF);
    w.append(bodyCode(body, literals));
    w.jumpBack(Op::JMP, test);
    w.landHere(exit);
    closeFrame(w, frame);
    return w.valueIfUsed(discard).code;
}

PNewValue MacroLoopWhile::execute(PNewValue& args)
{
    PNewValue result;
    while (holds(condition, args) && runBody(body, args, result)) {
    }
    return result;
}

} // namespace qv2core

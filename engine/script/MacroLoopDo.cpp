#include "engine/script/MacroLoopDo.h"

#include "engine/script/CodeWriter.h"
#include "engine/script/IString2.h"
#include "engine/script/StatementSyntax.h"
#include "engine/value/ValueCode.h"

namespace qv2core {

using bytecode::Op;

void MacroLoopDo::fromIString2(IString2& sequence)
{
    forgetKeptPrograms();
    if (!syntax::readCondition(sequence, "illegal (...) header", condition))
        return;
    body = syntax::readStatement(sequence);
}

// LOOP continue:condition break:end; [SCOPE] top: body; condition; JT top;
// end: [ENDSCOPE] ENDLOOP. The scope is the body block's.
std::string MacroLoopDo::emitCode(std::list<std::string>& literals, bool discard) const
{
    CodeWriter w;
    Frame const frame = openFrame(w, isBlock(body));
    std::size_t const top = w.size();
    w.append(bodyCode(body, literals));
    w.landHere(frame.continueField);
    w.append(childCode(condition, literals, false));
    w.jumpBack(Op::JT, top);
    closeFrame(w, frame);
    return w.valueIfUsed(discard).code;
}

PNewValue MacroLoopDo::execute(PNewValue& args)
{
    PNewValue result;
    while (runBody(body, args, result) && holds(condition, args)) {
    }
    return result;
}

} // namespace qv2core

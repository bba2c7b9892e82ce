#include "engine/script/MacroLoop.h"

#include "engine/value/ValueCode.h"

namespace qv2core {

MacroLoop::Frame MacroLoop::openFrame(CodeWriter& code, bool scoped)
{
    code.op(bytecode::Op::LOOP);
    Frame frame{code.field(), code.field(), scoped};
    if (scoped)
        code.op(bytecode::Op::SCOPE);
    return frame;
}

void MacroLoop::closeFrame(CodeWriter& code, Frame const& frame)
{
    code.landHere(frame.breakField);
    if (frame.scoped)
        code.op(bytecode::Op::ENDSCOPE);
    code.op(bytecode::Op::ENDLOOP);
}

bool MacroLoop::isBlock(PNewValue const& body)
{
    return body.Type() == V_BLOCK;
}

std::string MacroLoop::bodyCode(PNewValue const& body, std::list<std::string>& literals)
{
    std::string code = childCode(body, literals, true);
    if (isBlock(body) && code.size() >= 2)
        return code.substr(1, code.size() - 2);
    return code;
}

bool MacroLoop::runBody(PNewValue const& body, PNewValue& args, PNewValue& result)
{
    PNewValue outcome = runChild(body, args);
    vtype const type = outcome.Type();
    if (type == V_RETURN) {
        rebind(result, std::move(outcome));
        return false;
    }
    return type != V_BREAK;
}

bool MacroLoop::holds(PNewValue const& condition, PNewValue& args)
{
    return static_cast<bool>(runChild(condition, args));
}

} // namespace qv2core

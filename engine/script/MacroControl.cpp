/*
 * Implements the control statements return, break, continue, delay, wait and notify in one class,
 * where `kind` selects the behaviour and `first` and `second` hold the operands. Parsing fills the
 * operands from the statement's header, after which a statement can be compiled to bytecode,
 * executed directly, printed, copied or serialised. The stored forms hold both operands but not
 * the kind, so an object must be constructed with its kind before it is read into.
 */
#include "engine/script/MacroControl.h"

#include "engine/script/CodeWriter.h"
#include "engine/script/IExec.h"
#include "engine/script/IString2.h"
#include "engine/script/StatementSyntax.h"
#include "engine/value/ClassStruct2.h"
#include "engine/value/IOCon.h"
#include "engine/value/ValueCode.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace qv2core {

using bytecode::Op;

// Return and delay use one operand, break and continue none, yet toIOCon writes both, so `second`
// starts as the number zero.
MacroControl::MacroControl(vtype const& kind) : second(0LL), kind(kind) {}

void MacroControl::fromIString2(IString2& sequence)
{
    // The operands are about to be replaced, so programs kept from the old ones must not be used
    // again.
    forgetKeptPrograms();
    PNewValue header;
    switch (kind) {
    case V_RETURN:
        if (!syntax::readHeader(sequence, header))
            return;
        if (header.Size() != 1) {
            sequence.addErrorPart("return needs 1 param", static_cast<unsigned>(sequence.cursor));
            return;
        }
        first = syntax::headerEntry(header, 0);
        ++sequence.cursor;
        return;
    case V_DELAY:
        if (!syntax::readHeader(sequence, header))
            return;
        // The cursor moves before the count check here, and for wait and notify, so a wrong count
        // is reported one position further on than for return.
        ++sequence.cursor;
        if (header.Size() != 1) {
            sequence.addErrorPart("delay needs 1 param", static_cast<unsigned>(sequence.cursor));
            return;
        }
        first = syntax::headerEntry(header, 0);
        return;
    case V_WAIT:
    case V_NOTIFY:
        if (!syntax::readHeader(sequence, header))
            return;
        ++sequence.cursor;
        if (header.Size() != 2) {
            sequence.addErrorPart("wait/notify needs 2 params", static_cast<unsigned>(sequence.cursor));
            return;
        }
        first = syntax::headerEntry(header, 0);
        // The type is tested on the parsed operand, not on a run-time value, so the name has to be
        // written as a text literal; an expression that would yield a text is refused.
        if (first.Type() != V_STRING) {
            sequence.addErrorPart("wait/notify 1.param needs to be a \"..\"", static_cast<unsigned>(sequence.cursor));
            return;
        }
        second = syntax::headerEntry(header, 1);
        return;
    case V_BREAK:
    case V_CONTINUE:
        return;
    default:
        sequence.addErrorPart("Unrecognized control statement", static_cast<unsigned>(sequence.cursor));
        return;
    }
}

// Operands are compiled with discard false, so each leaves its value for the opcode that follows.
// For wait("a",5) the code is "a", 5, WAIT, TAKE, with a POP after it when the statement's value
// is not wanted.
std::string MacroControl::emitCode(std::list<std::string>& literals, bool discard) const
{
    CodeWriter w;
    switch (kind) {
    case V_RETURN:
        w.append(childCode(first, literals, false)).op(Op::RET);
        break;
    case V_BREAK:
        w.op(Op::BRK);
        break;
    case V_CONTINUE:
        w.op(Op::CONT);
        break;
    case V_DELAY:
        w.append(childCode(first, literals, false)).op(Op::DELAY);
        break;
    case V_WAIT:
        w.append(childCode(first, literals, false)).append(childCode(second, literals, false));
        w.op(Op::WAIT).op(Op::TAKE);
        // The notified value is the statement's value; a statement drops it.
        if (discard)
            w.op(Op::POP);
        // Returns early because TAKE has already supplied the value and POP has dealt with
        // discarding it; the shared ending below would handle the value a second time.
        return w.code;
    case V_NOTIFY:
        w.append(childCode(first, literals, false)).append(childCode(second, literals, false)).op(Op::NOTIFY);
        break;
    default:
        break;
    }
    return w.valueIfUsed(discard).code;
}

void MacroControl::ostrOpHelper(std::ostream& stream, unsigned short const&) const
{
    switch (kind) {
    case V_RETURN:
    case V_DELAY:
        stream << (kind == V_RETURN ? "return(" : "delay(");
        // The statement prints its own parentheses, so operands start at level 0 and the level
        // passed in is not used.
        printTerm(stream, first, 0);
        stream << ')';
        break;
    case V_WAIT:
    case V_NOTIFY:
        // The name is a text literal, which prints in its quotes.
        stream << (kind == V_WAIT ? "wait(" : "notify(");
        printTerm(stream, first, 0);
        stream << ',';
        printTerm(stream, second, 0);
        stream << ')';
        break;
    case V_BREAK:
        stream << "break";
        break;
    case V_CONTINUE:
        stream << "continue";
        break;
    default:
        break;
    }
}

PNewValue MacroControl::execute(PNewValue& args)
{
    // A child that runs is called with the arguments as its "me" and no
    // arguments of its own; any other child is taken as it is.
    PNewValue value;
    if (first.isExecutable())
        value = PNewValue(const_cast<PNewValue*>(&first))(false, args);
    else
        value = first.clone();
    if (kind == V_DELAY) {
        // Bounded like every blocking wait of the engine thread.
        auto millis = std::clamp<long long>(static_cast<long long>(value), 0, IExec::maxBlockingWait.count());
        // After the clamp a delay of -5 sleeps for 0 ms, and a longer one than the engine's limit
        // ends at that limit.
        std::this_thread::sleep_for(std::chrono::milliseconds(millis));
        return PNewValue();
    }
    // Return, break and continue do not unwind anything here. The result is a new statement of the
    // same kind carrying the evaluated operand, so return(2+3) yields a return that holds 5, for
    // the caller to act on.
    auto* flow = new MacroControl(kind);
    flow->first = std::move(value);
    return PNewValue(static_cast<Value2*>(flow));
}

Value2* MacroControl::clone() const
{
    auto* copy = new MacroControl(kind);
    copy->first = first.clone();
    copy->second = second.clone();
    // The copy has equal operands, so the programs kept for the original fit it too and can be
    // shared.
    shareKeptPrograms(*copy);
    return copy;
}

void MacroControl::toIOCon(IOCon& connection) const
{
    // Both operands are written whatever the kind, and fromIOCon depends on this order.
    first.toIOCon(connection);
    second.toIOCon(connection);
}

void MacroControl::fromIOCon(IOCon& connection, bool flag)
{
    forgetKeptPrograms();
    first.fromIOCon(connection, flag);
    second.fromIOCon(connection, flag);
}

BaseSerialize* MacroControl::getSerializer(bool const& flag)
{
    return new ClassStruct2<MacroControl, PNewValue, PNewValue>(flag, first, second);
}

} // namespace qv2core

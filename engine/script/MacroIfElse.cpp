#include "engine/script/MacroIfElse.h"

#include "engine/script/CodeWriter.h"
#include "engine/script/IString2.h"
#include "engine/script/StatementSyntax.h"
#include "engine/value/ClassStruct2.h"
#include "engine/value/IOCon.h"
#include "engine/value/ValueCode.h"

namespace qv2core {

using bytecode::Op;

void MacroIfElse::fromIString2(IString2& sequence)
{
    forgetKeptPrograms();
    if (!syntax::readCondition(sequence, "illegal while header", condition))
        return;
    // Reading a formula turns the sequence into a word sequence; an else
    // branch that is a formula needs it back.
    IStringType const sequenceType = sequence.getType();
    thenBranch = syntax::readStatement(sequence);
    if (syntax::partsLeft(sequence) <= 1)
        return;
    IString2& next = sequence.Parts()[static_cast<std::size_t>(sequence.cursor)];
    if (next.getKeyWord() != IString2::KElse) {
        sequence.addErrorPart("else or end of if statement expected", static_cast<unsigned>(sequence.cursor));
        return;
    }
    ++sequence.cursor;
    sequence.setType(sequenceType);
    elseBranch = syntax::readStatement(sequence);
}

// Branches that are no statements (a plain value, or none) run nothing.
std::string MacroIfElse::emitCode(std::list<std::string>& literals, bool discard) const
{
    bool const hasThen = thenBranch.isExecutable();
    bool const hasElse = elseBranch.isExecutable();
    CodeWriter w;
    w.append(childCode(condition, literals, false));
    if (hasThen) {
        std::size_t const skipThen = w.jump(Op::JF);
        w.append(childCode(thenBranch, literals, true));
        if (hasElse) {
            std::size_t const skipElse = w.jump(Op::JMP);
            w.landHere(skipThen);
            w.append(childCode(elseBranch, literals, true));
            w.landHere(skipElse);
        } else {
            w.landHere(skipThen);
        }
    } else if (hasElse) {
        std::size_t const skipElse = w.jump(Op::JT);
        w.append(childCode(elseBranch, literals, true));
        w.landHere(skipElse);
    } else {
        // The condition is still evaluated (it may call), its value dropped.
        w.op(Op::POP);
    }
    return w.valueIfUsed(discard).code;
}

bool MacroIfElse::printsElse() const
{
    // A plain-value else prints too: left out, an else written after this
    // if (as in "if (a) if (b) 5 else 5 else x") would read back as this
    // if's own else.
    return elseBranch.isExecutable() || elseBranch.Type() != V_NONE;
}

std::vector<Register const*> MacroIfElse::bareChildren() const
{
    if (printsElse())
        return {&thenBranch, &elseBranch};
    return {&thenBranch};
}

void MacroIfElse::ostrOpHelper(std::ostream& stream, unsigned short const& level) const
{
    stream << "if (";
    printTerm(stream, condition, 0);
    stream << ") ";
    printTerm(stream, thenBranch, level);
    if (printsElse()) {
        stream << '\n';
        for (unsigned short i = 0; i < level; ++i)
            stream << '\t';
        stream << "else ";
        printTerm(stream, elseBranch, level);
    }
}

PNewValue MacroIfElse::execute(PNewValue& args)
{
    PNewValue const& branch = static_cast<bool>(runChild(condition, args)) ? thenBranch : elseBranch;
    return runChild(branch, args);
}

Value2* MacroIfElse::clone() const
{
    auto* copy = new MacroIfElse;
    copy->condition = condition.clone();
    copy->thenBranch = thenBranch.clone();
    copy->elseBranch = elseBranch.clone();
    shareKeptPrograms(*copy);
    return copy;
}

void MacroIfElse::toIOCon(IOCon& connection) const
{
    for (PNewValue const* field : {&condition, &thenBranch, &elseBranch})
        field->toIOCon(connection);
}

void MacroIfElse::fromIOCon(IOCon& connection, bool flag)
{
    forgetKeptPrograms();
    for (PNewValue* field : {&condition, &thenBranch, &elseBranch})
        field->fromIOCon(connection, flag);
}

BaseSerialize* MacroIfElse::getSerializer(bool const& flag)
{
    return new ClassStruct2<MacroIfElse, PNewValue, PNewValue, PNewValue>(flag, condition, thenBranch, elseBranch);
}

} // namespace qv2core

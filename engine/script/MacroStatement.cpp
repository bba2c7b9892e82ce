#include "engine/script/MacroStatement.h"

#include "engine/script/ExecLanguage.h"
#include "engine/script/IExec.h"
#include "engine/script/KeptProgram.h"
#include "engine/value/NumberText.h"
#include "engine/value/ValueCode.h"
#include "engine/value/ValueText.h"

namespace qv2core {

MacroStatement::~MacroStatement()
{
    if (KeptProgram* kept = kept_.load(std::memory_order_acquire))
        kept->release();
}

KeptProgram& MacroStatement::keptPrograms() const
{
    KeptProgram* kept = kept_.load(std::memory_order_acquire);
    if (kept)
        return *kept;
    // Two threads may copy or compile the same tree at once: one share wins.
    auto* made = new KeptProgram;
    if (kept_.compare_exchange_strong(kept, made, std::memory_order_acq_rel, std::memory_order_acquire))
        return *made;
    made->release();
    return *kept;
}

void MacroStatement::shareKeptPrograms(MacroStatement& copy) const
{
    KeptProgram& kept = keptPrograms();
    kept.acquire();
    if (KeptProgram* old = copy.kept_.exchange(&kept, std::memory_order_acq_rel))
        old->release();
}

void MacroStatement::forgetKeptPrograms()
{
    // An element is changed by the one thread that builds or reads it, and
    // mostly before anything was kept for it: the exchange is left for when
    // there is something to let go of.
    if (!kept_.load(std::memory_order_acquire))
        return;
    if (KeptProgram* old = kept_.exchange(nullptr, std::memory_order_acq_rel))
        old->release();
}

std::string MacroStatement::childCode(Register const& child, std::list<std::string>& literals, bool discard)
{
    KeptProgram::noteOperand(child);
    return valueCode(child, literals, discard);
}

void MacroStatement::appendChildCode(std::string& code, Register const& child, std::list<std::string>& literals,
                                     bool discard)
{
    // An element answers for what its own code reads, and a whole number is
    // the script's own literal: neither has anything to note. An element's
    // code is asked for directly, as appendValueCode would ask for it.
    if (child.kind() == K_EXEC) {
        child.data.exec->appendExecCode(code, literals, discard);
        return;
    }
    if (child.kind() != K_INT)
        KeptProgram::noteOperand(child);
    appendValueCode(code, child, literals, discard);
}

bool MacroStatement::set(void*, vtype const&) { return false; }
bool MacroStatement::getAs(void*, vtype const&) const { return false; }

std::string MacroStatement::toExecCode(std::list<std::string>* literals, bool const& discard) const
{
    if (literals)
        return emitCode(*literals, discard);
    std::list<std::string> own;
    std::string code = emitCode(own, discard);
    return IExec::finishStringLits(&own) + code;
}

void MacroStatement::printTerm(std::ostream& stream, Register const& term, unsigned short level)
{
    Register& r = const_cast<Register&>(resolveRegister(term, true));
    switch (r.kind()) {
    case K_TEXT:
        stream << '"' << *r.data.text << '"';
        break;
    case K_DOUBLE:
        stream << numtext::exact(r.data.d);
        break;
    case K_LIST: {
        stream << '(';
        bool first = true;
        for (auto const& item : *r.data.list) {
            if (!first)
                stream << ',';
            first = false;
            printTerm(stream, item, level);
        }
        stream << ')';
        break;
    }
    default:
        printRegister(r, stream, level);
        break;
    }
}

RegList const* MacroStatement::listOf(Register const& field)
{
    if (field.kind() != K_LIST)
        KeptProgram::noteOperand(field);
    Register const& r = resolveRegister(field, true);
    return r.kind() == K_LIST ? r.data.list : nullptr;
}

PNewValue MacroStatement::runChild(Register const& child, PNewValue& args)
{
    PNewValue value(const_cast<Register*>(&child));
    if (value.isExecutable())
        return value(false, PNewValue(), args);
    return value.clone();
}

void MacroStatement::rebind(PNewValue& target, PNewValue&& source)
{
    Register taken = source.invalidate();
    CleanReg(target);
    target.adopt(taken);
}

} // namespace qv2core

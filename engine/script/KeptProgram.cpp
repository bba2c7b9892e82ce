#include "engine/script/KeptProgram.h"

#include "engine/script/IExec.h"
#include "engine/script/MacroStatement.h"

#include <utility>

namespace qv2core {
namespace {

// Set while a compile that may be kept runs on this thread: whether the
// code read a value its tree does not own.
struct CompileWatch {
    bool readOutside = false;
};
thread_local CompileWatch* keptCompileWatch = nullptr;

// Whether the value, and whatever it contains, is owned by the register
// that holds it. Elements answer for themselves as their code is emitted.
bool ownedByHolder(Register const& value)
{
    switch (value.kind()) {
    case K_REF:
    case K_SHARED:
    case K_BORROWED:
    case K_MAPIT:
    case K_CMAPIT:
    case K_ARRAYIT:
    case K_LISTIT:
        return false;
    case K_MAP:
        for (auto const& entry : *value.data.map)
            if (!ownedByHolder(entry.second))
                return false;
        return true;
    case K_CMAP:
        for (auto const& entry : *value.data.cmap)
            if (!ownedByHolder(entry.second))
                return false;
        return true;
    case K_ARRAY:
        for (auto const& item : *value.data.array)
            if (!ownedByHolder(item))
                return false;
        return true;
    case K_LIST:
        for (auto const& item : *value.data.list)
            if (!ownedByHolder(item))
                return false;
        return true;
    default:
        return true;
    }
}

// Code up to this size is kept at its first compile.
constexpr std::size_t MaxFirstKeptBytes = 4096;

IExec* keptCompileResult(PNewValue const& value)
{
    Register const& held = value.Indirect(false);
    return held.kind() == K_EXEC ? static_cast<IExec*>(held.data.exec) : nullptr;
}

} // namespace

KeptProgram::~KeptProgram()
{
    for (auto& slot : programs_)
        if (Kept* kept = slot.load(std::memory_order_relaxed)) {
            delete kept->program;
            delete kept;
        }
    delete wholeBody_.load(std::memory_order_relaxed);
}

std::string const* KeptProgram::wholeBody(unsigned depth) const
{
    WholeBody const* body = wholeBody_.load(std::memory_order_acquire);
    return body && depth <= body->depth ? &body->bytes : nullptr;
}

void KeptProgram::noteWholeBody(std::string_view body, unsigned depth)
{
    if (wholeBody_.load(std::memory_order_acquire))
        return;
    if (!programs_[0].load(std::memory_order_acquire) && !programs_[1].load(std::memory_order_acquire))
        return;
    if (!writtenOnce_.exchange(true, std::memory_order_acq_rel))
        return;
    auto* made = new WholeBody{std::string(body), depth};
    WholeBody* expected = nullptr;
    // Another thread may have kept the same bytes first.
    if (!wholeBody_.compare_exchange_strong(expected, made, std::memory_order_acq_rel, std::memory_order_acquire))
        delete made;
}

void KeptProgram::release()
{
    if (holders_.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void KeptProgram::noteOperand(Register const& value)
{
    if (keptCompileWatch && !keptCompileWatch->readOutside && !ownedByHolder(value))
        keptCompileWatch->readOutside = true;
}

MacroStatement const* KeptProgram::statementOf(Value2 const* element)
{
    if (!element)
        return nullptr;
    switch (element->getvtype()) {
    case V_FUNC:
    case V_FORMULA:
    case V_RETURN:
    case V_BREAK:
    case V_CONTINUE:
    case V_WHILE:
    case V_FOR:
    case V_EACH:
    case V_DO:
    case V_IF:
    case V_BLOCK:
    case V_DELAY:
    case V_WAIT:
    case V_NOTIFY:
    case V_VARCALL:
    case V_SWITCH:
    case V_CRITICAL:
        return static_cast<MacroStatement const*>(element);
    default:
        return nullptr;
    }
}

KeptProgram::Kept const* KeptProgram::keptFor(MacroStatement const& tree, Register const& held, bool discard,
                                               PNewValue& made)
{
    KeptProgram& programs = tree.keptPrograms();
    std::atomic<Kept*>& slot = programs.programs_[discard ? 1 : 0];
    if (Kept const* kept = slot.load(std::memory_order_acquire))
        return kept;

    CompileWatch thisCompile;
    CompileWatch* const outer = std::exchange(keptCompileWatch, &thisCompile);
    made = PNewValue(const_cast<Register*>(&held)).toExecCode(nullptr, discard);
    keptCompileWatch = outer;
    if (outer && thisCompile.readOutside)
        outer->readOutside = true;
    IExec* program = made.Type() == V_BINEXEC ? keptCompileResult(made) : nullptr;
    if (!program || thisCompile.readOutside)
        return nullptr;
    if (program->getCode().size() > MaxFirstKeptBytes &&
        !programs.givenOnce_[discard ? 1 : 0].exchange(true, std::memory_order_acq_rel))
        return nullptr;
    // Only sound code is kept: its verified form is built once here and
    // shared by every copy.
    if (!program->isSound())
        return nullptr;
    auto* kept = new Kept{program, IExec::codeShare(made)};
    made.invalidate();
    Kept* expected = nullptr;
    if (!slot.compare_exchange_strong(expected, kept, std::memory_order_acq_rel, std::memory_order_acquire)) {
        // Another thread kept the same code first.
        delete program;
        delete kept;
        return expected;
    }
    return kept;
}

KeptProgram::Kept const* KeptProgram::keptAlready(MacroStatement const& tree, bool discard)
{
    return tree.keptPrograms().programs_[discard ? 1 : 0].load(std::memory_order_acquire);
}

PNewValue KeptProgram::compile(PNewValue const& code, bool discard)
{
    Register const& held = resolveRegister(code, false);
    MacroStatement const* tree = held.kind() == K_EXEC ? statementOf(held.data.exec) : nullptr;
    if (!tree) {
        if (code.Type() == V_BINEXEC)
            return code;
        return code.toExecCode(nullptr, discard);
    }
    // Every send of a message compiles its handlers: nearly always they are
    // kept already.
    if (Kept const* kept = keptAlready(*tree, discard))
        return PNewValue(kept->copy());
    PNewValue made;
    if (Kept const* kept = keptFor(*tree, held, discard, made))
        return PNewValue(kept->copy());
    return made;
}

KeptProgram::Compiled KeptProgram::keptCode(PNewValue const& code, bool discard)
{
    Compiled result;
    Register const& held = resolveRegister(code, false);
    MacroStatement const* tree = held.kind() == K_EXEC ? statementOf(held.data.exec) : nullptr;
    if (!tree) {
        result.program = compile(code, discard);
        return result;
    }
    Kept const* kept = keptAlready(*tree, discard);
    if (!kept)
        kept = keptFor(*tree, held, discard, result.program);
    if (!kept)
        return result;
    result.code = kept->code;
    if (!result.code)
        result.program = PNewValue(kept->copy());
    return result;
}

} // namespace qv2core

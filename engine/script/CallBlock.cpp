#include "engine/script/CallBlock.h"

#include "engine/script/IString2.h"
#include "engine/script/MacroList.h"
#include "engine/script/MacroVarCall.h"
#include "engine/script/SpareCalls.h"
#include "engine/value/ShortBytes.h"

namespace qv2core {
namespace {

// The largest magnitude the parser reads as a plain call's argument: 18
// digits.
constexpr long long MaxPlainArgument = 999'999'999'999'999'999LL;

} // namespace

MacroList& CallBlock::firstList()
{
    MacroList* block = sparecalls::takeBlock();
    if (!block)
        block = new MacroList;
    block_ = PNewValue(static_cast<Value2*>(block));
    block->madeByCallBlock = true;
    list_ = block;
    next_ = block->statements.data.list->begin();
    return *list_;
}

void CallBlock::dropRest()
{
    RegList& statements = *list_->statements.data.list;
    while (next_ != statements.end()) {
        Register dropped = *next_;
        next_ = statements.erase(next_);
        CleanReg(dropped);
    }
}

bool CallBlock::isPlainCallPath(std::string_view path)
{
    return IString2::isPlainCallPath(path);
}

bool CallBlock::statement(std::string const& text)
{
    IString2 root(text, true);
    PNewValue read = root.interpret(nullptr);
    if (read.Type() == V_ERROR)
        return false;
    RegList& statements = *list().statements.data.list;
    if (next_ == statements.end()) {
        list_->statements.push_back(read.invalidate());
        return true;
    }
    // In the place of the taken-over block's statement.
    Register replaced = *next_;
    *next_ = read.invalidate();
    ++next_;
    CleanReg(replaced);
    return true;
}

bool CallBlock::call(std::string_view path, std::span<long long const> arguments)
{
    // The calls of a generated block mostly name one path: it is checked
    // once.
    if (checkedPath_.empty() || !shortbytes::sameText(path, checkedPath_)) {
        if (!isPlainCallPath(path))
            return false;
        checkedPath_.assign(path);
    }
    // The parser reads an argument of more digits otherwise.
    for (long long const argument : arguments)
        if (argument < -MaxPlainArgument || argument > MaxPlainArgument)
            return false;
    RegList& statements = *list().statements.data.list;
    if (next_ != statements.end()) {
        Register const& kept = *next_;
        if (kept.kind() == K_EXEC && kept.data.exec->getvtype() == V_VARCALL &&
            static_cast<MacroVarCall*>(kept.data.exec)->rewritePlainCall(path, arguments)) {
            ++next_;
            return true;
        }
        // The frame has changed its shape: the calls from here on are new.
        dropRest();
    }
    Register statement;
    statement.data.exec = MacroVarCall::plainCall(path, arguments);
    statement.setKind(K_EXEC);
    // The block's statements are a list from its making on.
    try {
        statements.push_back(statement);
    } catch (...) {
        statement.data.exec->destroy();
        throw;
    }
    return true;
}

PNewValue CallBlock::take()
{
    list();
    dropRest();
    list_ = nullptr;
    return std::move(block_);
}

} // namespace qv2core

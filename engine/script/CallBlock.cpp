#include "engine/script/CallBlock.h"

#include "engine/script/IString2.h"
#include "engine/script/MacroList.h"
#include "engine/script/MacroVarCall.h"

namespace qv2core {
namespace {

// The largest magnitude the parser reads as a plain call's argument: 18
// digits.
constexpr long long MaxPlainArgument = 999'999'999'999'999'999LL;

} // namespace

CallBlock::CallBlock() : list_(new MacroList)
{
    block_ = PNewValue(static_cast<Value2*>(list_));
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
    list_->statements.push_back(read.invalidate());
    return true;
}

bool CallBlock::call(std::string_view path, std::span<long long const> arguments)
{
    // The calls of a generated block mostly name one path: it is checked
    // once.
    if (checkedPath_.empty() || path != checkedPath_) {
        if (!isPlainCallPath(path))
            return false;
        checkedPath_.assign(path);
    }
    // The parser reads an argument of more digits otherwise.
    for (long long const argument : arguments)
        if (argument < -MaxPlainArgument || argument > MaxPlainArgument)
            return false;
    Register statement;
    statement.data.exec = MacroVarCall::plainCall(path, arguments);
    statement.setKind(K_EXEC);
    // The block's statements are a list from its making on.
    try {
        list_->statements.data.list->push_back(statement);
    } catch (...) {
        statement.data.exec->destroy();
        throw;
    }
    return true;
}

PNewValue CallBlock::take()
{
    PNewValue made = std::move(block_);
    list_ = new MacroList;
    block_ = PNewValue(static_cast<Value2*>(list_));
    return made;
}

} // namespace qv2core

#include "engine/script/StatementSyntax.h"

#include "engine/script/IString2.h"
#include "engine/value/DebugLog.h"

namespace qv2core::syntax {

std::size_t partsLeft(IString2& sequence)
{
    auto const size = static_cast<long long>(sequence.Parts().size());
    return sequence.cursor < size ? static_cast<std::size_t>(size - sequence.cursor) : 0;
}

bool statementEnds(IString2& sequence)
{
    return partsLeft(sequence) == 0 ||
           sequence.Parts()[static_cast<std::size_t>(sequence.cursor)].getKeyWord() == IString2::KElse;
}

bool readHeader(IString2& sequence, PNewValue& entries)
{
    ++sequence.cursor;
    if (partsLeft(sequence) == 0 ||
        sequence.Parts()[static_cast<std::size_t>(sequence.cursor)].getType() != TRBRACKET) {
        sequence.addErrorPart("(...) expected", static_cast<unsigned>(sequence.cursor));
        return false;
    }
    entries = sequence.Parts()[static_cast<std::size_t>(sequence.cursor)].interpret(nullptr);
    return true;
}

PNewValue headerEntry(PNewValue const& entries, std::size_t index)
{
    Register const& list = entries.Indirect(true);
    if (list.kind() != K_LIST || index >= list.data.list->size())
        return PNewValue();
    auto entry = list.data.list->begin();
    std::advance(entry, static_cast<long>(index));
    return PNewValue(const_cast<Register*>(&*entry)).clone();
}

bool isCondition(PNewValue const& value)
{
    vtype const type = value.Type();
    return type <= V_DOUBLE || type == V_VARCALL || type == V_FORMULA;
}

bool readCondition(IString2& sequence, char const* countMessage, PNewValue& condition, bool logHeader)
{
    PNewValue header;
    if (!readHeader(sequence, header))
        return false;
    auto const bracket = static_cast<unsigned>(sequence.cursor);
    if (logHeader && debugLog.load(std::memory_order_relaxed))
        debugLine(static_cast<std::string>(header));
    if (header.Size() != 1) {
        sequence.addErrorPart(countMessage, bracket);
        return false;
    }
    condition = headerEntry(header, 0);
    if (!isCondition(condition)) {
        sequence.addErrorPart("illegal (...) header", bracket);
        return false;
    }
    ++sequence.cursor;
    return true;
}

PNewValue readStatement(IString2& sequence)
{
    // A keyword read without a statement sequence reads from its own node,
    // which has no parts: interpreting it again would parse it again.
    if (partsLeft(sequence) == 0)
        return PNewValue();
    // An empty block stands for nothing, but it is read like any statement.
    IString2& next = sequence.Parts()[static_cast<std::size_t>(sequence.cursor)];
    if (next.getType() == TBRACE && next.Parts().empty()) {
        ++sequence.cursor;
        return PNewValue();
    }
    return sequence.interpret(nullptr);
}

} // namespace qv2core::syntax

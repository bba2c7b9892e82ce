#pragma once

#include "engine/value/PNewValue.h"

#include <cstddef>

namespace qv2core {

class IString2;

// The steps every keyword statement takes on the statement sequence that
// holds it (the sequence's cursor stands on the keyword when parsing starts).
namespace syntax {

// Moves the cursor past the keyword; the part there must be a bracket, whose
// expressions come back as a list, one entry each. The cursor is left on the
// bracket. False, with "(...) expected" reported, when no bracket follows.
bool readHeader(IString2& sequence, PNewValue& entries);

// A header of one condition (while, dowhile, if): the header must hold one
// expression, else `countMessage` is reported over it, and that expression
// must pass `isCondition`, else "illegal (...) header". On success the cursor
// stands past the header. `logHeader` writes the header list to the debug log.
bool readCondition(IString2& sequence, char const* countMessage, PNewValue& condition, bool logHeader = false);

// A deep copy of entry `index` of a header list.
PNewValue headerEntry(PNewValue const& entries, std::size_t index);

// Whether a header expression may stand as a condition: a boolean or number
// literal, a variable access or a formula.
bool isCondition(PNewValue const& value);

// Reads the one statement that starts at the cursor and moves the cursor past
// it; the empty value when nothing is left to read, or for an empty block.
PNewValue readStatement(IString2& sequence);

// Parts of the sequence from the cursor to its end.
std::size_t partsLeft(IString2& sequence);

// Whether a statement whose body has been read ends here: nothing is left,
// or an else follows, which belongs to an enclosing if (the reader of the
// sequence reports an else that no if takes).
bool statementEnds(IString2& sequence);

} // namespace syntax
} // namespace qv2core

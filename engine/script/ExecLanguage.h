#pragma once

#include "engine/value/VType.h"

#include <string>

namespace qv2core {

// Options of the packed script form; prepareString does not read any.
struct FormulaStyle {
};

// The static vocabulary of the script language.
class ExecLanguage {
public:
    static constexpr int OperatorCount = 21;
    // Operator texts by operator id. The id order is also the binding order
    // of formulas (a lower id binds more loosely); the byte code carries an
    // operator as its id plus OperatorBase (ByteCode.h). Id 20 is the prefix
    // minus, which a lookup by text never finds: "-" is id 15.
    static char const ops[OperatorCount][20];

    static constexpr int OpAssign = 0;
    static constexpr int OpOr = 5;
    static constexpr int OpXor = 7;
    static constexpr int OpMinus = 15;
    static constexpr int OpNot = 19;
    static constexpr int OpNegate = 20;

    // The narrowest numeric type for a number written as text, judged by its
    // length, a point and a leading "-" only; the digits are not checked.
    static vtype numericvtypeString(std::string const& text);

    // A script packed into a compact byte form: blanks removed, operators and
    // string literals replaced by short codes, the literals pooled at the
    // end. The empty string when the quotes do not pair up.
    static std::string prepareString(std::string const& text, FormulaStyle const& style);
};

} // namespace qv2core

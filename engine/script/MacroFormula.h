#pragma once

#include "engine/script/MacroStatement.h"

#include <string>

namespace qv2core {

class IString2;

// An expression with operators, kept flat: the operands in source order and
// one operator id per operator (ExecLanguage::ops). Ids 19 and 20 are
// prefix operators of the operand after them, every other id takes two
// operands; a complete formula has one operand more than two-operand
// operators. The byte code is postfix, the loosest operator applied last.
class MacroFormula : public MacroStatement {
public:
    MacroFormula();

    // Reads the formula from the sequence's parts, starting at its cursor.
    void fromIString2(IString2& node);
    // The only operand when the formula has no operator and that operand is
    // a variable access, taken out of the operand list; otherwise this.
    Value2* isVarCall();
    // Moves the only operand out when the formula has no operator (a
    // formula cut short at an "else"): such a formula stands for that
    // operand. False, and nothing changed, otherwise.
    bool takeLoneOperand(PNewValue& operand);
    // The left and right side of the operator at position k, as a list of
    // two values; sides of more than one operand are new formulas referring
    // to this formula's operands.
    PNewValue splitAt(unsigned k);

    vtype getvtype() const override { return V_FORMULA; }
    void ostrOpHelper(std::ostream& stream, unsigned short const& level) const override;
    Value2* clone() const override;
    // Evaluates over the tree: operands first, then the operators level by
    // level from the tightest, each level from the left.
    PNewValue execute(PNewValue& args) override;
    // Fields in stored order: operands, operators.
    void toIOCon(IOCon& connection) const override;
    void fromIOCon(IOCon& connection, bool flag) override;
    BaseSerialize* getSerializer(bool const& flag) override;

    PNewValue operands;
    std::string operators;

protected:
    std::string emitCode(std::list<std::string>& literals, bool discard) const override;

private:
    void foldSign(PNewValue& operand);
};

} // namespace qv2core

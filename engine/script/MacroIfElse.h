#pragma once

#include "engine/script/MacroStatement.h"

namespace qv2core {

class IString2;

// if (condition) thenBranch [else elseBranch].
class MacroIfElse : public MacroStatement {
public:
    void fromIString2(IString2& sequence);

    vtype getvtype() const override { return V_IF; }
    void ostrOpHelper(std::ostream& stream, unsigned short const& level) const override;
    std::vector<Register const*> bareChildren() const override;
    Value2* clone() const override;
    PNewValue execute(PNewValue& args) override;
    // Fields in stored order: condition, thenBranch, elseBranch.
    void toIOCon(IOCon& connection) const override;
    void fromIOCon(IOCon& connection, bool flag) override;
    BaseSerialize* getSerializer(bool const& flag) override;

    PNewValue condition;
    PNewValue thenBranch;
    // Empty when there is no else.
    PNewValue elseBranch;

protected:
    std::string emitCode(std::list<std::string>& literals, bool discard) const override;

private:
    bool printsElse() const;
};

} // namespace qv2core

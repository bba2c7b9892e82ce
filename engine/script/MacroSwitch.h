#pragma once

#include "engine/script/MacroStatement.h"

namespace qv2core {

class IString2;

// switch (selector) { case (v1) s1; case (v2, v3) s2; default s3 }: the
// statement of the first case whose literal equals the selector runs, else
// the default; cases never fall through.
class MacroSwitch : public MacroStatement {
public:
    MacroSwitch();

    void fromIString2(IString2& sequence);

    vtype getvtype() const override { return V_SWITCH; }
    void ostrOpHelper(std::ostream& stream, unsigned short const& level) const override;
    Value2* clone() const override;
    // Switches run only as byte code: the empty value.
    PNewValue execute(PNewValue& args) override;
    // Fields in stored order: selector, cases.
    void toIOCon(IOCon& connection) const override;
    void fromIOCon(IOCon& connection, bool flag) override;
    BaseSerialize* getSerializer(bool const& flag) override;

    PNewValue selector;
    // Per case its value (a literal, or a list of literals) and its
    // statement, in source order; a default adds its statement last.
    PNewValue cases;

protected:
    std::string emitCode(std::list<std::string>& literals, bool discard) const override;

private:
    bool readEntry(IString2& entry, bool& sawCase, bool& sawDefault);
};

} // namespace qv2core

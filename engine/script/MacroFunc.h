#pragma once

#include "engine/script/MacroStatement.h"

#include <list>
#include <string>

namespace qv2core {

class IString2;

// func(p1, *p2, p3...) body: binds the arguments of the current run to the
// parameter names, then runs the body. A plain name takes a copy, "*" makes
// the parameter refer to the caller's variable, and a last name with "..."
// collects the remaining arguments.
class MacroFunc : public MacroStatement {
public:
    void fromIString2(IString2& sequence);

    vtype getvtype() const override { return V_FUNC; }
    void ostrOpHelper(std::ostream& stream, unsigned short const& level) const override;
    std::vector<Register const*> bareChildren() const override { return {&body}; }
    Value2* clone() const override;
    PNewValue execute(PNewValue& args) override;
    // Fields in stored order: parameters, body. The stream form counts the
    // parameters in 16 bits, the buffer form in 32.
    void toIOCon(IOCon& connection) const override;
    void fromIOCon(IOCon& connection, bool flag) override;
    BaseSerialize* getSerializer(bool const& flag) override;

    // Each parameter as written: "a", "*a", "a...", "*a...".
    std::list<std::string> parameters;
    PNewValue body;

protected:
    std::string emitCode(std::list<std::string>& literals, bool discard) const override;
};

} // namespace qv2core

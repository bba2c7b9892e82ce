#pragma once

#include "engine/script/MacroLoop.h"

namespace qv2core {

class IString2;

// for (init, condition, step) body: init once, then rounds of condition
// test, body and step, all in the loop's own scope.
class MacroLoopFor : public MacroLoop {
public:
    void fromIString2(IString2& sequence);

    vtype getvtype() const override { return V_FOR; }
    void ostrOpHelper(std::ostream& stream, unsigned short const& level) const override;
    std::vector<Register const*> bareChildren() const override { return {&body}; }
    Value2* clone() const override;
    PNewValue execute(PNewValue& args) override;
    // Fields in stored order: init, condition, step, body.
    void toIOCon(IOCon& connection) const override;
    void fromIOCon(IOCon& connection, bool flag) override;
    BaseSerialize* getSerializer(bool const& flag) override;

    PNewValue init;
    PNewValue condition;
    PNewValue step;
    PNewValue body;

protected:
    std::string emitCode(std::list<std::string>& literals, bool discard) const override;
};

} // namespace qv2core

#pragma once

#include "engine/script/MacroLoop.h"

namespace qv2core {

class IString2;

// dowhile (condition) body: the body runs before each test of the condition.
class MacroLoopDo : public MacroConditionLoop<MacroLoopDo> {
public:
    static constexpr char const* Keyword = "dowhile";

    void fromIString2(IString2& sequence);

    vtype getvtype() const override { return V_DO; }
    PNewValue execute(PNewValue& args) override;

protected:
    std::string emitCode(std::list<std::string>& literals, bool discard) const override;
};

} // namespace qv2core

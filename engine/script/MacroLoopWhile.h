#pragma once

#include "engine/script/MacroLoop.h"

namespace qv2core {

class IString2;

// while (condition) body: the condition is tested before each round.
class MacroLoopWhile : public MacroConditionLoop<MacroLoopWhile> {
public:
    static constexpr char const* Keyword = "while";

    void fromIString2(IString2& sequence);

    vtype getvtype() const override { return V_WHILE; }
    PNewValue execute(PNewValue& args) override;

protected:
    std::string emitCode(std::list<std::string>& literals, bool discard) const override;
};

} // namespace qv2core

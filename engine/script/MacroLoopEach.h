#pragma once

#include "engine/script/MacroLoop.h"

#include <string>

namespace qv2core {

class IString2;

// foreach (name, container) body: the body runs once per entry of a map, an
// array or a list, with the loop variable `name` standing on that entry. The
// variable and the end of the walk live in the loop's own scope, so nested
// loops keep theirs apart.
class MacroLoopEach : public MacroLoop {
public:
    void fromIString2(IString2& sequence);

    vtype getvtype() const override { return V_EACH; }
    void ostrOpHelper(std::ostream& stream, unsigned short const& level) const override;
    std::vector<Register const*> bareChildren() const override { return {&body}; }
    Value2* clone() const override;
    PNewValue execute(PNewValue& args) override;
    // Fields in stored order: variable, container, body.
    void toIOCon(IOCon& connection) const override;
    void fromIOCon(IOCon& connection, bool flag) override;
    BaseSerialize* getSerializer(bool const& flag) override;

    // The loop variable's name as the variable access reads.
    std::string variable;
    PNewValue container;
    PNewValue body;

protected:
    std::string emitCode(std::list<std::string>& literals, bool discard) const override;
};

} // namespace qv2core

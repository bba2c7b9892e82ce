#pragma once

#include "engine/script/MacroStatement.h"

namespace qv2core {

class IString2;

// critical statement: the statement runs without any other virtual thread
// running in between; the thread yields right after it.
class MacroCritical : public MacroStatement {
public:
    void fromIString2(IString2& sequence);

    vtype getvtype() const override { return V_CRITICAL; }
    void ostrOpHelper(std::ostream& stream, unsigned short const& level) const override;
    std::vector<Register const*> bareChildren() const override { return {&body}; }
    Value2* clone() const override;
    // Critical blocks run only as byte code: the empty value.
    PNewValue execute(PNewValue& args) override;
    // Fields in stored order: body.
    void toIOCon(IOCon& connection) const override;
    void fromIOCon(IOCon& connection, bool flag) override;
    BaseSerialize* getSerializer(bool const& flag) override;

    PNewValue body;

protected:
    std::string emitCode(std::list<std::string>& literals, bool discard) const override;
};

} // namespace qv2core

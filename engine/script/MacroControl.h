#pragma once

#include "engine/script/MacroStatement.h"

namespace qv2core {

class IString2;

// The control statements return(value), break, continue, delay(ms),
// wait("name", timeout) and notify("name", value). The kind is the element's
// type; it is not stored as a field but as the type byte of the value form.
class MacroControl : public MacroStatement {
public:
    explicit MacroControl(vtype const& kind);

    // Reads the bracket after the keyword (return, delay, wait, notify).
    void fromIString2(IString2& sequence);

    vtype getvtype() const override { return kind; }
    void ostrOpHelper(std::ostream& stream, unsigned short const& level) const override;
    Value2* clone() const override;
    // A delay sleeps on the calling thread; every other kind gives a new
    // element of its kind holding the value of `first`.
    PNewValue execute(PNewValue& args) override;
    // Fields in stored order: first, second.
    void toIOCon(IOCon& connection) const override;
    void fromIOCon(IOCon& connection, bool flag) override;
    BaseSerialize* getSerializer(bool const& flag) override;

    // The value returned, the delay, or the notification name.
    PNewValue first;
    // The time-out of a wait or the value a notify sends.
    PNewValue second;

protected:
    std::string emitCode(std::list<std::string>& literals, bool discard) const override;

private:
    vtype kind;
};

} // namespace qv2core

#pragma once

#include "engine/value/Value2.h"

#include <list>
#include <memory>
#include <string>

namespace qv2core {

// A compiled program: one byte-code unit. The same object is also one virtual
// thread of the script machine.
class IExec : public Value2 {
public:
    IExec() = default;
    explicit IExec(std::string code);

    // The pool part of a unit: the number of strings as two little-endian
    // bytes (0 for a null list), then every string followed by one 0x00.
    static std::string finishStringLits(std::list<std::string> const* literals);

    std::string const& getCode() const;
    vtype getvtype() const override { return V_BINEXEC; }

protected:
    // The unit, shared by every virtual thread that runs this program.
    std::shared_ptr<std::string> code_;
};

} // namespace qv2core

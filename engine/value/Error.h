#pragma once

#include "engine/value/NodePool.h"
#include "engine/value/PNewValue.h"
#include "engine/value/Value2.h"

#include <cstddef>
#include <string>

namespace qv2core {

// The value engine operations and scripts return to report success or
// failure: number 0 is OK, any other number a failure described by the text.
class Error : public Value2 {
public:
    Error() = default;
    explicit Error(int number) : number(number) {}
    Error(int number, std::string description) : number(number), description(std::move(description)) {}

    static Value2* Create(int const& number, std::string const& description);

    // A pool block: an Error is made and freed for nearly every answer of
    // a native method (each copy of OK is an object of its own).
    static void* operator new(std::size_t bytes) { return nodepool::allocate(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { nodepool::deallocate(p, bytes); }

    // The OK value: an Error with number 0 and no description.
    static PNewValue const OK;
    // The plain failure value: number 1, no description.
    static PNewValue const ERRROR;

    void ostrOpHelper(std::ostream& stream, unsigned short const& level) const override;
    vtype getvtype() const override;
    void* get() override;
    bool getAs(void* out, vtype const& type) const override;
    bool set(void* in, vtype const& type) override;
    bool operator<(Value2 const& other) const override;
    Value2* clone() const override;
    // PUSH and the type byte alone: compiled code knows only OK and the
    // plain error value, without number or description.
    std::string toExecCode(std::list<std::string>* literals, bool const& discard) const override;

    // Both forms: the number (signed 32-bit), then the description.
    void toIOCon(IOCon& connection) const override;
    void fromIOCon(IOCon& connection, bool flag) override;
    BaseSerialize* getSerializer(bool const& flag) override;

    int number = 0;
    std::string description;
};

// Shorthand for the standard failure value: Error number 2 with a text.
PNewValue errorValue(std::string const& description, int number = 2);

} // namespace qv2core

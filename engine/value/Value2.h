#pragma once

#include "engine/value/IOObject.h"
#include "engine/value/VType.h"

#include <ostream>
#include <string>

struct cJSON;

namespace qv2core {

class PNewValue;

// Base of everything a value can hold that is more than data: statement
// elements, native functions, error values and compiled programs. A value of
// storage kind 13 owns exactly one element; copying the value clones it.
class Value2 : public virtual IOObject {
public:
    Value2() = default;
    ~Value2() override = default;

    void ostrOpHelper(std::ostream& stream, unsigned short const& level) const override;

    virtual bool set(void* in, vtype const& type);
    virtual vtype getvtype() const;
    virtual bool isNumeric() const;
    virtual bool isExecutable() const;
    virtual bool isContainer() const;
    virtual bool isPointer() const;
    virtual cJSON* jsonify() const;
    virtual void valFromJSON(cJSON* node);
    virtual std::size_t size() const;
    virtual void* get();
    virtual bool getAs(void* out, vtype const& type) const;
    virtual Value2* clone() const;
    virtual PNewValue execute(PNewValue& args);

    virtual PNewValue operator-=(PNewValue const& other);
    virtual PNewValue operator+=(PNewValue const& other);
    virtual PNewValue operator*=(PNewValue const& other);
    virtual PNewValue operator/=(PNewValue const& other);
    virtual PNewValue operator-();
    virtual explicit operator bool() const;
    // Elements order by type first, then by their printed text.
    virtual bool operator<(Value2 const& other) const;
    virtual PNewValue operator[](std::string const& key);
    virtual PNewValue operator[](long long const& index);

    // The print form at indent level 0.
    std::string printed() const;
};

} // namespace qv2core

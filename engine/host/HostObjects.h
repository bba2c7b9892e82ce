#pragma once

#include "engine/value/PNewValue.h"
#include "ravik/rvk/Object.h"

#include <memory>
#include <string>
#include <string_view>

namespace qv2core {

// The engine type a framework type name maps to: arrays (a name ending in
// ")") V_ARRAY, the scalar names their type, "Color" V_UINT32, anything
// else V_SYSOBJECT.
vtype typeForRavikName(std::string_view name);

// A framework object offered to scripts as a map: each public property with
// a primitive type is an entry that reads and writes the property, each
// public method an entry that calls it. Overloads and methods named like an
// earlier entry get "_" and a counter appended.
class RavikObject : public PNewValue {
public:
    using TypeInfoFunction = std::shared_ptr<rvk::TypeDescription const> (*)(rvk::Object&);

    RavikObject();

    // The type-information function the application hands over
    // (RI20.RavikObject.TypeInfo); none until then.
    static inline TypeInfoFunction tinfo = nullptr;

    void setObject(std::shared_ptr<rvk::Object> object) { object_ = std::move(object); }
    std::shared_ptr<rvk::Object> const& object() const { return object_; }
    // Fills the map from the object's type information; nothing happens
    // without a type-information function or an object.
    void introSpect();
    void callConstr() {}

private:
    std::shared_ptr<rvk::Object> object_;
};

// A published property of a wrapped object: script reads refresh it from
// the object, assignments write through.
class RavikProperty : public PNewValue {
public:
    RavikProperty() = default;
    RavikProperty(vtype declared, rvk::PropertyDescription const* entry, std::weak_ptr<rvk::Object> object,
                  std::shared_ptr<rvk::TypeDescription const> type);

    vtype Type() const override { return declared; }
    void getHelper() override;
    bool setHelper(PNewValue const& value) override;

    vtype declared = V_NONE;
    std::string name;

private:
    // Stores a value read from or written to the property, by declared type.
    void keep(rvk::Variant const& value);

    rvk::PropertyDescription const* entry_ = nullptr;
    std::weak_ptr<rvk::Object> object_;
    // Keeps the description the entry lives in.
    std::shared_ptr<rvk::TypeDescription const> type_;
};

// A published method of a wrapped object; its value is the text of its
// parameter types, "(Integer,String)".
class RavikMethod : public PNewValue {
public:
    RavikMethod() = default;
    RavikMethod(rvk::MethodDescription const* entry, std::shared_ptr<rvk::Object> base,
                std::shared_ptr<rvk::TypeDescription const> type);

    vtype Type() const override { return V_FUNCTION; }
    bool isExecutable() const override { return entry_ != nullptr; }
    bool setHelper(PNewValue const&) override { return true; }
    PNewValue execute(bool const& immediate, PNewValue const& me, PNewValue& args) override;

    rvk::MethodDescription const* entry() const { return entry_; }

private:
    rvk::MethodDescription const* entry_ = nullptr;
    std::shared_ptr<rvk::Object> base_;
    std::shared_ptr<rvk::TypeDescription const> type_;
};

} // namespace qv2core

namespace qv2core {

// What reading Val of a method entry gives: the framework's description of
// the method.
class MethodInfoObject : public rvk::Object {
public:
    MethodInfoObject(rvk::MethodDescription const* entry, std::shared_ptr<rvk::TypeDescription const> type)
        : entry(entry), type_(std::move(type))
    {
    }
    std::string className() const override { return "Introspection.MethodInfo"; }

    rvk::MethodDescription const* const entry;

private:
    std::shared_ptr<rvk::TypeDescription const> type_;
};

} // namespace qv2core

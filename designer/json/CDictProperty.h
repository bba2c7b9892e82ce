#pragma once

#include "ravik/core/Dictionary.h"
#include "ravik/core/Introspection.h"

#include <QString>

#include <memory>

// One object's properties seen as a dictionary: the keys are the names of the
// properties that can be both read and written, in ascending order of name
// (letter case ignored); reading or assigning Value(name) reads or assigns
// the property on the object itself. The entries' own values are the
// properties' descriptors (pointer values to their PropertyInfo).
class CDictProperty : public ravik::Dictionary {
    RAVIK_OBJECT
public:
    CDictProperty() = default;

    std::shared_ptr<ravik::Object> propertyObject() const { return obj; }
    // Selects another object and rebuilds the keys; the object already held
    // keeps its keys as they are.
    void propertyObject(std::shared_ptr<ravik::Object> const& object);

    using Dictionary::Value;
    // The property's current value; Nil for a name that is not a key.
    ravik::Variant Value(ravik::Variant const& name) const override;
    // Stores the value converted to the property's type (the conversion's
    // exception leaves the property as it was); a name that is not a key
    // changes nothing.
    void Value(ravik::Variant const& name, ravik::Variant const& value) override;

    // The declared type of the property, or "" and nullptr for a name that
    // is not a key.
    QString TypeName(ravik::Variant const& name) const;
    ravik::TypeInfo const* TypeInfo(ravik::Variant const& name) const;

private:
    ravik::PropertyInfo const* descriptor(ravik::Variant const& name) const;

    std::shared_ptr<ravik::Object> obj;
};

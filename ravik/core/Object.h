#pragma once

namespace ravik {

class TypeInfo;

// Base of every framework object that a Variant can hold. Objects are shared
// by reference (std::shared_ptr); their class is known at run time through
// GetTypeInfo, which each class declares with RAVIK_OBJECT.
class Object {
public:
    virtual ~Object() = default;

    static TypeInfo const& StaticType();
    virtual TypeInfo const& GetTypeInfo() const { return StaticType(); }
};

} // namespace ravik

// Declares a class's run-time type; the class defines StaticType() in its
// source file (see Introspection.h).
#define RAVIK_OBJECT                                                        \
public:                                                                     \
    static ::ravik::TypeInfo const& StaticType();                           \
    ::ravik::TypeInfo const& GetTypeInfo() const override { return StaticType(); } \
                                                                            \
private:

#pragma once

#include "engine/host/RavikFunc.h"
#include "engine/value/PNewValue.h"
#include "ravik/rvk/Object.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv2core {

class System;

// The classes of the host module RI20: framework objects that stand for
// engine objects. The application calls them as C++ classes; the host
// registry knows them by name (pmain.cpp).
namespace RI20 {

// Root of the module's classes: the shared pointer to the engine object
// the host object stands for (its class data).
class Obj : public rvk::Object {
public:
    Obj() = default;
    explicit Obj(std::shared_ptr<IOObject> object) : classData(std::move(object)) {}

    std::string className() const override { return "RI20.Obj"; }
    bool isA(std::string_view name) const override;
    // The class UID of the engine object (0 for a plain value).
    std::uint32_t UID() const;

    std::shared_ptr<IOObject> classData;

protected:
    // The class names from this class up to RI20.Obj.
    virtual std::vector<std::string_view> lineage() const { return {"RI20.Obj"}; }
};

// The class data of a host object cast to the engine class T; empty when
// the object is no RI20.Obj or holds something else. The host hands every
// message it reports and sends through here: an object whose class is T
// itself is found from its type alone (its complete object is the T),
// without the search of a cast through the class tree.
template <class T>
std::shared_ptr<T> gClassData(Obj const* object)
{
    if (!object)
        return nullptr;
    IOObject* const held = object->classData.get();
    if (held && typeid(*held) == typeid(T))
        return std::shared_ptr<T>(object->classData, static_cast<T*>(dynamic_cast<void*>(held)));
    return std::dynamic_pointer_cast<T>(object->classData);
}

template <class T>
std::shared_ptr<T> gClassData(rvk::Object const* object)
{
    return gClassData<T>(dynamic_cast<Obj const*>(object));
}

// Any engine value held by the application. A value that a subscript read
// (or RefValue) gives is a view: it keeps the container it was read from
// alive and finds its element anew on every use by the path it was read
// with, so a view of an element that is gone, or of the global tree after
// the engine stopped, reads as an empty value instead of freed memory.
class Value : public Obj {
public:
    Value();
    explicit Value(std::shared_ptr<IOObject> object) : Obj(std::move(object)) {}
    explicit Value(rvk::Variant const& val);

    std::string className() const override { return "RI20.Value"; }

    // The engine value (for a view, the element it stands for now).
    PNewValue& value();

    vtype Type();
    void Type(vtype type);
    rvk::Variant Val();
    void Val(rvk::Variant const& val);
    // Stores the text as a text (never compiled): for texts from outside.
    void setText(std::string const& text);

    std::shared_ptr<Value> Subscript(rvk::Variant const& sub);
    void Subscript(rvk::Variant const& sub, std::shared_ptr<Value> const& val);
    // The same for a value handed over: a script that nothing else holds
    // moves into the element instead of being copied.
    void Subscript(rvk::Variant const& sub, std::shared_ptr<Value>&& val);
    std::shared_ptr<Value> Add(Value& other);
    std::shared_ptr<Value> Subtract(Value& other);
    std::shared_ptr<Value> Multiply(Value& other);
    std::shared_ptr<Value> Divide(Value& other);
    // 1 for nil, -1 when this value is less, 1 when greater, else 0.
    int Compare(Value* other);

    void Func(void const* addr);
    void Func(std::shared_ptr<rvk::Object> const& caller, std::string const& funcName);
    void Erase(rvk::Variant const& key);
    std::shared_ptr<Value> RefValue();
    std::shared_ptr<Value> ExecuteWith(bool immediate, Value& vars);
    std::shared_ptr<Value> Execute(bool immediate, std::vector<std::shared_ptr<Value>> const& vars);
    std::int64_t Size();
    // Nil (null) for anything but a map.
    std::shared_ptr<rvk::Array> Keys();
    void Reset(vtype type);
    std::shared_ptr<Value> Clone();
    bool Contains(rvk::Variant const& key);
    std::shared_ptr<Value> Compile();
    std::string toText();
    std::string toJSON();
    std::string TypeString();
    bool IsExecutable();
    bool IsContainer();
    bool IsConst();
    bool IsMacroElement();

    static std::shared_ptr<Value> StaticFunction(void const* addr, std::string const& params);
    static std::shared_ptr<Value> ObjFunction(std::shared_ptr<rvk::Object> const& parent, std::string const& funcName,
                                              std::string const& params);
    static std::shared_ptr<Value> Error(std::int64_t number, std::string const& description);
    static std::shared_ptr<Value> OK();

    // The view of the whole global tree (RI20.GlobalData).
    static std::shared_ptr<Value> globalView();

protected:
    std::vector<std::string_view> lineage() const override { return {"RI20.Value", "RI20.Obj"}; }

private:
    struct Step {
        bool byIndex = false;
        long long index = 0;
        std::string key;
    };
    struct View {
        // The value the path starts at; none for the global tree.
        std::shared_ptr<IOObject> root;
        // For the global tree: the system that ran when the view was made.
        std::weak_ptr<System> system;
        bool hadSystem = false;
        std::vector<Step> steps;
        // The end of the path is entered when it holds a shared object.
        bool enterShared = false;
    };

    std::shared_ptr<Value> viewOf(Step step);
    bool globalStillValid() const;
    PNewValue& resolved(Register* target);
    // The class data as a value; null when it is none. The cast is kept for
    // the class data it was made from (the application reads the entries
    // of a message one by one).
    PNewValue* ownValue();

    // Keeps the cast's object fresh from the one it was made for: the
    // control block it holds is never that of another object.
    void keepCast(PNewValue* cast);

    std::optional<View> view_;
    std::weak_ptr<IOObject> castFrom_;
    PNewValue* castTo_ = nullptr;
};

// The plain description of a host function.
class FunctionData : public rvk::Object {
public:
    std::string className() const override { return "RI20.FunctionData"; }
    void const* Address = nullptr;
    std::string Params;
    std::shared_ptr<rvk::Object> Caller;
};

class Message : public Value {
public:
    Message();
    explicit Message(std::shared_ptr<IOObject> object) : Value(std::move(object)) {}
    std::string className() const override { return "RI20.Message"; }

    std::uint32_t ID();
    bool isResponse();
    std::string CombinedSender();
    std::string CombinedReceiver();

protected:
    std::vector<std::string_view> lineage() const override { return {"RI20.Message", "RI20.Value", "RI20.Obj"}; }
};

class Macro : public Value {
public:
    Macro();
    explicit Macro(std::shared_ptr<IOObject> object) : Value(std::move(object)) {}
    std::string className() const override { return "RI20.Macro"; }

    bool hasOriginal();
    bool keepInMem();
    void keepInMem(bool keep);
    std::string Parameters();

protected:
    std::vector<std::string_view> lineage() const override { return {"RI20.Macro", "RI20.Value", "RI20.Obj"}; }
};

class QVEvent : public Value {
public:
    QVEvent();
    explicit QVEvent(std::shared_ptr<IOObject> object) : Value(std::move(object)) {}
    std::string className() const override { return "RI20.QVEvent"; }

    static constexpr std::uint8_t EQUAL = 0, BELOW = 1, EQUALBELOW = 2, ABOVE = 3, EQUALABOVE = 4, WHILEEQUAL = 5,
                                  WHILEBELOW = 6, WHILEEQUALBELOW = 7, WHILEABOVE = 8, WHILEEQUALABOVE = 9,
                                  CHANGE = 10, TIMER = 11;

protected:
    std::vector<std::string_view> lineage() const override { return {"RI20.QVEvent", "RI20.Value", "RI20.Obj"}; }
};

// A framework object offered to scripts (engine RavikObject).
class RavikObject : public Value {
public:
    RavikObject();
    explicit RavikObject(std::shared_ptr<IOObject> object) : Value(std::move(object)) {}
    std::string className() const override { return "RI20.RavikObject"; }

    // Wraps `obj` and fills the wrapper by introspection; without a
    // type-information function the wrapper stays an empty map.
    void Constructor(std::shared_ptr<rvk::Object> obj);
    static void* TypeInfo();
    static void TypeInfo(void* entry);

protected:
    std::vector<std::string_view> lineage() const override
    {
        return {"RI20.RavikObject", "RI20.Value", "RI20.Obj"};
    }
};

// The host view of any engine driver.
class Driver : public Value {
public:
    using Value::Value;
    std::string className() const override { return "RI20.Driver"; }

    // The key of the driver in the global "drv" map, or the text of the
    // look-up's error when it is not entered there.
    std::string getName();

protected:
    std::vector<std::string_view> lineage() const override { return {"RI20.Driver", "RI20.Value", "RI20.Obj"}; }
};

} // namespace RI20

} // namespace qv2core

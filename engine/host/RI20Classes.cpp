#include "engine/host/RI20Classes.h"

#include "engine/host/HostObjects.h"
#include "engine/host/Putils.h"
#include "engine/host/VTypeNames.h"
#include "engine/host/ValueConversion.h"
#include "engine/value/Error.h"
#include "engine/script/Macro2.h"
#include "engine/system/Event.h"
#include "engine/host/HostClasses.h"
#include "engine/system/Message.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "ravik/rvk/Host.h"

#include <cjson/cJSON.h>

#include <sstream>

namespace qv2core::RI20 {

bool Obj::isA(std::string_view name) const
{
    for (std::string_view n : lineage()) {
        if (rvk::sameName(n, name))
            return true;
    }
    return false;
}

std::uint32_t Obj::UID() const
{
    return classData ? classData->getUID() : 0;
}

Value::Value() : Obj(std::make_shared<PNewValue>()) {}

Value::Value(rvk::Variant const& val) : Value()
{
    Val(val);
}

bool Value::globalStillValid() const
{
    if (!view_->hadSystem)
        return !System::sys;
    std::shared_ptr<System> then = view_->system.lock();
    return then && then == System::sys;
}

PNewValue& Value::resolved(Register* target)
{
    if (target && view_->enterShared)
        target = &resolveRegister(*target, true);
    // A fresh value each time: assigning to the old one would write through
    // the reference it holds.
    auto fresh = target ? std::make_shared<PNewValue>(target) : std::make_shared<PNewValue>();
    PNewValue& result = *fresh;
    classData = std::move(fresh);
    return result;
}

void Value::keepCast(PNewValue* cast)
{
    castFrom_ = classData;
    castTo_ = cast;
}

PNewValue* Value::ownValue()
{
    bool const kept = classData && castTo_ && !castFrom_.owner_before(classData) && !classData.owner_before(castFrom_)
                      && castFrom_.lock().get() == classData.get();
    if (!kept) {
        // A plain message (every one a transfer sends and takes) is found
        // without a search of the class tree.
        IOObject* const object = classData.get();
        qv2core::Message const* const plain = object ? qv2core::Message::exactly(*object) : nullptr;
        keepCast(plain ? static_cast<PNewValue*>(const_cast<qv2core::Message*>(plain))
                       : dynamic_cast<PNewValue*>(object));
    }
    return castTo_;
}

PNewValue& Value::value()
{
    if (!view_) {
        if (PNewValue* v = ownValue())
            return *v;
        auto fresh = std::make_shared<PNewValue>();
        PNewValue& result = *fresh;
        classData = std::move(fresh);
        keepCast(&result);
        return result;
    }
    Register* at = nullptr;
    if (!view_->root) {
        // The global tree's own register never goes; what lies below it
        // does when the engine stops.
        if (view_->steps.empty() || globalStillValid())
            at = &System::globalVals;
    } else if (auto* root = dynamic_cast<PNewValue*>(view_->root.get())) {
        at = root;
    }
    for (Step const& step : view_->steps) {
        if (!at)
            break;
        PNewValue container(at);
        bool const present = step.byIndex ? container.contains(step.index) : container.contains(step.key);
        if (!present) {
            at = nullptr;
            break;
        }
        PNewValue element = step.byIndex ? container[step.index] : container[step.key];
        // Only a reference leads into the container; anything else is a
        // value of its own that goes with this step.
        at = element.kind() == K_REF ? &element.Indirect(false) : nullptr;
    }
    return resolved(at);
}

std::shared_ptr<Value> Value::viewOf(Step step)
{
    auto result = std::make_shared<Value>();
    View v;
    if (view_) {
        v = *view_;
        v.enterShared = false;
    } else {
        v.root = classData;
    }
    v.steps.push_back(std::move(step));
    result->view_ = std::move(v);
    return result;
}

std::shared_ptr<Value> Value::globalView()
{
    auto result = std::make_shared<Value>();
    result->view_ = View{};
    return result;
}

vtype Value::Type()
{
    return value().Type();
}

void Value::Type(vtype type)
{
    value() = type;
}

rvk::Variant Value::Val()
{
    return H_ValGetter(value());
}

void Value::Val(rvk::Variant const& val)
{
    H_ValSetter(value(), val);
}

void Value::setText(std::string const& text)
{
    setTextValue(value(), text);
}

std::shared_ptr<Value> Value::Subscript(rvk::Variant const& sub)
{
    PNewValue& self = value();
    Step step;
    step.byIndex = sub.Type() == rvk::Variant::TypeInt64;
    if (step.byIndex)
        step.index = sub.Int64Value();
    else
        step.key = sub.StringValue();
    PNewValue element = step.byIndex ? self[step.index] : self[step.key];
    vtype const type = element.Type();
    if (type == V_SHAREDPVAL || type == V_SYSOBJECT) {
        std::shared_ptr<PNewValue> object = element.heldObject();
        if (!object) {
            logLine("A 0 Pointer");
            return nullptr;
        }
        return putils::sharedToObject(object);
    }
    // What is no reference into the container (the error value of a closed
    // map, the empty value of an empty key) is a value of its own.
    if (element.kind() != K_REF) {
        auto own = std::make_shared<Value>();
        own->value() = std::move(element);
        return own;
    }
    std::shared_ptr<Value> result = viewOf(std::move(step));
    // A view below the global tree remembers the engine it was made in.
    if (!result->view_->root && result->view_->steps.size() == 1) {
        result->view_->system = System::sys;
        result->view_->hadSystem = System::sys != nullptr;
    }
    return result;
}

void Value::Subscript(rvk::Variant const& sub, std::shared_ptr<Value> const& val)
{
    if (!val)
        return;
    PNewValue& self = value();
    PNewValue& source = val->value();
    if (sub.Type() == rvk::Variant::TypeInt64) {
        self[static_cast<long long>(sub.Int64Value())] = source;
        return;
    }
    PNewValue element = self[sub.StringValue()];
    if (val->UID() != 0) {
        debugLine("Found something special");
        element = PNewValue(std::static_pointer_cast<PNewValue>(std::dynamic_pointer_cast<PNewValue>(val->classData)));
        return;
    }
    element = source;
}

void Value::Subscript(rvk::Variant const& sub, std::shared_ptr<Value>&& val)
{
    // A message's script can be a tree of thousands of calls: when the
    // caller gave up the only hold on it, its copy is not needed.
    bool const handedOver = val && val.use_count() == 1 && !val->view_ && val->UID() == 0 &&
                            val->classData.use_count() == 1 && sub.Type() != rvk::Variant::TypeInt64;
    if (handedOver && val->value().kind() == K_EXEC) {
        PNewValue element = value()[sub.StringValue()];
        if (element.Indirect(false).kind() != K_SHARED) {
            element = std::move(val->value());
            return;
        }
    }
    Subscript(sub, static_cast<std::shared_ptr<Value> const&>(val));
}

namespace {

std::shared_ptr<Value> wrap(PNewValue result)
{
    auto v = std::make_shared<Value>();
    v->value() = std::move(result);
    return v;
}

} // namespace

std::shared_ptr<Value> Value::Add(Value& other)
{
    return wrap(value() + other.value());
}

std::shared_ptr<Value> Value::Subtract(Value& other)
{
    return wrap(value() - other.value());
}

std::shared_ptr<Value> Value::Multiply(Value& other)
{
    return wrap(value() * other.value());
}

std::shared_ptr<Value> Value::Divide(Value& other)
{
    return wrap(value() / other.value());
}

int Value::Compare(Value* other)
{
    if (!other)
        return 1;
    PNewValue& a = value();
    PNewValue& b = other->value();
    if (a < b)
        return -1;
    if (b < a)
        return 1;
    return 0;
}

void Value::Func(void const* addr)
{
    auto* function = new RavikFunc;
    function->setFunc(addr);
    value() = static_cast<Value2 const*>(function);
}

void Value::Func(std::shared_ptr<rvk::Object> const& caller, std::string const& funcName)
{
    auto* function = new RavikFunc;
    rvk::Host* host = rvk::Host::current();
    if (caller && host)
        function->setFunc(host->loadObjectMethod(*caller, funcName + "(val as RI20.Value) as RI20.Value"));
    function->setCaller(caller);
    value() = static_cast<Value2 const*>(function);
}

void Value::Erase(rvk::Variant const& key)
{
    if (key.Type() == rvk::Variant::TypeInt64)
        value().erase(static_cast<long long>(key.Int64Value()));
    else
        value().erase(key.StringValue());
}

std::shared_ptr<Value> Value::RefValue()
{
    auto result = std::make_shared<Value>();
    View v;
    if (view_)
        v = *view_;
    else
        v.root = classData;
    v.enterShared = true;
    result->view_ = std::move(v);
    return result;
}

std::shared_ptr<Value> Value::ExecuteWith(bool immediate, Value& vars)
{
    PNewValue& arguments = vars.value();
    if (debugLog.load(std::memory_order_relaxed))
        debugLine("ExecutingWith " + static_cast<std::string>(arguments));
    return wrap(value().execute(immediate, PNewValue(), arguments));
}

std::shared_ptr<Value> Value::Execute(bool immediate, std::vector<std::shared_ptr<Value>> const& vars)
{
    PNewValue arguments(V_LIST);
    for (std::shared_ptr<Value> const& v : vars) {
        if (!v)
            continue;
        v->value();
        arguments.push_back(PNewValue(std::dynamic_pointer_cast<PNewValue>(v->classData)));
    }
    if (debugLog.load(std::memory_order_relaxed))
        debugLine("Executing " + static_cast<std::string>(arguments));
    bool const code = IsExecutable() && (Type() == V_BINEXEC || (Type() >= V_FUNC && Type() <= V_SWITCH));
    std::shared_ptr<Value> result = wrap(value().execute(immediate, PNewValue(), arguments));
    if (!immediate && code && result->value().isNumeric())
        RavikSystem::resultsPending.insert(static_cast<std::uint16_t>(static_cast<unsigned long long>(result->value())));
    return result;
}

std::int64_t Value::Size()
{
    return static_cast<std::int64_t>(value().Size());
}

std::shared_ptr<rvk::Array> Value::Keys()
{
    PNewValue& self = value();
    if (self.Type() != V_MAP)
        return nullptr;
    auto keys = std::make_shared<rvk::Array>(rvk::Variant::TypeString);
    Register& map = self.Indirect(true);
    if (map.kind() == K_MAP) {
        for (auto const& entry : *map.data.map)
            keys->Add(rvk::Variant(entry.first));
    } else if (map.kind() == K_CMAP) {
        for (auto const& entry : *map.data.cmap)
            keys->Add(rvk::Variant(std::string(entry.first)));
    }
    return keys;
}

void Value::Reset(vtype type)
{
    value() = type;
}

std::shared_ptr<Value> Value::Clone()
{
    std::shared_ptr<Value> copy = putils::uidToObject(UID());
    PNewValue& target = copy->value();
    target = value().clone();
    return copy;
}

bool Value::Contains(rvk::Variant const& key)
{
    if (key.Type() == rvk::Variant::TypeInt64)
        return value().contains(static_cast<long long>(key.Int64Value()));
    return value().contains(key.StringValue());
}

std::shared_ptr<Value> Value::Compile()
{
    PNewValue& self = value();
    vtype const type = self.Type();
    if (type < V_FUNC || type > V_SWITCH)
        return Error(2, "Not compilable");
    return wrap(self.toExecCode(nullptr, false));
}

std::string Value::toText()
{
    // The value's own text form: a text is printed without setting up a
    // stream (the recorder prints a few entries of every message).
    return static_cast<std::string>(value());
}

std::string Value::toJSON()
{
    cJSON* json = value().toJSON(true);
    if (!json)
        return "null";
    char* text = cJSON_Print(json);
    std::string result = text ? text : "";
    cJSON_free(text);
    cJSON_Delete(json);
    return result;
}

std::string Value::TypeString()
{
    return std::string(vtypeNames[Type()].substr(2));
}

bool Value::IsExecutable()
{
    return value().isExecutable();
}

bool Value::IsContainer()
{
    vtype const type = typeOfRegister(value().Indirect(true));
    return type == V_MAP || type == V_ARRAY || type == V_LIST;
}

bool Value::IsConst()
{
    return value().Indirect(true).isClosed();
}

bool Value::IsMacroElement()
{
    vtype const type = Type();
    return type >= V_FUNC && type < V_FUNCTION;
}

std::shared_ptr<Value> Value::StaticFunction(void const* addr, std::string const& params)
{
    auto* function = new RavikFunc;
    function->setFunc(addr);
    function->setParams(params);
    auto v = std::make_shared<Value>();
    v->value() = static_cast<Value2 const*>(function);
    return v;
}

std::shared_ptr<Value> Value::ObjFunction(std::shared_ptr<rvk::Object> const& parent, std::string const& funcName,
                                          std::string const& params)
{
    auto v = std::make_shared<Value>();
    v->Func(parent, funcName);
    if (auto* function = dynamic_cast<RavikFunc*>(v->value().Indirect(false).data.exec))
        function->setParams(params);
    return v;
}

std::shared_ptr<Value> Value::Error(std::int64_t number, std::string const& description)
{
    return wrap(errorValue(description, static_cast<int>(number)));
}

std::shared_ptr<Value> Value::OK()
{
    return wrap(Error::OK);
}

Message::Message() : Value(std::static_pointer_cast<IOObject>(qv2core::Message::createMessage())) {}

namespace {

std::shared_ptr<qv2core::Message> messageOf(Obj const& obj)
{
    return gClassData<qv2core::Message>(&obj);
}

// The text of an entry of the message's map `part`, read without adding
// the entry when it is missing: monitors read messages that the reply
// dispatch still looks at.
std::string partText(qv2core::Message& message, char const* part, char const* key)
{
    PNewValue holder = message[std::string(part)];
    return static_cast<std::string>(holder.contains(key) ? holder[key] : PNewValue());
}

std::string combined(qv2core::Message& message, char const* part)
{
    if (message.contains(part))
        return partText(message, part, "project") + "_" + partText(message, part, "device");
    if (!System::sys)
        return "_";
    return static_cast<std::string>((*System::sys)[":cfg.project"]) + "_" +
           static_cast<std::string>((*System::sys)[":cfg.device"]);
}

} // namespace

std::uint32_t Message::ID()
{
    auto m = messageOf(*this);
    return m ? m->getId() : 0;
}

bool Message::isResponse()
{
    auto m = messageOf(*this);
    return m && m->kind != 0;
}

std::string Message::CombinedSender()
{
    auto m = messageOf(*this);
    return m ? combined(*m, "sender") : std::string();
}

std::string Message::CombinedReceiver()
{
    auto m = messageOf(*this);
    return m ? combined(*m, "receiver") : std::string();
}

Macro::Macro() : Value(std::static_pointer_cast<IOObject>(std::make_shared<Macro2>())) {}

bool Macro::hasOriginal()
{
    auto m = gClassData<Macro2>(this);
    return m && m->hasOriginal;
}

bool Macro::keepInMem()
{
    auto m = gClassData<Macro2>(this);
    return m && !m->unloadWhenIdle;
}

void Macro::keepInMem(bool keep)
{
    if (auto m = gClassData<Macro2>(this))
        m->unloadWhenIdle = !keep;
}

std::string Macro::Parameters()
{
    auto m = gClassData<Macro2>(this);
    if (!m || m->descriptor.size() <= 1)
        return {};
    return m->descriptor.substr(1, m->descriptor.size() - 2);
}

QVEvent::QVEvent() : Value(std::static_pointer_cast<IOObject>(std::make_shared<Event>())) {}

RavikObject::RavikObject() : Value(std::static_pointer_cast<IOObject>(std::make_shared<qv2core::RavikObject>())) {}

void RavikObject::Constructor(std::shared_ptr<rvk::Object> obj)
{
    auto wrapper = gClassData<qv2core::RavikObject>(this);
    if (!wrapper)
        return;
    if (!qv2core::RavikObject::tinfo) {
        debugLine("Introspection not set");
        return;
    }
    wrapper->setObject(std::move(obj));
    wrapper->introSpect();
}

void* RavikObject::TypeInfo()
{
    return reinterpret_cast<void*>(qv2core::RavikObject::tinfo);
}

void RavikObject::TypeInfo(void* entry)
{
    debugLine("Setting Delegate");
    qv2core::RavikObject::tinfo = reinterpret_cast<qv2core::RavikObject::TypeInfoFunction>(entry);
}

} // namespace qv2core::RI20

#include "engine/host/pmain.h"

#include "engine/host/HostClasses.h"
#include "engine/host/Putils.h"
#include "engine/host/QVSys.h"
#include "engine/host/RavikHTTPClient.h"
#include "engine/host/VTypeNames.h"
#include "engine/io/SerialHelper.h"
#include "engine/system/StandardMessages.h"
#include "engine/value/DebugLog.h"
#include "engine/value/LogBuffer.h"

#include <iostream>
#include <mutex>

namespace qv2core {

namespace {

constexpr int InterfaceVersion = 13;
constexpr unsigned ConsoleSafe = 4;
constexpr std::uint64_t FirstHostDriverUID = 4102;

std::map<std::uint64_t, std::string>& driverClasses()
{
    static std::map<std::uint64_t, std::string> classes;
    return classes;
}

template <class T>
std::function<std::shared_ptr<rvk::Object>()> maker()
{
    return [] { return std::static_pointer_cast<rvk::Object>(std::make_shared<T>()); };
}

rvk::ClassDefinition valueClass()
{
    rvk::ClassDefinition c;
    c.name = "Value";
    c.superName = "RI20.Obj";
    c.properties = {{"Type", "RI20.VType", true, true}, {"Val", "Variant", true, true}};
    c.methods = {
        "Constructor()",
        "Constructor(val as Variant)",
        "Operator_Convert(rhs as Variant)",
        "Operator_Convert() as Variant",
        "Operator_Subscript(sub as Variant) as RI20.Value",
        "Operator_Subscript(sub as Variant, Assigns val as RI20.Value)",
        "Operator_Add(tcv as RI20.Value) as RI20.Value",
        "Operator_Subtract(tcv as RI20.Value) as RI20.Value",
        "Operator_Multiply(tcv as RI20.Value) as RI20.Value",
        "Operator_Divide(tcv as RI20.Value) as RI20.Value",
        "Operator_Compare(tcv as RI20.Value) as Integer",
        "Func(Assigns addr as Ptr)",
        "Func(caller as Object, Assigns FuncName as String)",
        "Erase(value as Variant)",
        "RefValue() as RI20.Value",
        "ExecuteWith(immediate as Boolean, vars as RI20.Value) as RI20.Value",
        "Execute(immediate as Boolean, ParamArray vars as RI20.Value) as RI20.Value",
        "Size() as Integer",
        "Keys() as String()",
        "Reset(type as RI20.VType)",
        "Clone() as RI20.Value",
        "Contains(value as Variant) as Boolean",
        "Compile() as RI20.Value",
        "toText() as String",
        "toJSON() as String",
        "TypeString() as String",
        "IsExecutable() as Boolean",
        "IsContainer() as Boolean",
        "IsConst() as Boolean",
        "IsMacroElement() as Boolean",
        "setText(text as String)",
    };
    c.sharedMethods = {
        "StaticFunction(addr as Ptr, params as String) as RI20.Value",
        "ObjFunction(parent as Object, funcName as String, params as String) as RI20.Value",
        "Error(number as Integer, description as String) as RI20.Value",
        "OK() as RI20.Value",
    };
    c.create = maker<RI20::Value>();
    return c;
}

rvk::ClassDefinition plainClass(std::string name, std::string superName,
                                std::function<std::shared_ptr<rvk::Object>()> create = nullptr)
{
    rvk::ClassDefinition c;
    c.name = std::move(name);
    c.superName = std::move(superName);
    c.create = std::move(create);
    return c;
}

// The members of RI20.DriverInterface, which the plug-in's own driver faces
// implement, and the events they declare.
void addDriverFace(rvk::ClassDefinition& c)
{
    c.interfaces = {"RI20.DriverInterface"};
    c.methods = {"getDriver() as RI20.Driver",
                 "Init(fromFile as RI20.Driver=nil)",
                 "Name() as String",
                 "Enable(fromPlugin as Boolean = false) as RI20.Value",
                 "Disable(fromPlugin as Boolean = false) as RI20.Value",
                 "Update(fromPlugin as Boolean = false) as RI20.Value"};
    c.events = {"ObjectReceived(idf as String,obj as RI20.Obj)", "UnrecognizedData(idf as String,data as String)"};
}

rvk::ClassDefinition usbPortClass()
{
    rvk::ClassDefinition c =
        plainClass("USBPort", "", [] { return std::static_pointer_cast<rvk::Object>(RI20::USBPort::create()); });
    addDriverFace(c);
    c.methods.push_back("SendObject(obj as RI20.Obj,receiver as String)");
    c.events.push_back("safeConnect(con as SerialConnection) as Boolean");
    return c;
}

rvk::ClassDefinition httpClientClass()
{
    rvk::ClassDefinition c =
        plainClass("HTTPClient", "URLConnection", [] { return std::static_pointer_cast<rvk::Object>(RI20::HTTPClient::create()); });
    addDriverFace(c);
    return c;
}

std::vector<rvk::ClassDefinition> classes()
{
    std::vector<rvk::ClassDefinition> list;
    list.push_back(valueClass());

    rvk::ClassDefinition functionData = plainClass("FunctionData", "", maker<RI20::FunctionData>());
    functionData.properties = {{"Address", "Ptr", true, true}, {"Params", "String", true, true},
                               {"Caller", "Object", true, true}};
    list.push_back(functionData);

    rvk::ClassDefinition qvSys = plainClass("QVSys", "RI20.Driver", maker<RI20::QVSys>());
    qvSys.interfaces = {"ActionNotificationReceiver"};
    qvSys.properties = {{"DataLocation", "FolderItem", true, true}, {"MessageTimer", "Timer", true, false}};
    qvSys.methods = {
        "Init(fromFile as RI20.Driver = nil)",
        "ShutDown()",
        "PerformAction()",
        "SendMessage(qvm as RI20.Message) as UInt32",
        "SendMessageTo(qvm as RI20.Message,user as String,project as String,device as String) as UInt32",
        "AddDriver(qvd as RI20.DriverInterface,name as String)",
        "Test()",
        "GetConnectionData() as Dictionary",
    };
    qvSys.events = {
        "MessageReceived(qvm as RI20.Message)",
        "StreamData(idf as String,dat as String)",
        "requestDriverInstance(uid as UInt32,name as String) as RI20.DriverInterface",
        "PluginLog(dat as String)",
        "CodeExecuted()",
        "CodeFinished(resultNum as UInt16, result as RI20.Value)",
        "USBLog(device as String,dat as String)",
    };
    list.push_back(qvSys);

    rvk::ClassDefinition obj = plainClass("Obj", "");
    obj.properties = {{"UID", "UInt32", true, false}};
    list.push_back(obj);

    rvk::ClassDefinition driver = plainClass("Driver", "RI20.Value");
    driver.methods = {"getName() as String"};
    list.push_back(driver);

    rvk::ClassDefinition message = plainClass("Message", "RI20.Value", maker<RI20::Message>());
    message.properties = {{"ID", "UInt32"}, {"isResponse", "Boolean"}, {"CombinedSender", "String"},
                          {"CombinedReceiver", "String"}};
    list.push_back(message);

    rvk::ClassDefinition superDriver = plainClass("SuperDriver", "RI20.Driver", maker<RI20::SuperDriver>());
    superDriver.methods = {"Constructor(mainClass as RI20.DriverInterface)", "Enable() as RI20.Value",
                           "Disable() as RI20.Value", "Update() as RI20.Value"};
    superDriver.events = {"EventFired(eventName as String)"};
    list.push_back(superDriver);

    rvk::ClassDefinition macro = plainClass("Macro", "RI20.Value", maker<RI20::Macro>());
    macro.properties = {{"hasOriginal", "Boolean"}, {"keepInMem", "Boolean", true, true}, {"Parameters", "String"}};
    list.push_back(macro);

    rvk::ClassDefinition event = plainClass("QVEvent", "RI20.Value", maker<RI20::QVEvent>());
    char const* const names[] = {"EQUAL",           "BELOW",      "EQUALBELOW",      "ABOVE",
                                 "EQUALABOVE",      "WHILEEQUAL", "WHILEBELOW",      "WHILEEQUALBELOW",
                                 "WHILEABOVE",      "WHILEEQUALABOVE", "CHANGE",     "TIMER"};
    for (std::int64_t i = 0; i < 12; ++i)
        event.constants.push_back({names[i], "UInt8", i});
    list.push_back(event);

    list.push_back(usbPortClass());
    list.push_back(httpClientClass());

    rvk::ClassDefinition wrapper = plainClass("RavikObject", "RI20.Value", maker<RI20::RavikObject>());
    wrapper.methods = {"Constructor(obj as Object)"};
    wrapper.properties = {{"TypeInfo", "Ptr", true, true, true}};
    list.push_back(wrapper);

    for (rvk::ClassDefinition& c : list)
        c.version = InterfaceVersion;
    return list;
}

} // namespace

rvk::ModuleDefinition ri20Module()
{
    rvk::ModuleDefinition m;
    m.version = InterfaceVersion;
    m.name = "RI20";
    m.methods = {"getLog() as String", "RegisterDriver(className as String,uid as Integer) as Boolean",
                 "RestoreSmsg() as RI20.Value"};
    m.properties = {{"GlobalData", "RI20.Value", true, false}};
    rvk::EnumerationDefinition types{"VType", "UInt8", {}};
    for (std::size_t i = 0; i < vtypeNames.size(); ++i)
        types.members.emplace_back(std::string(vtypeNames[i]), static_cast<std::int64_t>(i));
    m.enumerations.push_back(std::move(types));
    m.classes = classes();
    m.interfaces.push_back({"DriverInterface",
                            {"getDriver() as RI20.Driver", "Init(fromFile as RI20.Driver)", "Name() as String",
                             "Enable(fromPlugin as Boolean = false) as RI20.Value",
                             "Disable(fromPlugin as Boolean = false) as RI20.Value",
                             "Update(fromPlugin as Boolean = false) as RI20.Value"}});
    return m;
}

namespace RI20 {

std::string getLog()
{
    return putils::getLog();
}

bool RegisterDriver(std::string const& className, std::int64_t uid)
{
    if (uid < static_cast<std::int64_t>(FirstHostDriverUID))
        return false;
    return driverClasses().emplace(static_cast<std::uint64_t>(uid), className).second;
}

std::shared_ptr<Value> RestoreSmsg()
{
    auto v = std::make_shared<Value>();
    v->value() = createSMSG();
    return v;
}

std::shared_ptr<Value> GlobalData()
{
    static std::shared_ptr<Value> const global = Value::globalView();
    return global;
}

std::map<std::uint64_t, std::string> const& hostDriverClasses()
{
    return driverClasses();
}

} // namespace RI20

} // namespace qv2core

extern "C" void PluginEntry()
{
    using namespace qv2core;
    static std::once_flag entered;
    std::call_once(entered, [] {
        std::lock_guard guard(logStreamLock());
        std::clog.rdbuf(&putils::myBuf);
        std::cerr.rdbuf(&putils::myBuf);
    });
    // The module goes to every host the plug-in is entered with, once.
    rvk::Host* host = rvk::Host::current();
    if (!host || host->modules().module("RI20"))
        return;
    // The serial classes the USB gate creates by name, unless the host has
    // its own.
    if (!host->hasClass("SerialHelper"))
        registerSerialClasses(*host);
    rvk::ModuleDefinition module = ri20Module();
    // Every class is usable in console applications.
    for (rvk::ClassDefinition& c : module.classes)
        c.flags |= ConsoleSafe;
    host->registerModule(std::move(module));
}

extern "C" void RVKPluginMain(rvk::Host* host)
{
    rvk::Host::setCurrent(host);
    PluginEntry();
}

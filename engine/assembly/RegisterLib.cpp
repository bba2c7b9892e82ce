#include "engine/assembly/RegisterLib.h"

#include "engine/drivers/NativeDrivers.h"
#include "engine/host/HostClasses.h"
#include "engine/io/HTTPClientT.h"
#include "engine/io/HTTPServer2.h"
#include "engine/io/TCPClient.h"
#include "engine/io/TCPServer.h"
#include "engine/io/UDPGate2.h"
#include "engine/script/Function2.h"
#include "engine/script/IExec.h"
#include "engine/script/Macro2.h"
#include "engine/script/MacroControl.h"
#include "engine/script/MacroCritical.h"
#include "engine/script/MacroFormula.h"
#include "engine/script/MacroFunc.h"
#include "engine/script/MacroIfElse.h"
#include "engine/script/MacroList.h"
#include "engine/script/MacroLoopDo.h"
#include "engine/script/MacroLoopEach.h"
#include "engine/script/MacroLoopFor.h"
#include "engine/script/MacroLoopWhile.h"
#include "engine/script/MacroSwitch.h"
#include "engine/script/MacroVarCall.h"
#include "engine/system/DriverStub.h"
#include "engine/system/Event.h"
#include "engine/system/GateRecords.h"
#include "engine/system/Message.h"
#include "engine/system/Storage.h"
#include "engine/system/SystemScriptHost.h"
#include "engine/value/Error.h"
#include "engine/value/ProgramSupport.h"

namespace qv2core {
namespace {

template <class T>
Value2* newElement(vtype)
{
    return new T;
}

// The element classes by their type bytes (Value2::createByvtype).
void registerElements()
{
    Value2::registerElementClass(V_OK, [](vtype) -> Value2* { return new Error(0); });
    Value2::registerElementClass(V_ERROR, [](vtype) -> Value2* { return new Error(1); });
    Value2::registerElementClass(V_FUNC, &newElement<MacroFunc>);
    Value2::registerElementClass(V_FORMULA, &newElement<MacroFormula>);
    for (vtype control : {V_RETURN, V_BREAK, V_CONTINUE, V_DELAY, V_WAIT, V_NOTIFY})
        Value2::registerElementClass(control, [](vtype type) -> Value2* { return new MacroControl(type); });
    Value2::registerElementClass(V_WHILE, &newElement<MacroLoopWhile>);
    Value2::registerElementClass(V_FOR, &newElement<MacroLoopFor>);
    Value2::registerElementClass(V_EACH, &newElement<MacroLoopEach>);
    Value2::registerElementClass(V_DO, &newElement<MacroLoopDo>);
    Value2::registerElementClass(V_IF, &newElement<MacroIfElse>);
    Value2::registerElementClass(V_BLOCK, &newElement<MacroList>);
    Value2::registerElementClass(V_VARCALL, &newElement<MacroVarCall>);
    Value2::registerElementClass(V_SWITCH, &newElement<MacroSwitch>);
    Value2::registerElementClass(V_CRITICAL, &newElement<MacroCritical>);
    Value2::registerElementClass(V_FUNCTION, &newElement<Function2>);
    Value2::registerElementClass(V_BINEXEC, [](vtype) -> Value2* { return IExec::make(); });
}

// The stored and sent classes by their class UIDs.
void registerClasses()
{
    IOObject::registerClass<PNewValue>(PVALUE);
    IOObject::registerClass<Message>(MESSAGE);
    IOObject::registerClass<GateCommand>(GateCommandUID);
    IOObject::registerClass<SysCall>(SYSCALL);
    IOObject::registerClass<StreamData>(StreamDataUID);
    IOObject::registerClass<Macro2>(MACRO);
    IOObject::registerClass<Event>(EVENT);
    IOObject::registerClass<DriverStub>(4095);
    IOObject::registerDriverStub(
        [](unsigned int uid) -> std::shared_ptr<IOObject> { return std::make_shared<DriverStub>(uid); });
    IOObject::registerClass<MobileApp>(61441);
    IOObject::registerClass<Tasmota>(61442);
    IOObject::registerClass<QVCloud>(61443);
    IOObject::registerClass<ShellyBulb>(61444);
    IOObject::registerClass<Onvif>(61445);
    IOObject::registerClass<Whatsapp>(61446);
    IOObject::registerClass<NukiWifi>(61448);
    IOObject::registerClass<HTTPClientT>(61450);
    IOObject::registerClass<SMTPClient>(61451);
    IOObject::registerClass<HTTPServer2>(61452);
    IOObject::registerClass<UDPGate2>(61453);
    IOObject::registerClass<MQTTGate2>(61454);
    IOObject::registerClass<TCPClient>(61455);
    IOObject::registerClass<TCPServer>(61456);
    IOObject::registerClass<Storage>(61458);
    IOObject::registerClass<RavikObject>(256);
    IOObject::registerClass<RavikProperty>(257);
    IOObject::registerClass<RavikMethod>(258);
    IOObject::registerClass<RavikSystem>(4096);
    IOObject::registerClass<RavikUSBGate>(4097);
    // Host code makes HTTP clients; a saved one comes back as one at the
    // next start instead of being set aside as of an unknown class.
    IOObject::registerClass<RavikHTTPClient>(8190);
    IOObject::registerClass<RavikDriver>(8191);
}

} // namespace

void registerLib()
{
    ProgramSupport::install(IExec::programSupport());
    ScriptHost::install(systemScriptHost());
    registerElements();
    registerClasses();
}

namespace {

// The registry is complete as soon as the library is loaded, before any
// engine thread runs and whoever hosts the engine.
[[maybe_unused]] bool const registeredAtLoad = (registerLib(), true);

} // namespace

} // namespace qv2core

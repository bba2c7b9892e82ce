#include "engine/system/RegisterLib.h"

#include "engine/drivers/NativeDrivers.h"
#include "engine/io/HTTPClientT.h"
#include "engine/io/HTTPServer2.h"
#include "engine/io/TCPClient.h"
#include "engine/io/TCPServer.h"
#include "engine/io/UDPGate2.h"
#include "engine/host/HostClasses.h"
#include "engine/script/IExec.h"
#include "engine/script/Macro2.h"
#include "engine/system/DriverStub.h"
#include "engine/system/Event.h"
#include "engine/system/GateRecords.h"
#include "engine/system/Message.h"
#include "engine/system/Storage.h"
#include "engine/system/SystemScriptHost.h"
#include "engine/value/ProgramSupport.h"

namespace qv2core {

void registerLib()
{
    ProgramSupport::install(IExec::programSupport());
    ScriptHost::install(systemScriptHost());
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

namespace {

// The registry is complete as soon as the library is loaded, before any
// engine thread runs and whoever hosts the engine.
[[maybe_unused]] bool const registeredAtLoad = (registerLib(), true);

} // namespace

} // namespace qv2core

#include "engine/host/Putils.h"

#include "engine/host/HostObjects.h"
#include "engine/host/QVSys.h"
#include "engine/host/RI20Classes.h"
#include "engine/script/Function2.h"
#include "engine/script/IExec.h"
#include "engine/script/Macro2.h"
#include "engine/system/Event.h"
#include "engine/system/Message.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"
#include "engine/value/LogBuffer.h"
#include "ravik/rvk/Host.h"

#include <chrono>

namespace qv2core::putils {

void MBox(std::string const& text)
{
    if (IExec::callerFromMessage) {
        logLine("Message box from code of a message: " + text);
        return;
    }
    if (rvk::Host* host = rvk::Host::current())
        host->messageBox(text);
}

void delay(std::uint64_t milliseconds)
{
    auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
    }
}

std::string getLog()
{
    return myBuf.str();
}

std::shared_ptr<rvk::Object> createInstance(std::string_view className)
{
    rvk::Host* host = rvk::Host::current();
    return host ? host->createInstance(className) : nullptr;
}

std::shared_ptr<RI20::Value> sharedToObject(std::shared_ptr<PNewValue> const& object)
{
    if (!object)
        return nullptr;
    unsigned int const uid = object->getUID();
    std::shared_ptr<IOObject> data = object;
    switch (uid) {
    case MESSAGE: return std::make_shared<RI20::Message>(data);
    case MACRO: return std::make_shared<RI20::Macro>(data);
    case EVENT: return std::make_shared<RI20::QVEvent>(data);
    case 256: return std::make_shared<RI20::RavikObject>(data);
    case 4096: return std::make_shared<RI20::QVSys>(data);
    default: break;
    }
    if (uid == 4095 || uid > 4096)
        return std::make_shared<RI20::Driver>(data);
    return std::make_shared<RI20::Value>(data);
}

std::shared_ptr<RI20::Value> uidToObject(unsigned int uid)
{
    switch (uid) {
    case MESSAGE: return std::make_shared<RI20::Message>();
    case MACRO: return std::make_shared<RI20::Macro>();
    case EVENT: return std::make_shared<RI20::QVEvent>();
    default: return std::make_shared<RI20::Value>();
    }
}

bool refusedInMessageCode(std::string const& what)
{
    if (!IExec::callerFromMessage)
        return false;
    logLine("Refused " + what + " to code that came in a message");
    return true;
}

PNewValue refusalValue()
{
    return errorValue("Not allowed in code from a message");
}

namespace {

bool creatable(std::string_view name)
{
    if (rvk::sameName(name.substr(0, 6), "Ravik."))
        name.remove_prefix(6);
    for (std::string_view allowed : creatableClasses) {
        if (rvk::sameName(name, allowed))
            return true;
    }
    return false;
}

} // namespace

PNewValue createObject(PNewValue& params)
{
    std::string const name = static_cast<std::string>(params["name"]);
    debugLine("Trying to create a " + name);
    if (refusedInMessageCode("ravik.createObject(" + name + ")"))
        return refusalValue();
    rvk::Host* host = rvk::Host::current();
    std::string found;
    if (host && host->hasClass(name))
        found = name;
    else if (host && host->hasClass("Ravik." + name))
        found = "Ravik." + name;
    if (found.empty())
        return errorValue("Could not find class");
    if (!creatable(found)) {
        logLine("ravik.createObject refused the class " + name);
        return errorValue("Class not allowed");
    }
    std::shared_ptr<rvk::Object> instance = host->createInstance(found);
    if (!instance)
        return errorValue("Could not instantiate class");
    auto wrapper = std::make_shared<RavikObject>();
    wrapper->setObject(std::move(instance));
    wrapper->introSpect();
    return PNewValue(std::static_pointer_cast<PNewValue>(wrapper));
}

PNewValue messageBox(PNewValue& params)
{
    MBox(static_cast<std::string>(params["text"]));
    return Error::OK;
}

void installScriptFunctions(PNewValue& lib)
{
    PNewValue ravik;
    ConstMap& entries = ravik.CMap();
    entries["createObject"] = PNewValue(Function2::Create(&createObject, "name,params...")).invalidate();
    entries["msgBox"] = PNewValue(Function2::Create(&messageBox, "text")).invalidate();
    Register& target = lib.Indirect(true);
    if (target.kind() == K_CMAP) {
        Register& slot = (*target.data.cmap)["ravik"];
        CleanReg(slot);
        slot = ravik.invalidate();
    } else {
        lib["ravik"] = std::move(ravik);
    }
}

} // namespace qv2core::putils

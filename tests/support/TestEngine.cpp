#include "tests/support/TestEngine.h"

#include "engine/script/IExec.h"
#include "engine/value/Value2.h"
#include "tests/support/ValueInspect.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <mutex>
#include <utility>

namespace qvtest {

using namespace qv2core;

bool TestSystem::queueOnGate(std::shared_ptr<Gate> const& gate, std::string const& address,
                             std::shared_ptr<IOObject> const& object)
{
    if (!gatesTake)
        return false;
    std::lock_guard lock(queuedLock);
    queued.push_back({gate, address, std::dynamic_pointer_cast<Message>(object)});
    return true;
}

std::vector<QueuedObject> TestSystem::takeQueued()
{
    std::lock_guard lock(queuedLock);
    return std::exchange(queued, {});
}

std::vector<std::shared_ptr<Message>> TestSystem::sent() const
{
    std::lock_guard lock(queuedLock);
    std::vector<std::shared_ptr<Message>> messages;
    for (QueuedObject const& entry : queued)
        messages.push_back(entry.message);
    return messages;
}

void InertGate::init(IOCon* from)
{
    Gate::init(from);
    ownSendThread = false;
}

void InertGate::up()
{
    init(nullptr);
    enable();
    if (System::sys)
        System::sys->gateEnabled(std::static_pointer_cast<Gate>(self()));
}

bool FixedNetInfo::addresses(std::vector<InterfaceAddress>& out) const
{
    if (fails)
        return false;
    out = list;
    return true;
}

PNewValue callMethod(PNewValue& object, std::string const& name, std::vector<PNewValue> const& arguments)
{
    PNewValue method = object[name];
    Register& element = method.Indirect(false);
    if (element.kind() != K_EXEC)
        return PNewValue();
    PNewValue list(V_LIST);
    for (PNewValue const& argument : arguments)
        RegisterCopy(list.List().emplace_back(), const_cast<PNewValue&>(argument));
    return element.data.exec->execute(list);
}

PNewValue runScript(std::string const& source)
{
    System::globalVals.SMap()["out"];
    PNewValue code(source);
    PNewValue args(V_LIST);
    PNewValue outcome = code.execute(true, PNewValue(), args);
    EXPECT_NE(outcome.Type(), V_ERROR) << source << ": " << printed(outcome);
    PNewValue out = System::globalVals["out"].clone();
    System::globalVals.erase("out");
    return out;
}

std::uint32_t ipv4(char const* dotted)
{
    in_addr address{};
    ::inet_pton(AF_INET, dotted, &address);
    return address.s_addr;
}

TestEngine::TestEngine()
{
    System::netInfo = std::make_shared<FixedNetInfo>(
        std::vector<InterfaceAddress>{{ipv4("127.0.0.1"), ipv4("255.0.0.0")}});
    System::savePath = saveFolder.path();
    System::dh = DirHelper::Create(saveFolder.path());
    System::canSave = true;
    System::startNetworkGates = false;
    system = std::make_shared<TestSystem>();
    System::sys = system;
    system->init(nullptr);
}

TestEngine::~TestEngine()
{
    endEngine();
}

void endEngine()
{
    // Runs still queued end with the engine, and their results with them.
    IExec::stopAllRuns();

    PNewValue drivers = System::globalVals["drv"];
    if (drivers.Type() == V_MAP) {
        for (auto& [name, slot] : drivers.SMap()) {
            auto driver = std::dynamic_pointer_cast<Driver>(PNewValue(&slot).heldObject());
            if (driver && driver->getEnabled())
                driver->disable();
        }
    }
    System::sys.reset();
    System::globalVals = PNewValue(V_MAP);
    System::canSave = false;
    System::savePath.clear();
    System::dh = DirHelper();
    System::netInfo = std::make_shared<NetInfo>();
    System::startNetworkGates = true;
}

PNewValue TestEngine::global(std::string const& path)
{
    return System::globalVals[path];
}

void TestEngine::setIdentity(std::string const& user, std::string const& project, std::string const& device)
{
    qv2core::PNewValue cfg = system->member("cfg");
    cfg["user"] = user;
    cfg["project"] = project;
    cfg["device"] = device;
    qv2core::PNewValue none;
    system->update(none);
    system->updateAddrHelper();
}

void TestEngine::enter(std::string const& name, std::shared_ptr<Driver> const& driver)
{
    driver->init(nullptr);
    StrMap& drivers = System::globalVals["drv"].SMap();
    auto [entry, added] = drivers.try_emplace(name);
    PNewValue slot(&entry->second);
    slot = driver;
    driver->setName(&entry->first);
}

} // namespace qvtest

// Reads arbitrary bytes as an object arriving on a gate and checks that the
// readers and writers agree (ObjectRoundTrip.h, which also gives the input's
// form). A message is then taken in as the engine takes in what a gate
// receives: the switch's filters, routes and duplicate check, and the
// intake, which verifies received byte code and compiles received
// statements before it queues them. Queued runs are stopped before they get
// a slice, and the machine is left empty.
#include "engine/assembly/RegisterLib.h"
#include "engine/system/Message.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"

#include "fuzz/ObjectRoundTrip.h"
#include "tests/support/MachineReset.h"

#include <iostream>
#include <memory>
#include <string>

using namespace qv2core;

namespace {

// An engine without drivers whose gates take nothing.
class FuzzSystem : public System {
public:
    void initStdSystem() override {}

    // Forgets the message runs and response scripts an input left.
    void forgetRuns()
    {
        runningMessages = {};
        pendingResponses.clear();
    }

protected:
    bool queueOnGate(std::shared_ptr<Gate> const&, std::string const&, std::shared_ptr<IOObject> const&) override
    {
        return true;
    }
};

std::shared_ptr<FuzzSystem> engine;

void takeIn(std::shared_ptr<Message> message)
{
    message->getSenderString();
    message->getReceiverString();
    message->wireCopy();
    engine->acceptMessage(message, nullptr, "peer");
    while (engine->messagesAvailable() > 0)
        engine->getObject(0);
    qvtest::stopAllRuns();
    qvtest::forgetNotificationsAndResults();
    engine->forgetRuns();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    registerLib();
    debugLog.store(false);
    std::cerr.setstate(std::ios::failbit);
    engine = std::make_shared<FuzzSystem>();
    System::sys = engine;
    engine->init(nullptr);
    PNewValue cfg = (*engine)["cfg"];
    cfg["user"] = "anna";
    cfg["project"] = "home";
    cfg["device"] = "desk";
    cfg["allowStranger"] = true;
    cfg["qvHub"] = true;
    PNewValue none;
    engine->update(none);
    engine->updateAddrHelper();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(unsigned char const* data, std::size_t size)
{
    if (auto message = std::dynamic_pointer_cast<Message>(qvfuzz::roundTrip(data, size)))
        takeIn(message);
    return 0;
}

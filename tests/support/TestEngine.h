#pragma once

#include "engine/system/Driver.h"
#include "engine/system/Gate.h"
#include "engine/system/Message.h"
#include "engine/system/NetInfo.h"
#include "engine/system/System.h"
#include "tests/support/TempDir.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

namespace qvtest {

// One object a test system handed to a gate.
struct QueuedObject {
    std::shared_ptr<qv2core::Gate> gate;
    std::string address;
    std::shared_ptr<qv2core::Message> message;
};

// The system of a test engine: no standard drivers, and what it hands to
// gates is kept for the test instead of being sent.
class TestSystem : public qv2core::System {
public:
    void initStdSystem() override {}
    using qv2core::System::incomingLock;
    using qv2core::System::pendingResponses;
    using qv2core::System::runningMessages;
    using qv2core::System::scheduleLock;
    using qv2core::System::scheduleMap;

    // What was handed to gates so far, and takes it.
    std::vector<QueuedObject> takeQueued();
    // The messages handed to gates so far, in order.
    std::vector<std::shared_ptr<qv2core::Message>> sent() const;
    // Whether gates take what they are given.
    bool gatesTake = true;
    // Called when a driver asks the pump for an update (any thread); set
    // before drivers run. A harness that plays the pump waits for it.
    std::function<void()> onDriverUpdate;
    void driverNeedUpdate(std::shared_ptr<qv2core::Driver> const&) override
    {
        if (onDriverUpdate)
            onDriverUpdate();
    }

protected:
    bool queueOnGate(std::shared_ptr<qv2core::Gate> const& gate, std::string const& address,
                     std::shared_ptr<qv2core::IOObject> const& object) override;

private:
    mutable std::mutex queuedLock;
    std::vector<QueuedObject> queued;
};

// A gate for tests: it carries nothing itself (its system keeps what it is
// given) and is as ready as the test says. Final, so that the compiler finds
// its shared-object base at a fixed offset rather than through the vtable:
// GCC 12 would otherwise fold that look-up with the same one of a larger gate
// made in the same file and report its reads as out of bounds.
class InertGate final : public qv2core::Gate {
public:
    explicit InertGate(std::string name = "testgate") : name(std::move(name)) {}
    std::string Idf() const override { return name; }
    void init(qv2core::IOCon* from) override;
    void performSend(Entry&) override {}
    std::size_t dataOut(std::string const&, std::string_view bytes) override { return bytes.size(); }
    void dataIn(std::string const&, std::string_view) override {}
    void setReady(bool value) { ready = value; }
    // Switches the gate on and announces it to the system.
    void up();

    std::string name;
};

// A plain driver for tests.
class TestDriver : public qv2core::Driver {
public:
    std::string Idf() const override { return "testdriver"; }
};

// Host addresses a test decides; nothing of the real host shows.
class FixedNetInfo : public qv2core::NetInfo {
public:
    explicit FixedNetInfo(std::vector<qv2core::InterfaceAddress> list, bool fails = false)
        : list(std::move(list)), fails(fails)
    {
    }
    bool addresses(std::vector<qv2core::InterfaceAddress>& out) const override;

    std::vector<qv2core::InterfaceAddress> list;
    bool fails;
};

// Calls the script method `name` of `object` the way a script does: with a
// list of the arguments.
qv2core::PNewValue callMethod(qv2core::PNewValue& object, std::string const& name,
                              std::vector<qv2core::PNewValue> const& arguments = {});

// Registers a test's object class under its UID and says whether the UID
// now makes that very class. The registry keeps the first class of a UID for
// the whole process, so two test files of one binary that share a UID would
// otherwise load each other's folders as the wrong class.
template <class T>
bool registerTestClass(unsigned int uid)
{
    qv2core::IOObject::registerClass<T>(uid);
    std::shared_ptr<qv2core::IOObject> made = qv2core::IOObject::sharedByUID(uid);
    qv2core::IOObject const* const held = made.get();
    return held && typeid(*held) == typeid(T);
}

// Compiles the script text and runs it to its end; gives what it left in
// the global "out". A run that fails is a test failure.
qv2core::PNewValue runScript(std::string const& source);

// Ends a test engine: stops queued runs, disables the registered drivers
// and resets the engine's statics.
void endEngine();

// An IPv4 address in network byte order from its dotted text.
std::uint32_t ipv4(char const* dotted);

// A running test engine on a private save folder: the system is made,
// installed and initialised fresh; the host's addresses are only loopback.
// Tests drive it with system->mainTask(). At the end the drivers are
// disabled, queued script runs are stopped and the engine's statics reset.
class TestEngine {
public:
    TestEngine();
    ~TestEngine();
    TestEngine(TestEngine const&) = delete;
    TestEngine& operator=(TestEngine const&) = delete;

    // Initialises the driver and enters it as drv.<name>, named.
    template <class D = TestDriver>
    std::shared_ptr<D> addDriver(std::string const& name)
    {
        auto driver = std::make_shared<D>();
        enter(name, driver);
        return driver;
    }

    // Sets the system's user, project and device and takes them in.
    void setIdentity(std::string const& user, std::string const& project, std::string const& device);

    // A value of the global namespace, by ":" path.
    qv2core::PNewValue global(std::string const& path);

    TempDir saveFolder;
    std::shared_ptr<TestSystem> system;

private:
    void enter(std::string const& name, std::shared_ptr<qv2core::Driver> const& driver);
};

} // namespace qvtest

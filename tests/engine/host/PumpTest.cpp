#include "tests/engine/host/HostSystemFixture.h"

#include "engine/system/GateRecords.h"
#include "engine/system/Message.h"
#include "engine/system/SecretRedaction.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ScriptText.h"
#include "tests/support/ValueInspect.h"

#include <iostream>
#include <mutex>
#include <thread>

using namespace qv2core;
using namespace qvtest;

namespace {

using namespace std::chrono_literals;

// A driver of a registered class that counts its updates.
class PumpCountingDriver : public TestDriver {
public:
    PNewValue update(PNewValue& params) override
    {
        ++updates;
        return Driver::update(params);
    }
    int updates = 0;
};

class Pump : public HostSystemFixture {
public:
    Pump()
    {
        // The pump updates drivers of registered classes (UID 4096 up).
        IOObject::registerClass<PumpCountingDriver>(0xF0E1);
        qv = start();
        qv->MessageReceived = [this](std::shared_ptr<RI20::Message> const& m) {
            std::string const tag = text(m->value()["tag"]);
            reported.push_back(tag + (m->isResponse() ? "+" : ""));
            reportedResults.push_back(m->value().contains("result") ? text(m->value()["result"]) : "");
        };
    }

    static std::shared_ptr<Message> message(std::string const& tag, std::string const& onReceive = {})
    {
        auto m = std::make_shared<Message>();
        (*m)["tag"] = tag;
        (*m)[":sender.user"] = "default";
        (*m)[":sender.project"] = "default";
        (*m)[":sender.device"] = "peer";
        if (!onReceive.empty())
            (*m)["onReceive"] = compileScript(onReceive);
        return m;
    }
    static void queue(std::shared_ptr<IOObject> object) { System::sys->acceptObject(object); }
    // Queues a request tagged `tag` that runs `handler`, and runs passes
    // until it is reported.
    bool answered(std::string const& tag, std::string const& handler)
    {
        reported.clear();
        auto request = message(tag, handler);
        request->setNeedFlag();
        queue(request);
        for (int pass = 0; pass < 400 && reported.empty(); ++pass) {
            qv->PerformAction();
            std::this_thread::sleep_for(1ms);
        }
        return reported == std::vector<std::string>{tag};
    }

    // Runs what is posted until running it posts nothing more: no wake-up
    // is then on its way.
    void runPosts()
    {
        for (int posted = -1; posted != host.posts.load();) {
            posted = host.posts.load();
            host.runDue();
        }
    }

    std::shared_ptr<RI20::QVSys> qv;
    std::vector<std::string> reported;
    std::vector<std::string> reportedResults;
};

// A notification is reported in the run that takes it, a request once its
// onReceive has ended, a response without stored response script at once
// and one with a stored script once that script has ended.
TEST_F(Pump, MessagesAreReportedByTheirKind)
{
    auto awaited = message("asked");
    (*awaited)[":receiver.device"] = "peer";
    (*awaited)["onReceive"] = compileScript(":me.result = 1");
    (*awaited)["onResponse"] = compileScript(":{home.got = me.result;}");
    std::shared_ptr<Message> sending = awaited;
    auto gate = std::make_shared<InertGate>("inert");
    System::sys->enterDriver("inert", gate);
    gate->up();
    gate->setReady(true);
    System::ioHandler.addGate(gate);
    unsigned int const id = System::sys->sendMessage(sending, nullptr, true, true);
    ASSERT_NE(id, 0u) << RI20::getLog();

    queue(message("note"));
    auto request = message("request", ":{me.result = 7;}");
    request->setNeedFlag();
    queue(request);
    auto stray = message("stray");
    stray->setId(12345 | 0x80000000u);
    queue(stray);
    auto answer = message("answer");
    answer->setId(id | 0x80000000u);
    (*answer)["result"] = 5;
    queue(answer);

    qv->PerformAction();
    ASSERT_GE(reported.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(reported.begin(), reported.begin() + 2),
              (std::vector<std::string>{"note", "stray+"}));
    // The two scripts end in the same run unless a busy machine stretches
    // a slice past its bound; a later run then ends them, in their order.
    for (int run = 0; run < 200 && reported.size() < 4; ++run)
        qv->PerformAction();
    EXPECT_EQ(reported, (std::vector<std::string>{"note", "stray+", "request", "answer+"}));
    ASSERT_EQ(reportedResults.size(), 4u);
    EXPECT_EQ(reportedResults[2], "7");
    EXPECT_EQ(static_cast<long long>(global(":home.got")), 5);
    EXPECT_EQ(stray->kind, 2);
    EXPECT_EQ(answer->kind, 1);
}

// Every report is an object of its own: one the host keeps goes on reading
// its own message while later ones come, one it only watches ends when it
// lets go of it and is never found again as a later report, and one it
// drops leaves nothing behind.
TEST_F(Pump, ReportsTheHostKeepsStayTheirOwn)
{
    std::vector<std::shared_ptr<RI20::Message>> kept;
    std::vector<std::weak_ptr<RI20::Message>> watched;
    int seen = 0;
    qv->MessageReceived = [&](std::shared_ptr<RI20::Message> const& m) {
        switch (seen++ % 3) {
        case 1:
            kept.push_back(m);
            break;
        case 2:
            watched.push_back(m);
            break;
        default:
            break;
        }
    };
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 6; ++i)
            queue(message("n" + std::to_string(round * 6 + i)));
        qv->PerformAction();
    }
    ASSERT_EQ(seen, 12);
    ASSERT_EQ(kept.size(), 4u);
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(text(kept[i]->value()["tag"]), "n" + std::to_string(3 * i + 1));
    for (auto const& report : watched)
        EXPECT_TRUE(report.expired());
}

// Requests whose onReceive runs end in the same pass are reported (and
// answered) in the order they arrived, whatever their places in memory: the
// messages are made last to first, so that arrival order and address order
// run opposite ways.
TEST_F(Pump, RequestsEndingInOnePassAreReportedInArrivalOrder)
{
    std::vector<std::shared_ptr<Message>> requests(6);
    for (std::size_t i = requests.size(); i-- > 0;) {
        requests[i] = message("r" + std::to_string(i), ":{me.result = " + std::to_string(i) + ";}");
        requests[i]->setNeedFlag();
    }
    for (auto const& request : requests)
        queue(request);

    for (int pass = 0; pass < 100 && reported.size() < requests.size(); ++pass)
        qv->PerformAction();
    EXPECT_EQ(reported, (std::vector<std::string>{"r0", "r1", "r2", "r3", "r4", "r5"}));
    EXPECT_EQ(reportedResults, (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
}

// Runs that end leave the runs still going in their order: requests whose
// handlers wait are reported after the quick ones that came between them,
// in their own arrival order, each once and with its own result. The
// waiting handlers wait for a notification the test gives once the quick
// ones are reported, so that no pass, however slow, lets them end early.
TEST_F(Pump, RequestsStillRunningKeepTheirOrderBehindEndedOnes)
{
    struct Case {
        std::string tag;
        bool waits;
    };
    std::vector<Case> const cases{{"s0", true}, {"q1", false}, {"s2", true}, {"q3", false}, {"q4", false}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string const result = std::to_string(i);
        auto request = message(cases[i].tag, cases[i].waits
                                                 ? ":{wait(\"go" + result + "\", 10000); me.result = " + result + ";}"
                                                 : ":{me.result = " + result + ";}");
        request->setNeedFlag();
        queue(request);
    }
    auto const passUntilReported = [&](std::size_t count) {
        for (int pass = 0; pass < 400 && reported.size() < count; ++pass) {
            qv->PerformAction();
            std::this_thread::sleep_for(1ms);
        }
    };
    passUntilReported(3);
    ASSERT_EQ(reported, (std::vector<std::string>{"q1", "q3", "q4"}));
    // Once the waiting runs are free to go they end, later ones first or not.
    std::make_shared<RI20::Value>(rvk::Variant(":{notify(\"go2\", 1); notify(\"go0\", 1);}"))->Execute(true, {});
    passUntilReported(cases.size());
    EXPECT_EQ(reported, (std::vector<std::string>{"q1", "q3", "q4", "s0", "s2"}));
    EXPECT_EQ(reportedResults, (std::vector<std::string>{"1", "3", "4", "0", "2"}));
}

TEST_F(Pump, QueuedStreamDataAndDriverUpdatesAreHandedOut)
{
    std::vector<std::pair<std::string, std::string>> streams;
    qv->StreamData = [&streams](std::string const& idf, std::string const& dat) { streams.emplace_back(idf, dat); };
    auto data = std::make_shared<StreamData>(std::string("bytes\0in", 8));
    data->idf = "cam";
    queue(data);
    queue(std::make_shared<StreamData>());

    auto driver = std::make_shared<PumpCountingDriver>();
    driver->init(nullptr);
    System::sys->enterDriver("counting", driver);
    driver->enable(); // queues one update
    EXPECT_EQ(driver->updates, 0);

    qv->PerformAction();
    EXPECT_EQ(driver->updates, 1);
    EXPECT_EQ(streams, (std::vector<std::pair<std::string, std::string>>{{"cam", std::string("bytes\0in", 8)},
                                                                          {"", ""}}));
    qv->PerformAction();
    EXPECT_EQ(driver->updates, 1);
}

TEST_F(Pump, DriverTimersRunOnTheEnginesClock)
{
    ManualClock clock;
    auto driver = std::make_shared<PumpCountingDriver>();
    driver->init(nullptr);
    System::sys->enterDriver("polled", driver);
    driver->member("cfg")["updTimer"] = 1000;
    driver->enable();
    auto sys = std::dynamic_pointer_cast<RavikSystem>(System::sys);
    sys->startDriverTimer(driver);
    EXPECT_EQ(static_cast<unsigned long long>(driver->member("var")["updTimer"]), 1000u);
    qv->PerformAction();
    int const queued = driver->updates; // the update enable queued

    struct Step {
        std::chrono::nanoseconds advance;
        int updatesAfter;
    };
    // Due exactly now waits for the next run; the period counts from the
    // update that ran.
    Step const steps[] = {{0ns, 0}, {1ms, 1}, {500ms, 1}, {499ms, 1}, {2ms, 2}};
    for (Step const& s : steps) {
        clock.advance(s.advance);
        qv->PerformAction();
        EXPECT_EQ(driver->updates - queued, s.updatesAfter) << s.advance.count();
    }
    // A period of 0 set by the driver makes it update on every run.
    driver->member("var")["updTimer"] = 0;
    clock.advance(1001ms);
    qv->PerformAction();
    for (int i = 0; i < 3; ++i) {
        clock.advance(1ns);
        qv->PerformAction();
    }
    EXPECT_EQ(driver->updates - queued, 6);
    // Disabled, it loses its timer.
    driver->disable();
    clock.advance(1s);
    qv->PerformAction();
    EXPECT_EQ(driver->updates - queued, 6);
    EXPECT_EQ(sys->driverTimerCount(), 0u);
}

TEST_F(Pump, LogsAreHandedOutAndTheSerialLogLockIsFreeMeanwhile)
{
    std::string logged;
    qv->PluginLog = [&logged](std::string const& text) { logged += text; };
    std::vector<std::pair<std::string, std::string>> serial;
    bool lockFreeInHandler = false;
    qv->USBLog = [&](std::string const& device, std::string const& dat) {
        serial.emplace_back(device, dat);
        // A gate thread writing the serial log gets the lock meanwhile.
        std::thread writer([&lockFreeInHandler] {
            std::unique_lock lock(RavikSystem::usbLogProtect, std::defer_lock);
            lockFreeInHandler = lock.try_lock_for(100ms);
        });
        writer.join();
    };
    std::clog << "a line for the application\n";
    {
        std::lock_guard lock(RavikSystem::usbLogProtect);
        RavikSystem::usbLog["/dev/ttyA"] = "boot text";
        RavikSystem::usbLog["/dev/ttyB"] = "";
    }
    qv->PerformAction();
    EXPECT_NE(logged.find("a line for the application"), std::string::npos) << logged;
    EXPECT_EQ(serial, (std::vector<std::pair<std::string, std::string>>{{"/dev/ttyA", "boot text"}}));
    EXPECT_TRUE(lockFreeInHandler);

    logged.clear();
    qv->PerformAction();
    EXPECT_EQ(serial.size(), 1u);
    EXPECT_EQ(logged.find("a line for the application"), std::string::npos);
}

TEST_F(Pump, ARunIsNeverEnteredFromInsideARun)
{
    int depth = 0;
    int deepest = 0;
    std::vector<std::string> order;
    qv->MessageReceived = [&](std::shared_ptr<RI20::Message> const& m) {
        ++depth;
        deepest = std::max(deepest, depth);
        order.push_back(text(m->value()["tag"]));
        // A modal box spins the host's loop, which fires the pump timer.
        qv->PerformAction();
        --depth;
    };
    queue(message("first"));
    queue(message("second"));
    qv->PerformAction();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(deepest, 1);
}

TEST_F(Pump, RunsTheApplicationStartedAndSystemCallsAreReported)
{
    std::vector<std::pair<std::uint16_t, std::string>> finished;
    qv->CodeFinished = [&finished](std::uint16_t handle, std::shared_ptr<RI20::Value> const& result) {
        finished.emplace_back(handle, text(result->value()));
    };
    int executed = 0;
    qv->CodeExecuted = [&executed] { ++executed; };

    auto code = std::make_shared<RI20::Value>(rvk::Variant(":{x = 40 + 2; return(x);}"))->Compile();
    auto handle = code->Execute(false, {});
    ASSERT_TRUE(handle->value().isNumeric());
    auto const run = static_cast<std::uint16_t>(static_cast<unsigned long long>(handle->value()));

    auto call = std::make_shared<SysCall>();
    call->function = compileScript(":{home.called = true;}");
    queue(call);
    for (int i = 0; i < 5 && finished.empty(); ++i)
        qv->PerformAction();
    EXPECT_EQ(finished, (std::vector<std::pair<std::uint16_t, std::string>>{{run, "42"}}));
    EXPECT_TRUE(RavikSystem::resultsPending.empty());
    EXPECT_GE(executed, 1);
    EXPECT_TRUE(static_cast<bool>(global(":home.called")));
    // Once nothing runs any more, a run reports nothing.
    for (int i = 0; i < 5; ++i)
        qv->PerformAction();
    executed = 0;
    qv->PerformAction();
    EXPECT_EQ(executed, 0);
}

// A serial connection as the USB gate holds it: what was written and flushed.
class RecordingConnection : public rvk::Object {
public:
    std::string className() const override { return "SerialConnection"; }
    std::shared_ptr<rvk::TypeDescription const> describe() const override
    {
        static auto const type = [] {
            auto t = std::make_shared<rvk::TypeDescription>();
            t->name = "SerialConnection";
            rvk::MethodDescription write;
            write.name = "Write";
            write.parameterTypes = {"String"};
            write.invoke = [](rvk::Object* self, std::vector<rvk::Variant> const& args) {
                static_cast<RecordingConnection*>(self)->written.push_back(args.at(0).StringValue());
                return rvk::Variant();
            };
            rvk::MethodDescription flush;
            flush.name = "Flush";
            flush.invoke = [](rvk::Object* self, std::vector<rvk::Variant> const&) {
                ++static_cast<RecordingConnection*>(self)->flushes;
                return rvk::Variant();
            };
            t->methods = {write, flush};
            return t;
        }();
        return type;
    }
    std::vector<std::string> written;
    int flushes = 0;
};

TEST_F(Pump, SerialOutputWaitsOneTextPerConnectionUntilAFlush)
{
    auto port = std::make_shared<RecordingConnection>();
    EXPECT_TRUE(RavikSystem::queueSerialOutput(port, "one"));
    EXPECT_FALSE(RavikSystem::queueSerialOutput(port, "two"));
    EXPECT_TRUE(RavikSystem::serialOutputPending());
    qv->PerformAction();
    EXPECT_EQ(port->written, std::vector<std::string>{"one"});
    EXPECT_EQ(port->flushes, 1);
    EXPECT_FALSE(RavikSystem::serialOutputPending());
    EXPECT_TRUE(RavikSystem::serOutstring.empty());
    EXPECT_TRUE(RavikSystem::queueSerialOutput(port, "two"));
    qv->PerformAction();
    EXPECT_EQ(port->written, (std::vector<std::string>{"one", "two"}));
}

// A secret a message handler writes into a driver's settings reads hidden
// once the pass that ran the writing slice is over, however the handler came
// to the settings: by path, through another driver's reach first, through
// the driver it holds over a wait (the write then lands in a later slice of
// that run), or through the driver an earlier run left in a variable. The
// settings an earlier run left in a variable are its copy: writing them
// leaves the driver as it was. The other driver, reached by some of the
// handlers, keeps its settings.
TEST_F(Pump, SecretsHandlersWriteAreHiddenWhenTheirPassEnds)
{
    auto driver = std::make_shared<TestDriver>();
    driver->init(nullptr);
    System::sys->enterDriver("svc", driver);
    auto other = std::make_shared<TestDriver>();
    other->init(nullptr);
    System::sys->enterDriver("web", other);
    other->member("cfg")["host"] = "h";
    struct Case {
        char const* name;
        char const* before;
        char const* handler;
        char const* key;
        char const* secret;
        bool reachesDriver = true;
    };
    std::vector<Case> const cases = {
        {"by path", ":{me.result = 0}", ":{drv.svc.cfg.password = \"pw-1\"; me.result = 1}", "password", "pw-1"},
        {"after another driver", ":{me.result = 0}",
         ":{h = drv.web.cfg.host; drv.svc.cfg.token = \"t-2\"; x = drv.web.cfg.host; me.result = 1}", "token",
         "t-2"},
        {"held object", ":{me.result = 0}", ":{d = drv.svc; delay(20); d.cfg.secret = \"s-3\"; me.result = 1}",
         "secret", "s-3"},
        {"held object, named by a text", ":{me.result = 0}",
         ":{d = drv[\"s\" + \"vc\"]; delay(20); d[\"cf\" + \"g\"].apiKey = \"k-4\"; me.result = 1}", "apiKey",
         "k-4"},
        {"held by an earlier run", ":{home.held = drv.svc; me.result = 0}",
         ":{h = drv.web.cfg.host; home.held.cfg.password = \"pw-5\"; me.result = 1}", "password", "pw-5"},
        {"settings held by an earlier run", ":{home.kept = drv.svc.cfg; me.result = 0}",
         ":{h = drv.web.cfg.host; home.kept.token = \"t-6\"; me.result = 1}", "token", "t-6", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The passes before leave nothing for the pass of the handler to pick
        // up by the way.
        ASSERT_TRUE(answered("before", c.before));
        ASSERT_TRUE(answered("idle", ":{me.result = 0}"));
        std::string const kept = driver->secretSetting(c.key);
        ASSERT_TRUE(answered(c.name, c.handler));
        std::string const seen = text(driver->member("cfg")[c.key]);
        if (c.reachesDriver) {
            EXPECT_EQ(seen, HiddenSecret);
            EXPECT_EQ(driver->secretSetting(c.key), c.secret);
        } else {
            EXPECT_NE(seen, c.secret);
            EXPECT_EQ(driver->secretSetting(c.key), kept);
        }
        EXPECT_EQ(text(other->member("cfg")["host"]), "h");
    }
}

// The critical-block limits a handler sets in the system's settings are in
// force from the next pass on, for the next message taken in, whether the
// handler named the system by path or held it over a wait.
TEST_F(Pump, SettingsTheOwnCodeWritesHoldFromTheNextPassAndNoneAMessageWrites)
{
    struct Case {
        char const* name;
        char const* script;
        std::atomic<std::chrono::milliseconds>& limit;
        std::chrono::milliseconds expected;
    };
    std::vector<Case> const cases = {
        {"by path", "drv.sys.cfg.msgCriticalLimit = 250;", IExec::messageCriticalLimit, 250ms},
        {"held system", "s = drv.sys; delay(20); s.cfg.criticalLimit = 300;", IExec::criticalLimit, 300ms},
        {"held system, named by a text",
         "s = drv[\"s\" + \"ys\"]; delay(20); s[\"cf\" + \"g\"].msgCriticalLimit = 40;", IExec::messageCriticalLimit,
         40ms},
    };
    std::vector<std::pair<std::uint16_t, std::string>> finished;
    qv->CodeFinished = [&finished](std::uint16_t handle, std::shared_ptr<RI20::Value> const& result) {
        finished.emplace_back(handle, text(result->value()));
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The passes before leave nothing for the pass of the handler to pick
        // up by the way.
        ASSERT_TRUE(answered("before", ":{me.result = 0}"));
        std::chrono::milliseconds const before = c.limit.load();
        ASSERT_NE(before, c.expected);
        // The handler of a message writes them for nothing.
        ASSERT_TRUE(answered(c.name, std::string(":{") + c.script + " me.result = 1}"));
        qv->PerformAction();
        EXPECT_EQ(c.limit.load(), before);

        // The engine's own run writes them for the next pass.
        finished.clear();
        auto code = std::make_shared<RI20::Value>(rvk::Variant(std::string(":{") + c.script + " return(1)}"))->Compile();
        ASSERT_TRUE(code->Execute(false, {})->value().isNumeric());
        for (int pass = 0; pass < 400 && finished.empty(); ++pass) {
            qv->PerformAction();
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_EQ(finished.size(), 1u);
        qv->PerformAction();
        EXPECT_EQ(c.limit.load(), c.expected);
    }
}

// Work queued on another thread asks the host once to run the pump, which
// then takes all of it without waiting for its timer.
TEST_F(Pump, WorkFromOtherThreadsWakesThePumpOnce)
{
    // No wake-up may be pending.
    host.runFor(20ms);
    runPosts();
    int const before = host.posts.load();
    std::thread gate([] {
        for (char const* tag : {"a", "b", "c"})
            queue(message(tag));
    });
    gate.join();
    EXPECT_EQ(host.posts.load() - before, 1);
    host.runDue();
    EXPECT_EQ(reported, (std::vector<std::string>{"a", "b", "c"}));
    std::thread again([] { queue(message("d")); });
    again.join();
    EXPECT_EQ(host.posts.load() - before, 2);
}

// A wake-up lost on its way (its host went without running it) keeps no
// later start from waking its own pump, and one that arrives after its
// system shut down runs nothing.
TEST_F(Pump, AWakeUpLostOnItsWayLeavesTheNextStartItsOwn)
{
    host.runFor(20ms);
    runPosts();
    {
        CountingHost gone;
        rvk::Host::setCurrent(&gone);
        std::thread([] { queue(message("lost")); }).join();
        EXPECT_EQ(gone.posts.load(), 1);
        rvk::Host::setCurrent(&host);
    }
    std::thread([] { queue(message("late")); }).join();
    qv->ShutDown();
    host.runDue();
    EXPECT_TRUE(reported.empty());

    qv = start();
    qv->MessageReceived = [this](std::shared_ptr<RI20::Message> const& m) { reported.push_back(text(m->value()["tag"])); };
    runPosts();
    int const before = host.posts.load();
    std::thread([] { queue(message("found")); }).join();
    EXPECT_EQ(host.posts.load() - before, 1);
    host.runDue();
    EXPECT_EQ(reported, std::vector<std::string>{"found"});
}

} // namespace

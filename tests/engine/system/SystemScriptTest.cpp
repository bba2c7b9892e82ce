#include "engine/binding/ObjFunction2.h"
#include "engine/script/IExec.h"
#include "engine/system/System.h"
#include "engine/system/SecretRedaction.h"
#include "tests/support/ManualClock.h"
#include "tests/support/QueuedRuns.h"
#include "tests/support/TestEngine.h"
#include "tests/support/UnitBuilder.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace qv2core;
using namespace qvtest;

namespace {

// A driver with a method that writes into the caller's variable.
class FillingDriver : public TestDriver {
public:
    void init(IOCon* config) override
    {
        Driver::init(config);
        ObjFunction2<FillingDriver>::Create(&FillingDriver::fill, std::dynamic_pointer_cast<FillingDriver>(self()),
                                            "*str,count", "fill");
    }
    PNewValue fill(PNewValue& params)
    {
        params["str"] = "filled " + text(params["count"]);
        return PNewValue(Error::OK);
    }
};

// A driver whose method note(...) notes each call's arguments, each as its
// type and text, and answers how many it was given; engine code may run
// at each call (`atCall`, given the arguments' number).
class NotingDriver : public TestDriver {
public:
    void init(IOCon* config) override
    {
        Driver::init(config);
        ObjFunction2<NotingDriver>::Create(&NotingDriver::note, std::dynamic_pointer_cast<NotingDriver>(self()),
                                           "values...", "note");
    }
    PNewValue note(PNewValue& params)
    {
        PNewValue values = params["values"];
        std::string call;
        for (long long i = 0; i < static_cast<long long>(values.Size()); ++i)
            call += (i ? "," : "") + std::to_string(values[i].Type()) + ":" + text(values[i]);
        calls.push_back(call);
        long long const count = static_cast<long long>(values.Size());
        if (atCall)
            atCall(count);
        return PNewValue(count);
    }
    std::vector<std::string> calls;
    std::function<void(long long)> atCall;
};

// The script `{v = 5; <prefix>note(a); <prefix>note(b); ...; out = 1}` run
// to its end, directly or queued (in turns of the time slices).
PNewValue runCalls(std::string const& prefix, std::vector<std::string> const& arguments, bool queued)
{
    std::string script = ":{v = 5; k = \"rec\"; ";
    for (std::string const& each : arguments)
        script += prefix + "note(" + each + "); ";
    script += "out = 1}";
    if (!queued)
        return runScript(script);
    System::globalVals.SMap()["out"];
    PNewValue program = PNewValue(script).toExecCode(nullptr, true);
    PNewValue args(V_LIST);
    auto const handle = static_cast<unsigned short>(PNewValue(&program).execute(false, PNewValue(), args));
    PNewValue result;
    EXPECT_TRUE(collect(handle, result));
    PNewValue out = System::globalVals["out"].clone();
    System::globalVals.erase("out");
    return out;
}

TEST(SystemScripts, ADriverMethodGetsItsArgumentsAsWrittenHoweverTheCallIsReached)
{
    TestEngine engine;
    auto driver = engine.addDriver<NotingDriver>("rec");
    // Numbers of every width and sign, truth values, as many as a call takes
    // in place and one more, and calls that take the general way (a text, a
    // variable, one number alone). Their lengths differ, so that in turns of
    // a hundred instructions the calls meet every place of a turn's end.
    std::vector<std::string> const shapes = {
        "", "1, 2", "200, 3000, 70000", "-1, -200, -70000, 5000000000", "1.5, 2.25", "true, false, 7",
        "1, \"t\"", "9", "1, 2, 3, 4, 5, 6, 7, 8", "1, 2, 3, 4, 5, 6, 7, 8, 9", "v, 2", "0, 255, 128, 1, 1023",
    };
    std::vector<std::string> arguments;
    for (int round = 0; round < 6; ++round)
        for (std::size_t i = 0; i < shapes.size(); ++i)
            arguments.push_back(shapes[(i * 5 + static_cast<std::size_t>(round)) % shapes.size()]);
    // Reached through a computed member, the chain and the call run one
    // instruction at a time.
    runCalls("drv[k].", arguments, false);
    std::vector<std::string> const general = std::exchange(driver->calls, {});
    ASSERT_EQ(general.size(), arguments.size());
    EXPECT_EQ(general[std::size_t(std::find(arguments.begin(), arguments.end(), shapes[3]) - arguments.begin())],
              std::to_string(V_INT8) + ":-1," + std::to_string(V_INT16) + ":-200," + std::to_string(V_INT32) +
                  ":-70000," + std::to_string(V_INT64) + ":5000000000");
    for (bool queued : {false, true}) {
        EXPECT_EQ(printed(runCalls("drv.rec.", arguments, queued)), "1") << queued;
        EXPECT_EQ(std::exchange(driver->calls, {}), general) << (queued ? "queued" : "direct");
    }
}

TEST(SystemScripts, ADriverMethodIsCalledOnTheDriverThatHasTheNameAtTheCall)
{
    TestEngine engine;
    auto first = engine.addDriver<NotingDriver>("rec");
    auto other = engine.addDriver<NotingDriver>("other");
    // Engine code at the second call replaces the driver under its name.
    auto third = std::make_shared<NotingDriver>();
    // What the calls below note, as a call reached one instruction at a time
    // notes it.
    runScript(":{k = \"other\"; drv[k].note(5, 6); drv[k].note(3, 4)}");
    std::vector<std::string> const noted = std::exchange(other->calls, {});
    first->atCall = [&](long long) {
        if (first->calls.size() == 2)
            engine.addDriver<NotingDriver>("rec").swap(third);
    };
    runCalls("drv.rec.", {"1, 2", "3, 4", "5, 6"}, false);
    EXPECT_EQ(first->calls.size(), 2u);
    EXPECT_EQ(third->calls, std::vector<std::string>{noted[0]});

    // A script that puts another driver under the name.
    runScript(":{drv.rec.note(1, 2); drv.rec = drv.other; drv.rec.note(3, 4)}");
    EXPECT_EQ(third->calls.size(), 2u);
    EXPECT_EQ(other->calls, std::vector<std::string>{noted[1]});
    // One removed: its calls answer what a call of a missing driver answers.
    engine.addDriver<NotingDriver>("gone");
    for (char const* access : {"drv.gone.", "drv[k].", "drv.gone.missing.", "drv[k].missing."}) {
        std::string const call = std::string(access) + "note(1, 2)";
        EXPECT_EQ(text(runScript(":{k = \"gone\"; drv.sys.removeDriver(\"gone\"); out = " + call + "}")),
                  text(runScript(":{k = \"nothing\"; out = drv[k].note(1, 2)}")))
            << access;
    }
}

TEST(SystemScripts, ADriverMethodCallSeesWhatChangedSinceTheCallBefore)
{
    // Three calls of one member chain, a change between the first and the
    // second (made by the script, or by engine code during the first call).
    // Calls of one chain after another take the entries the call before
    // found while they hold; a call through a computed member looks every
    // name up. Both must answer alike and reach the same drivers.
    using Change = std::function<void(TestEngine&, NotingDriver&, std::string&)>;
    struct Case {
        char const* name;
        char const* between; // script run between the first and second call
        Change atFirstCall;
        std::string expected; // what the drivers noted, in order
    };
    Change const enterAnew = [](TestEngine& engine, NotingDriver&, std::string& noted) {
        engine.addDriver<NotingDriver>("rec")->atCall = [&noted](long long) { noted += "new|"; };
    };
    Change const freeAnEntry = [](TestEngine&, NotingDriver&, std::string&) {
        PNewValue scratch(V_MAP);
        scratch["x"] = 1;
        scratch.erase("x");
    };
    Change const writeSecret = [](TestEngine&, NotingDriver& rec, std::string&) { rec[":cfg.password"] = "pw"; };
    std::string const hidden(HiddenSecret);
    std::vector<Case> const cases = {
        {"nothing changed", "", nullptr, "rec 1|rec 2|rec 3|"},
        {"another driver put under the name", "drv.rec = drv.other;", nullptr, "rec 1|other 2|other 3|"},
        {"the driver removed", "drv.sys.removeDriver(\"rec\");", nullptr, "rec 1|"},
        {"a driver entered anew under the name", "", enterAnew, "rec 1|new|new|"},
        {"an entry of another map gone", "", freeAnEntry, "rec 1|rec 2|rec 3|"},
        {"a secret written by the script", "drv.rec.cfg.password = \"pw\";", nullptr,
         "rec 1|rec 2 " + hidden + "|rec 3 " + hidden + "|"},
        {"a secret written by engine code", "", writeSecret,
         "rec 1|rec 2 " + hidden + "|rec 3 " + hidden + "|"},
    };
    for (Case const& c : cases) {
        std::vector<std::string> answers;
        for (std::string const prefix : {"drv.rec.", "drv[k]."}) {
            TestEngine engine;
            auto rec = engine.addDriver<NotingDriver>("rec");
            auto other = engine.addDriver<NotingDriver>("other");
            std::string noted;
            for (auto [driver, name] : {std::pair{rec.get(), "rec"}, std::pair{other.get(), "other"}}) {
                driver->atCall = [&, driver = driver, name = std::string(name)](long long) {
                    std::string const& call = driver->calls.back();
                    noted += name + " " + call.substr(call.find(':') + 1);
                    if (driver->contains(":cfg.password"))
                        noted += " " + text((*driver)[":cfg.password"]);
                    noted += "|";
                    if (driver == rec.get() && rec->calls.size() == 1 && c.atFirstCall)
                        c.atFirstCall(engine, *rec, noted);
                };
            }
            for (char const* name : {"a1", "a2", "a3"})
                System::globalVals.SMap()[name];
            runScript(":{k = \"rec\"; a1 = " + prefix + "note(1); " + c.between + "a2 = " + prefix + "note(2); a3 = " +
                      prefix + "note(3)}");
            EXPECT_EQ(noted, c.expected) << c.name << ", " << prefix;
            std::string answer = noted;
            for (char const* name : {"a1", "a2", "a3"}) {
                answer += " " + printed(System::globalVals[name]);
                System::globalVals.erase(name);
            }
            answers.push_back(answer);
        }
        EXPECT_EQ(answers[0], answers[1]) << c.name;
    }
}

TEST(SystemScripts, ADriverMethodCallCountsTheInstructionsItStandsFor)
{
    // A loop of 17 instructions: `n += 1` (5), `drv.rec.note(1, 2)` with its
    // POP (11), the JMP. Turn T runs instructions up to 100 T - 1 after the
    // UNIT, so n counts the ADDSETs (the 4th of each pass) among them; the
    // call lands at every place of the check window and of a turn's end.
    TestEngine engine;
    auto driver = engine.addDriver<NotingDriver>("rec");
    auto const slice = std::exchange(IExec::sliceLength, std::chrono::milliseconds(0)); // one pass per slice
    PNewValue n(&System::globalVals.SMap()["n"]);
    n = 0;
    using Op = UnitBuilder::Op;
    UnitBuilder u;
    u.label("l").var("n").pushInt(1).op(Op::ADDSET).op(Op::POP);
    u.var("drv").member("rec").member("note").op(Op::ARGS).pushInt(1).pushInt(2).op(Op::CALL).op(Op::POP);
    u.jump(Op::JMP, "l").op(Op::END);
    PNewValue program(new IExec(u.build()));
    PNewValue args(V_LIST);
    PNewValue(&program).execute(false, PNewValue(), args);
    for (int turns = 1; turns <= 20; ++turns) {
        IExec::executeCode(nullptr);
        EXPECT_EQ(static_cast<long long>(n), (100 * turns - 5) / 17 + 1) << turns << " turns";
        // The calls so far: one per pass that reached its CALL (the 15th).
        EXPECT_EQ(static_cast<long long>(driver->calls.size()), (100 * turns - 16) / 17 + 1) << turns << " turns";
    }
    IExec::sliceLength = slice;
}

TEST(SystemScripts, ADriverMethodCallReachesTheDriverAndHidesTheSecretsJustWritten)
{
    TestEngine engine;
    auto driver = engine.addDriver<NotingDriver>("rec");
    std::string seen;
    driver->atCall = [&](long long) { seen = text((*driver)[":cfg.password"]); };
    runScript(":{drv.rec.cfg.password = \"pw\"; drv.rec.note(1, 2)}");
    EXPECT_EQ(seen, HiddenSecret);
    EXPECT_EQ(driver->secretSetting("password"), "pw");
}

TEST(SystemScripts, TheNamespaceAsScriptsSeeIt)
{
    TestEngine engine;
    EXPECT_EQ(text(runScript(":out = drv.sys.cfg.project")), "morvi");
    EXPECT_EQ(text(runScript(":out = drv.sys.env")), "_");
    runScript(":drv.sys.cfg.user = \"anna\"");
    EXPECT_EQ(text((*engine.system)[":cfg.user"]), "anna");
    runScript(":drv.sys.invented = 1");
    EXPECT_FALSE(engine.system->contains("invented"));
    runScript(":lib.invented = 1");
    EXPECT_FALSE(engine.global("lib").contains("invented"));
}

TEST(SystemScripts, DriversSwitchAndUpdateThroughScripts)
{
    TestEngine engine;
    auto driver = engine.addDriver("unit");
    EXPECT_EQ(runScript(":out = drv.unit.enabled(true)").Type(), V_OK);
    EXPECT_TRUE(driver->getEnabled());
    EXPECT_TRUE(static_cast<bool>((*driver)[":var.enabled"]));

    runScript(":drv.unit.update().seen = 7");
    EXPECT_EQ(static_cast<int>((*driver)[":var.seen"]), 7);

    EXPECT_EQ(runScript(":out = drv.unit.enabled(false)").Type(), V_OK);
    EXPECT_FALSE(driver->getEnabled());
    EXPECT_FALSE(driver->contains(":var.seen"));

    EXPECT_EQ(runScript(":out = drv.unit.setConfig(5)").Type(), V_ERROR);
    runScript(":{c = drv.unit.cfg; c.rate = 3; drv.unit.setConfig(c)}");
    EXPECT_EQ(static_cast<int>((*driver)[":cfg.rate"]), 3);
}

TEST(SystemScripts, AByReferenceParameterChangesTheScriptsVariable)
{
    TestEngine engine;
    engine.addDriver<FillingDriver>("unit");
    EXPECT_EQ(text(runScript(":{s = \"empty\"; drv.unit.fill(s, 2); out = s}")), "filled 2");
    EXPECT_EQ(text(runScript(":{s = \"empty\"; drv.unit.fill(s); out = s}")), "filled NIL");
    EXPECT_EQ(runScript(":{s = 1; out = drv.unit.fill(s, 2, 3)}").Type(), V_ERROR);
}

TEST(SystemScripts, IdentityChangesThroughScripts)
{
    TestEngine engine;
    EXPECT_EQ(runScript(":out = drv.sys.setUserData(\"anna\", \"garden\", \"pump\", \"\", \"pw\")").Type(), V_OK);
    EXPECT_EQ(engine.system->getOwnAddress(), "anna.garden.pump");
    PNewValue refused = runScript(":out = drv.sys.setUserData(\"eve\", \"x\", \"y\", \"pW\", \"mine\")");
    EXPECT_EQ(printed(refused), "ErrorCode:3(Wrong Pwd)");
    EXPECT_EQ(engine.system->getOwnAddress(), "anna.garden.pump");
}

TEST(SystemScripts, ScheduledCodeRunsFromTheMainTask)
{
    ManualClock clock;
    TestEngine engine;
    runScript(":home.count = 0");
    PNewValue code(":home.count = home.count + 1");
    PNewValue entry(V_MAP);
    entry["toExecute"] = code.toExecCode(nullptr, false);
    ASSERT_EQ(entry["toExecute"].Type(), V_BINEXEC);
    ASSERT_TRUE(engine.system->scheduleHelper(entry, 100));
    engine.system->mainTask();
    EXPECT_EQ(static_cast<int>(engine.global(":home.count")), 0);
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(engine.system->getSheduledExec(), -1);
    ASSERT_EQ(engine.system->getScheduledRuns().size(), 1u); // queued with its handle
    EXPECT_EQ(static_cast<int>(engine.global(":home.count")), 0);
    for (int pass = 0; pass < 100 && !engine.system->getScheduledRuns().empty(); ++pass)
        engine.system->mainTask();
    EXPECT_TRUE(engine.system->getScheduledRuns().empty()); // collected once it finished
    EXPECT_EQ(static_cast<int>(engine.global(":home.count")), 1);
}

TEST(SystemScripts, ScriptsScheduleThroughDrvSys)
{
    ManualClock clock;
    TestEngine engine;
    EXPECT_EQ(runScript(":out = drv.sys.schedule(5, 0)").Type(), V_ERROR);
    EXPECT_EQ(runScript(":out = drv.sys.schedule(lib.log, 0)").Type(), V_OK);
    EXPECT_EQ(engine.system->getSheduledExec(), -1); // started and gone
}

} // namespace

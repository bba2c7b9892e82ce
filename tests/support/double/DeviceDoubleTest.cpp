// The device double on its own: another engine finds it and talks to it as
// the main window does, its firmware methods answer, its stub drivers and
// journal record what was asked, and its fault switches act.
#include "tests/support/DeviceDouble.h"
#include "tests/support/EngineNodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qvtest {
namespace {

// A script string literal of `text`.
std::string doubleTestLiteral(std::string const& text)
{
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\\\"") : std::string(1, c);
    return out + "\"";
}

// The double on one side; on the other an engine of its user standing for
// the application's: the standard system messages, an empty device mirror
// and a TCP client gate to the double.
class DeviceDoubleLink : public ::testing::Test {
protected:
    // With `byScan` the client gate has no address and finds the double by
    // scanning its network, which the node's net-info provider makes
    // loopback only. Returns once the application heard the double answer a
    // device scan; the double's journal is then emptied.
    bool startLinked(DoubleOptions options = {}, bool byScan = false)
    {
        device = std::make_unique<DeviceDouble>(options);
        if (!device->start())
            return false;
        NodeOptions app;
        app.user = options.user;
        app.project = "desk";
        app.device = "app";
        app.smsg = true;
        if (byScan)
            app.tcpScanPort = device->port();
        else
            app.tcpServer = device->linkAddress();
        nodes.add("app", app);
        if (!nodes.start())
            return false;
        for (int attempt = 0; attempt < 30; ++attempt) {
            std::optional<std::string> id = nodes["app"].run("{return(drv.sys.sendMessage(home.smsg.ScanDevices));}");
            if (id && !id->empty() && std::isdigit(static_cast<unsigned char>((*id)[0])) &&
                nodes["app"].waitForMessage(static_cast<unsigned>(std::stoul(*id)), 3s))
                return device->forget();
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }

    // Sends from the application the message that `start` makes (an
    // expression) after the statements `build` ran on it as m, addressed to
    // the double; its id, or 0.
    unsigned send(std::string const& build, std::string const& start = "lib.newMessage()")
    {
        DoubleOptions const& o = device->options();
        std::optional<std::string> id =
            nodes["app"].run("{m = " + start + "; m.receiver.user = " + doubleTestLiteral(o.user) +
                             "; m.receiver.project = " + doubleTestLiteral(o.project) +
                             "; m.receiver.device = " + doubleTestLiteral(o.device) + "; " + build +
                             " return(drv.sys.sendMessage(m));}");
        if (!id || id->empty() || !std::isdigit(static_cast<unsigned char>((*id)[0])))
            return 0;
        return static_cast<unsigned>(std::stoul(*id));
    }

    // A request with "cmd" and receive script, whose response script keeps
    // the result in home.r of the application.
    unsigned request(std::string const& cmd, std::string const& onReceive = "{me.result = 7;}")
    {
        return send("m.cmd = " + doubleTestLiteral(cmd) + "; m.onReceive = lib.val.toExec(" +
                    doubleTestLiteral(onReceive) + "); m.onResponse = lib.val.toExec(\"{home.r = me.result;}\");");
    }

    std::optional<NodeMessage> answerTo(unsigned id) { return nodes["app"].waitForMessage(id, 10s); }

    std::string appValue(std::string const& path) { return nodes["app"].get(path).value_or("<no answer>"); }
    std::string appRun(std::string const& expression)
    {
        return nodes["app"].run("{return(" + expression + ");}").value_or("<no answer>");
    }

    // The position of the first event line of the application that begins
    // with `prefix`, or -1.
    long lineOf(std::string const& prefix)
    {
        std::vector<std::string> lines = nodes["app"].lines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0)
                return static_cast<long>(i);
        return -1;
    }

    // The double ends cleanly: its hold thread and engine shut down.
    void TearDown() override
    {
        if (!device)
            return;
        device->stop();
        EXPECT_EQ(device->exitCode(), std::optional<int>(0));
    }

    std::unique_ptr<DeviceDouble> device;
    EngineNodes nodes;
};

TEST_F(DeviceDoubleLink, AnEngineFindsTheDoubleByScanningItsLoopbackNetworkAndMirrorsIt)
{
    DoubleOptions options;
    options.starts = 3;
    ASSERT_TRUE(startLinked(options, true));

    std::string mirror = ":dev." + device->deviceKey() + ".drv.sys.";
    EXPECT_EQ(device->deviceKey(), "test_dev1");
    EXPECT_EQ(appValue(mirror + "env"), "ESP32");
    EXPECT_EQ(appValue(mirror + "version"), "2.0.5");
    EXPECT_EQ(appValue(mirror + "var.starts"), "3");
    EXPECT_EQ(appValue(mirror + "var.protected"), "0");
    EXPECT_EQ(appValue(mirror + "cfg.user"), "test");

    // A request after the scan: the double's journal names it, its sender
    // and its fields, a secret one hidden.
    unsigned id = send("m.cmd = \"SetUserData\"; m.nUser = \"ann\"; m.nPwd = \"hunter2\";"
                       " m.onReceive = lib.val.toExec(\"{me.result = 7;}\");"
                       " m.onResponse = lib.val.toExec(\"{home.r = me.result;}\");");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(answerTo(id));
    EXPECT_EQ(appValue(":home.r"), "7");
    std::vector<RecordedRequest> seen = device->requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].cmd, "SetUserData");
    EXPECT_EQ(seen[0].sender, "test.desk.app");
    EXPECT_EQ(seen[0].fault, "");
    EXPECT_EQ(seen[0].fields["nUser"], "ann");
    EXPECT_EQ(seen[0].fields["nPwd"], "***");
    EXPECT_EQ(seen[0].fields.count("onReceive"), 0u);
}

TEST_F(DeviceDoubleLink, TheWindowsLoadingChainRunsAgainstTheDoubleAndFillsTheMirror)
{
    ASSERT_TRUE(startLinked());
    std::string key = device->deviceKey();
    // The requests as the window's commands build them, each sent when the
    // answer to the one before has come.
    std::vector<std::pair<std::string, std::string>> chain = {
        {"m.driver = \"sys\";", "lib.val.clone(home.smsg.GetConfig)"},
        {"m.cmd = \"GetEvents\"; m.onReceive = lib.val.toExec(\"foreach(d,drv) me.result[d.key] = d.value.evt\");"
         " m.onResponse = lib.val.toExec(\"foreach(d,me.result) dev." + key + ".drv[d.key].evt = d.value\");",
         "lib.newMessage()"},
        {"m.cmd = \"GetMacros\"; m.onReceive = lib.val.toExec(\"foreach (d,drv) foreach (e,d.value) if"
         " (lib.val.isMacro(e.value) == true) me.drv[d.key][e.key] = e.value\");"
         " m.onResponse = lib.val.toExec(\"{if(me.drv == NIL) return(0); foreach (d,me.drv) foreach (e,d.value) dev." +
             key + ".drv[d.key][e.key] = e.value;}\");",
         "lib.newMessage()"},
        {"m.cmd = \"GetMessages\"; m.onReceive = lib.val.toExec(\"{counter=0; if (lib.val.contains(home,\\\"msg\\\") =="
         " true) foreach (d,home.msg) {me.result[counter] = d.key; counter+=1;};}\");"
         " m.onResponse = lib.val.toExec(\"if (lib.val.size(me.result) > 0) foreach (d,me.result) dev." +
             key + ".home.msg[d] = lib.newMessage()\");",
         "lib.newMessage()"},
        {"m.cmd = \"GetLib\"; m.onReceive = lib.val.toExec(\"me.result = lib\");"
         " m.onResponse = lib.val.toExec(\"dev." + key + ".lib = me.result\");",
         "lib.newMessage()"},
        {"", "lib.val.clone(home.smsg.ReadAll)"},
    };
    for (auto const& [build, start] : chain) {
        unsigned id = send(build, start);
        ASSERT_NE(id, 0u) << build;
        std::optional<NodeMessage> answer = answerTo(id);
        ASSERT_TRUE(answer) << build;
        EXPECT_TRUE(answer->response);
        EXPECT_EQ(answer->kind, 1) << "the stored response script ran";
    }

    EXPECT_EQ(device->commands(),
              (std::vector<std::string>{"GetConfig", "GetEvents", "GetMacros", "GetMessages", "GetLib", "ReadAll"}));
    EXPECT_EQ(device->requests().front().fields["driver"], "sys");
    std::string mirror = ":dev." + key + ".";
    EXPECT_EQ(appValue(mirror + "drv.led.driverID"), "8194");
    EXPECT_EQ(appValue(mirror + "drv.adc1.driverID"), "8198");
    EXPECT_EQ(appValue(mirror + "drv.sys.driverID"), "8192");
    EXPECT_EQ(appValue(mirror + "drvList.neopixel"), "8199");
    EXPECT_EQ(appValue(mirror + "drv.led.cfg.startEnabled"), "true");
    EXPECT_EQ(appValue(mirror + "drv.led.var.enabled"), "true");
    EXPECT_EQ(appRun("lib.val.contains(dev." + key + ".lib,\"val\")"), "true");
}

TEST_F(DeviceDoubleLink, DriverCommandsOfTheWindowAreAnsweredAndRecordedAtTheDouble)
{
    ASSERT_TRUE(startLinked());
    std::string key = device->deviceKey();
    auto install = [&](std::string const& name) {
        return send("m.cmd = \"DriverInstall\"; m.driverName = " + doubleTestLiteral(name) +
                    "; m.onReceive = lib.val.toExec(\"me.result = drv.sys.loadDriver(me.driverName,8199,true)\");"
                    " m.onResponse = lib.val.toExec(\"{h=me.sender.project+\\\"_\\\"+me.sender.device;"
                    "dev[h].drv[me.driverName]=me.result;}\");");
    };
    struct Step {
        char const* what;
        std::function<unsigned()> send;
    };
    std::vector<Step> steps = {
        {"install pir", [&] { return install("pir"); }},
        {"install pir again", [&] { return install("pir"); }},
        {"switch led off",
         [&] {
             return send("m.cmd = \"DriverEnable\"; m.onReceive = lib.val.toExec(\"{me.result = drv.led.enabled(false);"
                         " me.pinMap=drv.sys.pinMap();}\"); m.onResponse = lib.val.toExec(\"{home.pins = me.pinMap;}\");");
         }},
        {"rename adc1", [&] { return send("m.oldName = \"adc1\"; m.newName = \"temp1\";", "lib.val.clone(home.smsg.DriverRename)"); }},
        {"remove pir", [&] { return send("m.driver = \"pir\";", "lib.val.clone(home.smsg.DriverRemove)"); }},
    };
    for (Step const& step : steps) {
        unsigned id = step.send();
        ASSERT_NE(id, 0u) << step.what;
        ASSERT_TRUE(answerTo(id)) << step.what;
    }

    EXPECT_EQ(device->callTexts(),
              (std::vector<std::string>{"sys.loadDriver(pir,8199,true)", "sys.loadDriver(pir,8199,true)",
                                        "led.enabled(false)", "sys.pinMap()", "sys.renameDriver(adc1,temp1)",
                                        "sys.removeDriver(pir)"}));
    EXPECT_EQ(device->get(":drv.led.var.calls"), "(\"enabled(false)\")");
    EXPECT_EQ(device->get(":drv.led.var.enabled"), "false");
    // The pin map of the answer no longer holds the switched-off driver's pin.
    EXPECT_EQ(appRun("lib.val.contains(home.pins,\"2\")"), "false");
    EXPECT_EQ(appRun("lib.val.contains(home.pins,\"34\")"), "true");
    // The device's own drivers and the mirror the response scripts kept.
    EXPECT_EQ(device->get(":drv.temp1.driverID"), "8198");
    EXPECT_EQ(device->get(":drv.pir"), "NIL");
    std::string mirror = ":dev." + key + ".drv.";
    EXPECT_EQ(appValue(mirror + "pir"), "NIL");
}

TEST_F(DeviceDoubleLink, AStoredBackupWalksTheDoublesImageChunkByChunkToItsEnd)
{
    ASSERT_TRUE(startLinked());
    // The backup's own response script asks for the next chunk until the
    // image's block count is reached: 20 blocks, 8 at a time.
    unsigned first = send("m.sB = 0;", "lib.val.clone(home.smsg.BackUp)");
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(answerTo(first));
    // The application hears only answers here. Once it has taken in three,
    // a fourth request would have left before the next one.
    auto answered = [&] {
        long count = 0;
        for (std::string const& line : nodes["app"].lines())
            count += line.rfind("message ", 0) == 0 && line.find("BackUp") != std::string::npos;
        return count;
    };
    for (int i = 0; i < 200 && answered() < 3; ++i)
        std::this_thread::sleep_for(50ms);
    unsigned after = request("Ping");
    ASSERT_TRUE(answerTo(after));
    std::vector<std::string> blocks;
    for (RecordedRequest seen : device->requests())
        blocks.push_back(seen.cmd + "@" + seen.fields["sB"]);
    EXPECT_EQ(blocks, (std::vector<std::string>{"BackUp@0", "BackUp@8", "BackUp@16", "Ping@"}));
    EXPECT_EQ(device->callTexts(), (std::vector<std::string>{"sys.getFSImage(0,8)", "sys.getFSImage(8,8)",
                                                             "sys.getFSImage(16,8)"}));
}

TEST_F(DeviceDoubleLink, FaultSwitchesSetAtRunTimeActOnTheRequestsTheyCatch)
{
    ASSERT_TRUE(startLinked());

    // Error: the answer comes with the switch's error as its result.
    ASSERT_TRUE(device->setFault({"error", "GetEvents", 0, 0, "Flash worn out"}));
    unsigned failing = request("getevents");
    ASSERT_TRUE(answerTo(failing));
    EXPECT_EQ(appValue(":home.r"), "ErrorCode:2(Flash worn out)");
    unsigned other = request("GetMacros");
    ASSERT_TRUE(answerTo(other));
    EXPECT_EQ(appValue(":home.r"), "7") << "a request of another cmd is answered as ever";
    ASSERT_TRUE(device->clearFaults());

    // Silent: no answer. The next request's answer comes, the first one's
    // never went: the double answers in the order requests arrive.
    ASSERT_TRUE(device->setFault({"silent", "*", 0, 1, ""}));
    unsigned unanswered = request("Ping");
    unsigned answered = request("Ping");
    ASSERT_TRUE(answerTo(answered));
    EXPECT_EQ(lineOf("message " + std::to_string(unanswered) + " "), -1);

    // Slow: the answer comes after that of a later request.
    ASSERT_TRUE(device->setFault({"slow", "Late", 400, 1, ""}));
    unsigned late = request("Late");
    unsigned early = request("Early");
    ASSERT_TRUE(answerTo(early));
    ASSERT_TRUE(answerTo(late));
    EXPECT_LT(lineOf("message " + std::to_string(early) + " "), lineOf("message " + std::to_string(late) + " "));

    // Unsolicited: before the true answer, a response under an id the
    // application never used, carrying the switch's cmd; no response script
    // runs for it.
    ASSERT_TRUE(device->setFault({"unsolicited", "GetLib", 0, 1, "DriverInstall"}));
    unsigned asked = request("GetLib");
    std::vector<NodeMessage> arrived;
    while (arrived.empty() || arrived.back().id != asked) {
        std::optional<NodeMessage> next = nodes["app"].waitForMessage(0, 10s);
        ASSERT_TRUE(next) << "the answer to " << asked << " did not come";
        arrived.push_back(*next);
    }
    auto stray = std::find_if(arrived.begin(), arrived.end(), [](NodeMessage const& m) { return m.kind == 2; });
    ASSERT_NE(stray, arrived.end());
    EXPECT_TRUE(stray->response);
    EXPECT_NE(stray->text.find("DriverInstall"), std::string::npos) << stray->text;
    EXPECT_EQ(arrived.back().kind, 1) << "the true answer ran its response script";

    std::vector<std::string> faults;
    for (RecordedRequest const& seen : device->requests())
        faults.push_back(seen.cmd + ":" + seen.fault);
    EXPECT_EQ(faults, (std::vector<std::string>{"getevents:error", "GetMacros:", "Ping:silent", "Ping:", "Late:slow",
                                                "Early:", "GetLib:unsolicited"}));
}

TEST_F(DeviceDoubleLink, AJournalSwitchedOffRecordsNothingWhileRequestsAndFaultsActAsEver)
{
    ASSERT_TRUE(startLinked());
    ASSERT_TRUE(device->journalTaking(false));
    ASSERT_TRUE(device->setFault({"error", "GetEvents", 0, 0, "Flash worn out"}));
    unsigned failing = request("getevents");
    ASSERT_TRUE(answerTo(failing));
    EXPECT_EQ(appValue(":home.r"), "ErrorCode:2(Flash worn out)") << "the switch still goes by the command";
    unsigned called = request("GetPins", "{me.result = drv.sys.pinMap();}");
    ASSERT_TRUE(answerTo(called));
    EXPECT_NE(appValue(":home.r"), "NIL");
    EXPECT_TRUE(device->requests().empty());
    EXPECT_TRUE(device->callTexts().empty());

    ASSERT_TRUE(device->journalTaking(true));
    unsigned again = request("GetPins", "{me.result = drv.sys.pinMap();}");
    ASSERT_TRUE(answerTo(again));
    EXPECT_EQ(device->commands(), (std::vector<std::string>{"GetPins"}));
    EXPECT_EQ(device->callTexts(), (std::vector<std::string>{"sys.pinMap()"}));
}

TEST_F(DeviceDoubleLink, AFaultSwitchGivenAtStartActsFromTheFirstRequest)
{
    DoubleOptions options;
    options.faults = {DoubleFault{"error", "Boot", 0, 0, "Boot loop"}.setting()};
    ASSERT_TRUE(startLinked(options));
    unsigned id = request("Boot");
    ASSERT_TRUE(answerTo(id));
    EXPECT_EQ(appValue(":home.r"), "ErrorCode:2(Boot loop)");
}

TEST_F(DeviceDoubleLink, ADoubleWithItsDebugLogOnForwardsItsLogOnceAndKeepsAnswering)
{
    DoubleOptions options;
    options.debug = true;
    ASSERT_TRUE(startLinked(options));
    // The stream events of the application that carry `text`.
    auto carrying = [&](std::string const& text) {
        std::size_t found = 0;
        for (std::string const& line : nodes["app"].lines())
            if (line.rfind("stream ", 0) == 0)
                for (auto at = line.find(text); at != std::string::npos; at = line.find(text, at + 1))
                    ++found;
        return found;
    };
    ASSERT_EQ(device->run("{return(drv.tcpServer.logTo(\"test.desk.app\",1000));}"), "OK");
    // Sending each forwarded piece writes debug lines at the double; were
    // they forwarded in turn, the log would feed itself and crowd out the
    // answers.
    ASSERT_TRUE(device->run("{lib.log(\"first mark\");}"));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        unsigned id = request("Ping");
        ASSERT_TRUE(answerTo(id));
    }
    ASSERT_TRUE(device->run("{lib.log(\"second mark\");}"));
    unsigned last = request("Ping");
    ASSERT_TRUE(answerTo(last));
    // A written line, not the debug line showing the script that wrote it.
    for (int i = 0; i < 200 && carrying("second mark\\n") == 0; ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(carrying("first mark\\n"), 1u);
    EXPECT_EQ(carrying("second mark\\n"), 1u);
    EXPECT_EQ(device->run("{return(drv.tcpServer.logTo(\"test.desk.app\",0));}"), "OK");
}

TEST_F(DeviceDoubleLink, ADeviceSentToDeepSleepLeavesLaterRequestsUnanswered)
{
    ASSERT_TRUE(startLinked());
    unsigned sleep = request("DeepSleep", "drv.sys.deepSleep(600000)");
    ASSERT_TRUE(answerTo(sleep));
    unsigned asleep = request("Ping");
    ASSERT_NE(asleep, 0u);
    // The journal records the request when it arrives, dropped.
    std::vector<RecordedRequest> seen;
    for (int i = 0; i < 100 && seen.size() < 2; ++i) {
        seen = device->requests();
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].fault, "asleep");
    EXPECT_EQ(device->callTexts(), std::vector<std::string>{"sys.deepSleep(600000)"});
}

// The firmware methods, called on the double in this order: each answer is
// what the window relies on.
TEST_F(DeviceDoubleLink, ARestartBringsBackWhatTheSaveFolderHoldsOnTheSamePort)
{
    ASSERT_TRUE(startLinked());
    unsigned const port = device->port();
    std::string const folder = device->saveFolder();
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/led.drv")) << folder;
    // A message in a stub's configuration, a driver installed for good and
    // one only for the run.
    ASSERT_EQ(device->run("{m = lib.newMessage(); m.cmd = \"blink\"; drv.led.cfg.stored = m;"
                          " drv.led.cfg.level = 3; return(drv.led.saveConfig());}"),
              "OK");
    ASSERT_EQ(device->run("{return(lib.val.isError(drv.sys.loadDriver(\"strip\",8199,true)));}"), "false");
    ASSERT_EQ(device->run("{return(lib.val.isError(drv.sys.loadDriver(\"blip\",8194,false)));}"), "false");

    ASSERT_TRUE(device->restart());
    EXPECT_EQ(device->port(), port);
    EXPECT_EQ(device->saveFolder(), folder);
    EXPECT_EQ(device->get(":drv.led.cfg.stored.cmd"), "blink");
    EXPECT_EQ(device->get(":drv.led.cfg.level"), "3");
    EXPECT_EQ(device->get(":drv.sys.cfg.device"), "dev1");
    EXPECT_EQ(device->get(":drv.sys.var.starts"), "1");
    EXPECT_EQ(device->run("{return(lib.val.contains(drv,\"strip\"));}"), "true");
    EXPECT_EQ(device->run("{return(lib.val.contains(drv,\"blip\"));}"), "false");
    // The drivers came back as recording stubs of their types, and the
    // journal starts empty.
    EXPECT_TRUE(device->calls().empty());
    EXPECT_EQ(device->run("{return(drv.strip.enabled(true));}"), "OK");
    EXPECT_EQ(device->callTexts(), std::vector<std::string>{"strip.enabled(true)"});

    // The application's link finds the double again.
    bool answered = false;
    for (int attempt = 0; attempt < 30 && !answered; ++attempt)
        answered = answerTo(request("Ping")).has_value();
    EXPECT_TRUE(answered);
}

TEST(DeviceDoubleFirmware, EachFirmwareMethodAnswersAsTheWindowReliesOn)
{
    DoubleOptions options;
    options.starts = 4;
    DeviceDouble device(options);
    ASSERT_TRUE(device.start());
    struct Case {
        char const* call;
        char const* answer;
    };
    Case const cases[] = {
        {"lib.val.contains(drv.sys.pinMap(),\"2\")", "true"},
        {"drv.sys.pinMap()[\"34\"]", "adc1"},
        {"drv.sys.setSpeed(160)", "OK"},
        {"drv.sys.cfg.speed", "160"},
        {"drv.sys.setSpeed(100)", "ErrorCode:2(Invalid speed)"},
        {"drv.sys.cfg.speed", "160"},
        {"drv.sys.reset()", "OK"},
        {"drv.sys.var.starts", "5"},
        {"drv.sys.resetRestartCount()", "OK"},
        {"drv.sys.var.starts", "0"},
        // The 5000-byte image: 20 blocks of 256, the last one short.
        {"drv.sys.getFSImage(0,8).maxBlock", "20"},
        {"lib.str.length(drv.sys.getFSImage(0,8).data)", "2048"},
        {"lib.str.length(drv.sys.getFSImage(16,8).data)", "904"},
        {"drv.sys.getFSImage(0,65)", "ErrorCode:2(Too many blocks)"},
        {"drv.sys.getFSImage(-1,8)", "ErrorCode:2(Invalid block)"},
        // A restore replaces the image once its last chunk came; a chunk
        // past the end of what came before is refused.
        {"drv.sys.writeFSImage(0,\"0123456789\",false)", "OK"},
        {"drv.sys.writeFSImage(2,\"x\",true)", "ErrorCode:2(Block out of order)"},
        {"drv.sys.getFSImage(0,8).maxBlock", "20"},
        {"drv.sys.writeFSImage(0,\"restored\",true)", "OK"},
        {"drv.sys.getFSImage(0,8).data", "restored"},
        {"drv.sys.getFSImage(0,8).maxBlock", "1"},
        // An upload comes from the end of the file towards its start: the
        // progress as a fraction, OK at the end, the offset it waits for
        // after a piece out of turn.
        {"drv.sys.otaUpload(7,12,8,\"ijkl\")", "0.333333"},
        {"drv.sys.otaUpload(7,12,0,\"abcd\")", "ErrorCode:2(expecting data at 8)"},
        {"drv.sys.otaUpload(7,12,4,\"efgh\")", "0.666667"},
        {"drv.sys.otaUpload(7,12,0,\"abcd\")", "OK"},
        {"drv.sys.otaUpload(7,0,0,\"a\")", "ErrorCode:2(Invalid size)"},
        {"drv.sys.deviceInfo().env", "ESP32"},
        {"drv.sys.deviceInfo().device", "dev1"},
        {"drv.sys.deviceInfo().pinMap[\"34\"]", "adc1"},
        {"drv.sys.deviceInfo().drivers.led", "8194"},
        {"drv.sys.deviceInfo().macAddress", "24:0A:C4:01:02:03"},
        {"drv.sys.deviceInfo().intMemory", "327680"},
        {"drv.sys.deviceInfo().spiMemory", "0"},
        {"drv.sys.deviceInfo().partitions.qvapp_1", "1966080"},
        {"drv.sys.deviceInfo().freeSpace", "250000"},
        {"drv.sys.var.heapSize", "150000"},
        {"drv.sys.deepSleep(-1)", "ErrorCode:2(Invalid sleep time)"},
        {"drv.sys.getFSImage(lib.math.pow(10,300),8)", "ErrorCode:2(Invalid block)"},
        {"drv.sys.setSpeed(160.5)", "ErrorCode:2(Invalid speed)"},
        {"drv.sys.driverList().neopixel", "8199"},
        // Methods the desktop engine has too are recorded, secrets hidden.
        {"drv.sys.setUserData(\"test\",\"test\",\"dev1\",\"\",\"s3cret\")", "OK"},
        {"drv.sys.factoryReset(false)", "OK"},
    };
    EXPECT_EQ(device.firmwareDigest(), "0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    for (Case const& c : cases)
        EXPECT_EQ(device.run("{return(" + std::string(c.call) + ");}"), c.answer) << c.call;
    // The whole firmware of the one finished upload, put together from its
    // pieces.
    EXPECT_EQ(device.firmwareDigest(), "12 d682ed4ca4d989c134ec94f1551e1ec580dd6d5a6ecde9f3d35e6e4a717fbde4");

    std::vector<std::string> calls = device.callTexts();
    for (char const* recorded : {"sys.setSpeed(100)", "sys.writeFSImage(0,10 bytes,false)", "sys.otaUpload(7,12,8,4 bytes)",
                                 "sys.resetRestartCount()",
                                 "sys.setUserData(test,test,dev1,***,***)", "sys.factoryReset(false)"})
        EXPECT_NE(std::find(calls.begin(), calls.end(), recorded), calls.end()) << recorded;
}

// A "result" switch lets the firmware method run (its call recorded, its
// work done) and hands the script the switch's value in place of the
// method's answer, for the calls it catches only.
TEST(DeviceDoubleFirmware, AResultSwitchReplacesWhatAFirmwareMethodAnswers)
{
    DeviceDouble device;
    ASSERT_TRUE(device.start());
    struct Case {
        char const* value;
        char const* shown;
        char const* type; // lib.val.type
    };
    Case const values[] = {
        {"OK", "OK", "23"},
        {"NIL", "NIL", "56"},
        {"false", "false", "0"},
        {"12", "12", "5"},
        {"2.5", "2.5", "9"},
        {"busy", "busy", "22"},
        {"ErrorCode:5(Flash busy)", "ErrorCode:5(Flash busy)", "24"},
        {"ErrorCode:x(odd)", "ErrorCode:x(odd)", "22"},
    };
    for (Case const& c : values) {
        // Caught twice: its text, then its type; the third call answers as
        // ever.
        ASSERT_TRUE(device.setFault({"result", "getFSImage", 0, 2, c.value}));
        EXPECT_EQ(device.run("{return(drv.sys.getFSImage(0,8));}"), c.shown) << c.value;
        EXPECT_EQ(device.run("{return(lib.val.type(drv.sys.getFSImage(0,8)));}"), c.type) << c.value;
        EXPECT_EQ(device.run("{return(drv.sys.getFSImage(0,8).maxBlock);}"), "20") << c.value;
    }

    // The method still works: the chunk is written though the answer is
    // replaced. Letter case does not matter, pass lets calls through, and
    // the methods of the desktop's engine and of other kinds are not caught.
    ASSERT_TRUE(device.forget());
    ASSERT_TRUE(device.setFault({"result", "WRITEFSIMAGE", 0, 2, "busy", 1}));
    EXPECT_EQ(device.run("{return(drv.sys.writeFSImage(0,\"ab\",false));}"), "OK");
    EXPECT_EQ(device.run("{return(drv.sys.writeFSImage(0,\"abc\",false));}"), "busy");
    EXPECT_EQ(device.run("{return(drv.sys.writeFSImage(0,\"abcd\",true));}"), "busy");
    EXPECT_EQ(device.run("{return(drv.sys.writeFSImage(0,\"new\",false));}"), "OK");
    EXPECT_EQ(device.imageDigest(), "4 88d4266fd4e6338d13b845fcf289579d209c897823b9217da3e161936f031589");
    EXPECT_EQ(device.callTexts(), (std::vector<std::string>{
                                      "sys.writeFSImage(0,2 bytes,false)", "sys.writeFSImage(0,3 bytes,false)",
                                      "sys.writeFSImage(0,4 bytes,true)", "sys.writeFSImage(0,3 bytes,false)"}));
    ASSERT_TRUE(device.setFault({"result", "*", 0, 0, "7"}));
    EXPECT_EQ(device.run("{return(drv.sys.resetRestartCount());}"), "7");
    EXPECT_EQ(device.run("{return(drv.sys.pinMap());}"), "7");
    EXPECT_EQ(device.run("{return(drv.sys.factoryReset(false));}"), "OK");
    EXPECT_EQ(device.run("{return(drv.led.answer(\"plain\",1));}"), "plain");
    EXPECT_EQ(device.run("{return(drv.sys.deviceInfo());}"), "7");
    ASSERT_TRUE(device.clearFaults());
    EXPECT_EQ(device.run("{return(drv.sys.pinMap()[\"34\"]);}"), "adc1");
}

// The stub drivers answer in the shape a command asks for, and count their
// updates, so a pane sees each result shape and a changed value per read.
TEST(DeviceDoubleFirmware, AStubAnswersInTheShapeAskedForAndCountsItsUpdates)
{
    DeviceDouble device;
    ASSERT_TRUE(device.start());
    struct Case {
        char const* call;
        char const* answer;
    };
    Case const cases[] = {
        {"drv.led.answer(\"map\",5).inner.value", "5"},
        {"drv.led.answer(\"map\",5).value", "5"},
        {"lib.val.type(drv.led.answer(\"map\",5).inner)", "25"},
        {"drv.led.answer(\"array\",10)[0]", "10"},
        {"drv.led.answer(\"array\",10)[1]", "a"},
        {"drv.led.answer(\"array\",10)[2]", "true"},
        {"lib.val.type(drv.led.answer(\"array\",10))", "26"},
        {"drv.led.answer(\"number\",2.5)", "2.5"},
        {"drv.led.answer(\"boolean\",1)", "true"},
        {"drv.led.answer(\"boolean\",false)", "false"},
        {"drv.led.answer(\"error\",\"no such shape\")", "ErrorCode:7(no such shape)"},
        {"drv.led.answer(\"plain\",1)", "plain"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(device.run("{return(" + std::string(c.call) + ");}"), c.answer) << c.call;
    EXPECT_EQ(device.run("{a = drv.led.update().reads; b = drv.led.update().reads; return(b - a);}"), "1");
    // A secret setting is kept out of sight; the stub says whether it holds one.
    EXPECT_EQ(device.run("{drv.led.cfg.password = \"s3cret\"; return(drv.led.cfg.password);}"), "***");
    EXPECT_EQ(device.run("{return(drv.led.secretIs(\"password\",\"s3cret\"));}"), "true");
    EXPECT_EQ(device.run("{return(drv.led.secretIs(\"password\",\"***\"));}"), "false");
    std::vector<std::string> const calls = device.callTexts();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "led.answer(error,no such shape)"), calls.end());
}

// The hardware the device information report reads is set by the options;
// the partition map can be left out of the answer.
TEST(DeviceDoubleFirmware, DeviceInfoReportsTheHardwareTheOptionsSet)
{
    DoubleOptions options;
    options.macAddress = "AA:BB:CC:DD:EE:FF";
    options.intMemory = 524288;
    options.spiMemory = 4194304;
    options.heapSize = 99000;
    options.partitions = {{"qvapp_0", 1966080}, {"qvapp_1(*)", 1966080}};
    options.freeSpace = 1234;
    DeviceDouble marked(options);
    ASSERT_TRUE(marked.start());
    struct Case {
        char const* call;
        char const* answer;
    };
    Case const cases[] = {
        {"drv.sys.deviceInfo().macAddress", "AA:BB:CC:DD:EE:FF"},
        {"drv.sys.deviceInfo().intMemory", "524288"},
        {"drv.sys.deviceInfo().spiMemory", "4194304"},
        {"drv.sys.deviceInfo().freeSpace", "1234"},
        {"drv.sys.var.heapSize", "99000"},
        {"lib.val.size(drv.sys.deviceInfo().partitions)", "2"},
        {"drv.sys.deviceInfo().partitions[\"qvapp_1(*)\"]", "1966080"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(marked.run("{return(" + std::string(c.call) + ");}"), c.answer) << c.call;

    options.noPartitions = true;
    DeviceDouble bare(options);
    ASSERT_TRUE(bare.start());
    EXPECT_EQ(bare.run("{return(lib.val.contains(drv.sys.deviceInfo(),\"partitions\"));}"), "false");
    EXPECT_EQ(bare.run("{return(drv.sys.deviceInfo().freeSpace);}"), "1234");
}

TEST(DeviceDoubleFaults, ASwitchReadsBackFromItsTextAndAMalformedOneIsRefused)
{
    struct Case {
        char const* setting;
        std::optional<DoubleFault> parsed;
    };
    Case const cases[] = {
        {"silent", DoubleFault{"silent", "*", 0, 0, ""}},
        {"slow cmd=GetLib ms=250 times=2", DoubleFault{"slow", "GetLib", 250, 2, ""}},
        {"error times=1 text=Flash  worn out", DoubleFault{"error", "*", 0, 1, "Flash  worn out"}},
        {"error", DoubleFault{"error", "*", 0, 0, "Device fault"}},
        {"unsolicited text=DriverInstall", DoubleFault{"unsolicited", "*", 0, 0, "DriverInstall"}},
        {"error cmd=TransferFont pass=2 times=1", DoubleFault{"error", "TransferFont", 0, 1, "Device fault", 2}},
        {"error cmd=write pass=2 times=1 text=Disk full", DoubleFault{"error", "write", 0, 1, "Disk full", 2}},
        {"result cmd=writeFSImage times=3 text=busy", DoubleFault{"result", "writeFSImage", 0, 3, "busy"}},
        {"result text=ErrorCode:5(Flash busy)", DoubleFault{"result", "*", 0, 0, "ErrorCode:5(Flash busy)"}},
        {"reboot", std::nullopt},
        {"slow ms=-5", std::nullopt},
        {"slow ms=5x", std::nullopt},
        {"slow ms=3600001", std::nullopt},
        {"error pass=x", std::nullopt},
        {"silent cmd=", std::nullopt},
        {"silent GetLib", std::nullopt},
        {"silent colour=red", std::nullopt},
    };
    for (Case const& c : cases) {
        std::optional<DoubleFault> parsed = DoubleFault::parse(c.setting);
        ASSERT_EQ(parsed.has_value(), c.parsed.has_value()) << c.setting;
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->setting(), c.parsed->setting()) << c.setting;
        std::optional<DoubleFault> again = DoubleFault::parse(parsed->setting());
        ASSERT_TRUE(again) << c.setting;
        EXPECT_EQ(again->setting(), parsed->setting()) << c.setting;
    }
}

} // namespace
} // namespace qvtest

// The MQTT driver base and the mobile-app driver, alone and with the gate at
// a mosquitto of the test's own (mosquitto_pub and mosquitto_sub play the
// app).
#include "engine/drivers/MQTTGate2.h"
#include "engine/drivers/MobileApp.h"
#include "engine/io/UDPGate2.h"
#include "engine/script/Macro2.h"
#include "engine/system/System.h"
#include "engine/value/Error.h"
#include "tests/support/Eventually.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/TestCA.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace qv2core;
using namespace qvtest;
using namespace std::chrono_literals;

namespace {

// A driver on the MQTT base that keeps what it receives.
class MqttProbeDriver : public MQTTDriver {
public:
    std::string Idf() const override { return "mqttprobe"; }
    void dataIncoming(std::string const& topic, std::string const& payload) override
    {
        std::lock_guard guard(lock);
        received.emplace_back(topic, payload);
    }
    // Guards received. dataIncoming holds it for the append, so code that reads the list from
    // another thread has to take it too.
    std::mutex lock;
    std::vector<std::pair<std::string, std::string>> received;
};

// A test engine with identity u.p.d, a gate "mqtt" (not enabled) and a
// mobile-app driver "app".
struct MobileAppWorld {
    // The default port serves the tests that never enable the gate. The broker test passes the
    // port of its own mosquitto.
    explicit MobileAppWorld(int port = 1)
    {
        // The "u" returns as the first part of the app's topics, u.mobileApp and
        // u.mobileApp/control, so changing it here breaks those expectations.
        engine.setIdentity("u", "p", "d");
        gate = engine.addDriver<MQTTGate2>("mqtt");
        gate->member("cfg")["port"] = port;
        gate->setRetryIntervalMs(200);
        app = engine.addDriver<MobileApp>("app");
    }
    ~MobileAppWorld()
    {
        // The body of the destructor runs before the members go, so both drivers are disabled
        // while the engine still exists, the app before the gate it publishes through.
        app->disable();
        gate->disable();
    }
    PNewValue var(std::string const& key)
    {
        PNewValue entries = app->member("var");
        // A missing key gives a default value, so callers can test Type() without asking first
        // whether the entry exists.
        return entries.contains(key) ? entries[key] : PNewValue();
    }

    // Declared before the driver pointers and therefore destroyed after them.
    TestEngine engine;
    std::shared_ptr<MQTTGate2> gate;
    std::shared_ptr<MobileApp> app;
};

// The member names of a JSON object in document order, and whether every
// member is a string.
std::vector<std::string> mobileAppKeys(std::string const& document, bool& allStrings)
{
    std::vector<std::string> keys;
    // Stays true for an empty object and also for text that doesn't parse. The "<invalid>" key is
    // what makes the caller's comparison fail in that case.
    allStrings = true;
    cJSON* root = cJSON_Parse(document.c_str());
    if (!root)
        return {"<invalid>"};
    cJSON* item = nullptr;
    cJSON_ArrayForEach(item, root)
    {
        keys.emplace_back(item->string);
        allStrings = allStrings && cJSON_IsString(item);
    }
    cJSON_Delete(root);
    return keys;
}

std::string mobileAppMember(std::string const& document, char const* key)
{
    cJSON* root = cJSON_Parse(document.c_str());
    cJSON* item = cJSON_GetObjectItemCaseSensitive(root, key);
    // Copied into a std::string here because cJSON_Delete frees valuestring.
    std::string text = cJSON_IsString(item) ? item->valuestring : "<none>";
    cJSON_Delete(root);
    return text;
}

TEST(MQTTDriver, EnableFindsTheGateNamedInTheSettings)
{
    struct Case {
        char const* gateName; // cfg.mqttGate; null keeps the default
        char const* result;
    };
    for (Case const& c : {Case{nullptr, "OK"}, Case{"nothere", "ErrorCode:2(Gate not found)"},
                          Case{"udp", "ErrorCode:2(udp is no MQTTGate)"}}) {
        SCOPED_TRACE(c.gateName ? c.gateName : "default");
        MobileAppWorld world;
        // Gives the third case a driver that exists but is of the wrong kind, so it gets past the
        // name lookup and fails on the type.
        world.engine.addDriver<UDPGate2>("udp");
        auto probe = world.engine.addDriver<MqttProbeDriver>("probe");
        if (c.gateName)
            probe->member("cfg")["mqttGate"] = c.gateName;
        PNewValue result = probe->enable();
        std::string text = static_cast<std::string>(result);
        // Compares just the beginning, as long as the expected text, so an error may carry further
        // detail after the closing bracket.
        EXPECT_EQ(text.substr(0, std::string(c.result).size()), c.result) << text;
        // A refused enable must also leave the driver disabled. The default case succeeds although
        // the gate itself was never enabled.
        EXPECT_EQ(probe->getEnabled(), std::string(c.result) == "OK");
    }
}

TEST(MobileApp, DocumentsCarryTheirMembersInOrderAsValidJson)
{
    struct Case {
        std::string document;
        std::vector<std::string> keys;
    };
    std::vector<Case> const cases = {
        {MobileApp::sensorDocument("room", "temp", "21.5", "u"),
         {"type", "Value", "Classification2", "Classification1", "userID"}},
        {MobileApp::notificationDocument("garden", "say \"hi\"\n", "back\\slash", "u"),
         {"type", "Message", "Title", "projectName", "userID"}},
        {MobileApp::actionDocument("open", "door=1", "home"), {"Type", "action", "actionParameters", "projectName"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.document);
        bool allStrings = false;
        // Comparing vectors checks the order as well as the names.
        EXPECT_EQ(mobileAppKeys(c.document, allStrings), c.keys);
        EXPECT_TRUE(allStrings);
    }
    // Quote and newline must survive escaping and parsing. Title is the second argument and
    // Message the third, although the document lists Message first.
    EXPECT_EQ(mobileAppMember(cases[1].document, "Title"), "say \"hi\"\n");
    EXPECT_EQ(mobileAppMember(cases[1].document, "Message"), "back\\slash");
    EXPECT_EQ(mobileAppMember(cases[2].document, "Type"), "Action");
}

TEST(MobileApp, ControlDataSetsTextVarsAndNeverRunsIt)
{
    MobileAppWorld world;
    // A macro is installed only once its files are stored in the driver's folder.
    PNewValue noArguments;
    ASSERT_EQ(world.app->saveConfig(noArguments).Type(), V_OK);
    PNewValue macro(V_MAP);
    macro["name"] = "ring";
    // Counting up instead of setting a value shows how often the macro ran: from 0, one run gives
    // 1 and a repeated run 2, while 99 would mean the script text was executed.
    macro["macro"] = "{home.rang = home.rang + 1;}";
    macro["keepMem"] = true;
    world.app->addMacro2(macro);
    PNewValue installed = static_cast<PNewValue&>(*world.app)["ring"];
    ASSERT_TRUE(std::dynamic_pointer_cast<Macro2>(installed.heldObject()));
    System::globalVals[":home.rang"] = 0;
    // A number already in place before the command arrives. The incoming 5 must not replace it.
    world.app->member("var")["level"] = 3;

    // Hands the message straight to the driver, so no broker or connected gate is needed.
    world.app->dataIncoming("u.mobileApp/control", "{\"light\":\"on\",\"level\":5,\"script\":\":home.rang = 99\","
                                                   "\"bell\":\":ring\",\"enabled\":\"x\",\"a.b\":\"y\"}");
    PNewValue none;
    world.app->update(none);
    // The macro runs from the engine's main task, so the test drives that task itself for a fixed
    // number of passes.
    for (int pass = 0; pass < 50; ++pass)
        world.engine.system->mainTask();

    struct Case {
        char const* key;
        char const* text; // null: no text entry
    };
    for (Case const& c : {Case{"light", "on"}, Case{"script", ":home.rang = 99"}, Case{"bell", ":ring"},
                          Case{"enabled", nullptr}, Case{"a.b", nullptr}}) {
        SCOPED_TRACE(c.key);
        PNewValue value = world.var(c.key);
        if (c.text) {
            ASSERT_EQ(value.Type(), V_STRING);
            EXPECT_EQ(static_cast<std::string>(value), c.text);
        } else {
            // Checks that no text was stored, whether the entry is absent or holds another type.
            EXPECT_NE(value.Type(), V_STRING);
        }
    }
    EXPECT_EQ(static_cast<long long>(world.var("level")), 3);
    // The macro named by the command ran once; the script text never ran.
    EXPECT_EQ(static_cast<long long>(System::globalVals[":home.rang"]), 1);
    // A second update without new data must not start the macro again, so the count stays at 1.
    world.app->update(none);
    for (int pass = 0; pass < 50; ++pass)
        world.engine.system->mainTask();
    EXPECT_EQ(static_cast<long long>(System::globalVals[":home.rang"]), 1);
}

TEST(MobileApp, WithoutAGateEnableAndPublishingReportIt)
{
    // A bare engine, because MobileAppWorld would add a gate.
    TestEngine engine;
    auto app = engine.addDriver<MobileApp>("app");
    EXPECT_EQ(static_cast<std::string>(app->enable()), "ErrorCode:2(MQTTGate not found)");
    PNewValue params(V_MAP);
    // The parameters are empty, yet the answer names the gate: its absence is reported ahead of
    // any missing parameter.
    EXPECT_EQ(static_cast<std::string>(app->sendSensorData(params)), "ErrorCode:2(MQTTGate not found)");
}

TEST(MobileAppBroker, TheAppSideSendsControlAndReceivesDocuments)
{
    MosquittoBroker broker;
    // Declared after the broker, so the gate is disabled while the broker is still there.
    MobileAppWorld world(broker.port());
    // Offline: the document is lost, the script is not told.
    ASSERT_EQ(world.app->enable(), Error::OK);
    // Enabling an already enabled driver succeeds again.
    ASSERT_EQ(world.app->enable(), Error::OK);
    EXPECT_EQ(world.app->getPublishTopic(), "u.mobileApp");
    EXPECT_EQ(world.app->getControlTopic(), "u.mobileApp/control");
    PNewValue sensor(V_MAP);
    sensor["classification1"] = "room";
    sensor["classification2"] = "temp";
    // Given as a number, it reaches the subscriber as the string "21".
    sensor["value"] = 21;
    EXPECT_EQ(world.app->sendSensorData(sensor), Error::OK);

    ASSERT_EQ(world.gate->enable(), Error::OK);
    ASSERT_TRUE(eventually([&] { return world.gate->connectionState() == 2; }));
    ChildProcess phone({"mosquitto_sub", "-h", "127.0.0.1", "-p", std::to_string(broker.port()), "-t",
                        "u.mobileApp"});
    // Publishes anew on each try, since a document sent before mosquitto_sub has subscribed can be
    // missed.
    EXPECT_TRUE(eventually([&] {
        world.app->sendSensorData(sensor);
        return phone.output().find("\"Value\":\"21\"") != std::string::npos;
    })) << phone.output();

    // The command is also sent again on each try, in case the app's own subscription is not in
    // place yet. update runs after the publisher has exited, and then the entry is checked.
    EXPECT_TRUE(eventually([&] {
        ChildProcess control({"mosquitto_pub", "-h", "127.0.0.1", "-p", std::to_string(broker.port()), "-q", "1",
                              "-t", "u.mobileApp/control", "-m", "{\"light\":\"on\"}"});
        control.waitExit(10000);
        PNewValue none;
        world.app->update(none);
        return world.var("light").Type() == V_STRING;
    }));
    EXPECT_EQ(static_cast<std::string>(world.var("light")), "on");
}

} // namespace

// The colour bulb driver against a fake bulb: "/light/0" over HTTP, and its
// shellies/<name>/... topics at a mosquitto of the test's own.
#include "engine/drivers/MQTTGate2.h"
#include "engine/drivers/devices/ShellyBulb.h"
#include "tests/engine/drivers/devices/DeviceFakes.h"
#include "tests/support/Eventually.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/ResultText.h"

#include <gtest/gtest.h>

using namespace qv2core;
using namespace qvtest;

namespace {

// Runs the colour bulb driver over HTTP and over MQTT and checks the commands it sends and the var
// entries a status leaves behind. BulbWorld holds the driver, its cfg and an HTTP fake; the MQTT
// test adds a broker, a gate and a listener in a process of its own. By either way a status ends
// in the same entries, with RGB built from the three colours. Messages from topics show in var
// after the next update.
std::string const bulbStatus = "{\"ison\":true,\"source\":\"http\",\"has_timer\":false,\"mode\":\"color\",\"red\":255,"
                               "\"green\":0,\"blue\":16,\"white\":7,\"gain\":100,\"brightness\":80,\"effect\":0,"
                               "\"power\":4.5}";

struct BulbWorld : DeviceWorld {
    explicit BulbWorld(bool http = true)
    {
        engine.setIdentity("u", "p", "d");
        bulb = engine.addDriver<ShellyBulb>("bulb");
        PNewValue cfg = bulb->member("cfg");
        cfg["deviceName"] = "b1";
        cfg["useHTTP"] = http;
        cfg["ipAddress"] = "127.0.0.1";
        // device is a member and so is complete before this body, with its port known.
        cfg["port"] = static_cast<long long>(device.port);
    }
    // Lists the targets in the order of the recorded requests, so a test can compare a whole
    // sequence at once.
    std::vector<std::string> targets() const
    {
        std::vector<std::string> out;
        for (FakeRequest const& request : device.requests())
            out.push_back(request.target);
        return out;
    }
    // What the fake answers to commands. It stands before device, whose handler reads it.
    FakeReply reply{200, "{}"};
    // The settings URL gives bulbStatus while reply is a 200. Once a test sets another status,
    // reads of the settings get that reply too. Comparing the beginning of the target lets the "?"
    // at its end pass.
    FakeDeviceService device{[this](FakeRequest const& request) {
        return request.target.rfind("/settings/light/0", 0) == 0 && reply.status == 200 ? FakeReply{200, bulbStatus}
                                                                                         : reply;
    }};
    std::shared_ptr<ShellyBulb> bulb;
};

} // namespace

TEST(ShellyBulb, StatusMembersBecomeVarEntriesAndTheRgbText)
{
    BulbWorld world;
    ASSERT_TRUE(world.bulb->getLightStatus(bulbStatus));
    struct Case {
        char const* key;
        char const* text; // null: no entry
    };
    // Values end as whole numbers: ison true gives 1 and power 4.5 gives 4. RGB has two hex digits
    // for each colour, so 255, 0 and 16 give ff0010. The members with a null text are in the
    // status but get no entry.
    for (Case const& c : {Case{"ison", "1"}, Case{"red", "255"}, Case{"green", "0"}, Case{"blue", "16"},
                          Case{"white", "7"}, Case{"power", "4"}, Case{"RGB", "ff0010"}, Case{"brightness", nullptr},
                          Case{"mode", nullptr}, Case{"source", nullptr}, Case{"gain", nullptr}}) {
        PNewValue value = deviceEntry(*world.bulb, "var", c.key);
        if (c.text)
            EXPECT_EQ(resultText(value), c.text) << c.key;
        else
            EXPECT_EQ(value.Type(), V_NONE) << c.key;
    }
}

TEST(ShellyBulb, StatusTextsThatAreNoPlainObjectChangeNothingOfTheDriver)
{
    struct Case {
        char const* text;
        bool parsed;
    };
    // The first four texts fail to parse, among them one that breaks off after a key. The last is
    // a proper object, so it gives true, but its members must reach neither var nor the timer
    // setting in cfg.
    for (Case const& c : {Case{"", false}, Case{"[1,2]", false}, Case{"ison", false}, Case{"{\"red\":", false},
                          Case{"{\"enabled\":0,\"a.b\":5,\":x\":1,\"updTimer\":1}", true}}) {
        SCOPED_TRACE(c.text);
        BulbWorld world;
        // A value set beforehand shows whether a refused text clears or overwrites entries.
        world.bulb->member("var")["red"] = 9;
        EXPECT_EQ(world.bulb->getLightStatus(c.text), c.parsed);
        EXPECT_EQ(resultText(deviceEntry(*world.bulb, "var", "red")), "9");
        EXPECT_EQ(deviceEntry(*world.bulb, "var", "a.b").Type(), V_NONE);
        EXPECT_EQ(deviceEntry(*world.bulb, "var", ":x").Type(), V_NONE);
        EXPECT_EQ(resultText(deviceEntry(*world.bulb, "cfg", "updTimer")), "10000");
    }
}

TEST(ShellyBulb, TheColourDocumentIsValidJsonWithItsFixedSpacing)
{
    // The texts are compared character by character, so the spaces around 50 count although JSON
    // ignores them.
    EXPECT_EQ(ShellyBulb::colourDocument(1, 2, 3, 4, 5),
              "{\"mode\":\"color\",\"red\":1,\"green\":2,\"blue\":3,\"white\":4,\"gain\":5,\"transition\": 50 }");
}

TEST(ShellyBulbHttp, SwitchesColoursAndPollsTheBulb)
{
    BulbWorld world;
    ASSERT_EQ(world.bulb->enable(), Error::OK);
    // State 2 toggles, as the first target below shows.
    EXPECT_EQ(resultText(deviceCall(world.bulb, "setState", {PNewValue(2)})), "OK");
    // The red value 300 does not fit eight bits and goes out as 300 - 256 = 44; the other values
    // fit and stay as they are.
    EXPECT_EQ(resultText(deviceCall(world.bulb, "setColour",
                                    {PNewValue(300), PNewValue(0), PNewValue(255), PNewValue(1), PNewValue(50)})),
              "OK");
    PNewValue none;
    // Over HTTP a single update both reads the status and publishes it.
    EXPECT_EQ(world.bulb->update(none).Type(), V_MAP);
    EXPECT_EQ(world.targets(),
              (std::vector<std::string>{"/light/0?turn=toggle",
                                        "/light/0?mode=color&red=44&green=0&blue=255&white=1&gain=50&transition=50",
                                        "/settings/light/0?"}));
    EXPECT_EQ(resultText(deviceEntry(*world.bulb, "var", "RGB")), "ff0010");
}

TEST(ShellyBulbHttp, ErrorRepliesAndASilentBulbAreErrors)
{
    BulbWorld world;
    // This status makes the fake refuse reads of the settings as well, so the command and the
    // update below both meet it.
    world.reply = {404, "Not Found"};
    world.bulb->enable();
    EXPECT_EQ(resultText(deviceCall(world.bulb, "setState", {PNewValue(1)})), "E:Device answered status 404");
    PNewValue none;
    EXPECT_EQ(resultText(world.bulb->update(none)), "E:Device answered status 404");
    EXPECT_EQ(deviceEntry(*world.bulb, "var", "RGB").Type(), V_NONE);

    world.reply = {0, "", true};
    // The bulb now keeps requests open, so the call ends when this timeout does.
    world.clientTimeout(300);
    EXPECT_EQ(resultText(deviceCall(world.bulb, "setColour", {PNewValue(1)})).substr(0, 2), "E:");
}

TEST(ShellyBulbMqtt, CommandsArePublishedAndStatusAndPowerArrive)
{
    MosquittoBroker broker;
    BulbWorld world(false);
    // The engine has no gate yet. The same bulb has to enable without complaint once the gate is
    // added and connected.
    ASSERT_EQ(resultText(world.bulb->enable()), "E:MQTTGate not found");
    auto gate = deviceGate(world.engine, broker);
    ASSERT_TRUE(connectDeviceGate(*gate));
    ASSERT_EQ(world.bulb->enable(), Error::OK);
    ChildProcess bulb(deviceListenerArguments(broker, "shellies/b1/color/0/#"));
    // The listener may subscribe later than the first command goes out and would then miss it, so
    // the command is repeated until it shows.
    EXPECT_TRUE(eventually([&] {
        deviceCall(world.bulb, "setState", {PNewValue(1)});
        return bulb.output().find("shellies/b1/color/0/command on") != std::string::npos;
    })) << bulb.output();
    // The listener has received a message by now, so sending the colours once is enough.
    EXPECT_EQ(resultText(deviceCall(world.bulb, "setColour",
                                    {PNewValue(10), PNewValue(20), PNewValue(30), PNewValue(40), PNewValue(50)})),
              "OK");
    EXPECT_TRUE(eventually([&] {
        return bulb.output().find("shellies/b1/color/0/set {\"mode\":\"color\",\"red\":10,\"green\":20,\"blue\":30,"
                                  "\"white\":40,\"gain\":50,\"transition\": 50 }") != std::string::npos;
    })) << bulb.output();

    PNewValue none;
    // Both messages are repeated until they arrive. The status brings a numeric power of its own,
    // so waiting for a string makes sure that the power topic was taken in as well.
    EXPECT_TRUE(eventually([&] {
        publishAsDevice(broker, "shellies/b1/light/0/power", ":home.x = 1");
        publishAsDevice(broker, "shellies/b1/color/0/status", bulbStatus);
        world.bulb->update(none);
        return deviceEntry(*world.bulb, "var", "RGB").Type() != V_NONE &&
               deviceEntry(*world.bulb, "var", "power").Type() == V_STRING;
    }));
    // The payload reads like an assignment and has to be stored unchanged as text.
    EXPECT_EQ(resultText(deviceEntry(*world.bulb, "var", "power")), ":home.x = 1");
    EXPECT_EQ(resultText(deviceEntry(*world.bulb, "var", "ison")), "1");
}

TEST(ShellyBulb, TwoBulbsKeepTheirOwnStatusAndPower)
{
    TestEngine engine;
    std::shared_ptr<ShellyBulb> bulbs[2];
    // Topics carry the deviceName, which differs here from the driver names bulb0 and bulb1.
    char const* names[2] = {"b1", "powerBulb"};
    for (int i = 0; i < 2; ++i) {
        bulbs[i] = engine.addDriver<ShellyBulb>(std::string("bulb") + std::to_string(i));
        bulbs[i]->member("cfg")["deviceName"] = names[i];
        // Without a gate enable reports it, but the bulb still knows its name.
        EXPECT_EQ(resultText(bulbs[i]->enable()), "E:MQTTGate not found");
    }
    bulbs[0]->dataIncoming("shellies/b1/light/0/power", "12.5");
    // A bulb whose name holds "power" gets its status as status.
    bulbs[1]->dataIncoming("shellies/powerBulb/color/0/status", "{\"ison\":false,\"red\":1,\"green\":2,\"blue\":3}");
    PNewValue none;
    // Both messages are in before either bulb updates, so a status held in common would show up at
    // the wrong one.
    for (auto& bulb : bulbs)
        bulb->update(none);
    EXPECT_EQ(resultText(deviceEntry(*bulbs[0], "var", "power")), "12.5");
    EXPECT_EQ(deviceEntry(*bulbs[0], "var", "RGB").Type(), V_NONE);
    // Each colour keeps its leading zero: 1, 2 and 3 give 010203.
    EXPECT_EQ(resultText(deviceEntry(*bulbs[1], "var", "RGB")), "010203");
    EXPECT_EQ(resultText(deviceEntry(*bulbs[1], "var", "ison")), "0");
    EXPECT_EQ(deviceEntry(*bulbs[1], "var", "power").Type(), V_NONE);
}

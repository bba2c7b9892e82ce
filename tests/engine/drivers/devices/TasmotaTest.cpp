// The plug and switch driver against a fake device: its "/cm" command URL
// over HTTP, and its cmnd/stat topics at a mosquitto of the test's own.
#include "engine/drivers/MQTTGate2.h"
#include "engine/drivers/devices/Tasmota.h"
#include "tests/engine/drivers/devices/DeviceFakes.h"
#include "tests/support/Eventually.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/ResultText.h"

#include <gtest/gtest.h>

#include <map>

using namespace qv2core;
using namespace qvtest;

namespace {

// Checks how the plug and switch driver reads reply texts, which command URLs it calls over HTTP
// and how MQTT topics map to its outputs. TasmotaWorld builds a driver for a device type and size;
// the tests use type 0 for a plug and type 1 for a switch with that many outputs. Plug readings
// come from the STATUS 8 reply and go into var under their own names, while switch outputs become
// switch1, switch2 and so on. Over MQTT, messages that came in take effect at the next update.
std::string const plugStatus8 =
    "{\"StatusSNS\":{\"Time\":\"2024-01-01T10:00:00\",\"ENERGY\":{\"TotalStartTime\":\"2023-05-01T00:00:00\","
    "\"Total\":12.345,\"Yesterday\":0.5,\"Today\":0.25,\"Power\":60,\"ApparentPower\":70,\"ReactivePower\":10,"
    "\"Factor\":0.86,\"Voltage\":230,\"Current\":0.26}}}";

// A plug or switch: answers each "/cm?cmnd=" command from a table, records
// the commands.
struct TasmotaWorld : DeviceWorld {
    TasmotaWorld(int deviceType, int deviceSize, bool http = true)
    {
        engine.setIdentity("u", "p", "d");
        plug = engine.addDriver<Tasmota>("plug");
        PNewValue cfg = plug->member("cfg");
        cfg["deviceName"] = "sw";
        cfg["deviceType"] = deviceType;
        cfg["deviceSize"] = deviceSize;
        cfg["useHTTP"] = http;
        cfg["ipAddress"] = "127.0.0.1";
        cfg["port"] = static_cast<long long>(device.port);
        // The settings are written first and the driver is then reloaded, so it starts with this
        // type and size. plug has to be replaced by the reloaded driver, which the tests check for
        // null before use.
        plug = reloadedDriver(plug);
    }

    std::vector<std::string> commands() const
    {
        std::vector<std::string> out;
        for (FakeRequest const& request : device.requests())
            out.push_back(request.target);
        return out;
    }

    // Keyed by the command as it stands in the URL, still encoded: "STATUS%208", not "STATUS 8".
    std::map<std::string, FakeReply> answers;
    // The answer to commands that the table does not hold. Like the table it stands before device,
    // whose handler reads both.
    FakeReply otherwise{200, "{}"};
    FakeDeviceService device{[this](FakeRequest const& request) {
        // Takes what follows the first "=", so "/cm?cmnd=Power1" gives Power1. Without a "=" npos
        // + 1 wraps to 0 and the whole target is kept.
        std::string command = request.target.substr(request.target.find('=') + 1);
        auto found = answers.find(command);
        return found == answers.end() ? otherwise : found->second;
    }};
    std::shared_ptr<Tasmota> plug;
};

} // namespace

TEST(Tasmota, ANewDriverHoldsItsDefaults)
{
    DeviceWorld world;
    auto plug = world.engine.addDriver<Tasmota>("plug");
    struct Case {
        char const* key;
        char const* text;
    };
    // Comparing texts lets numbers, booleans and strings share one table.
    for (Case const& c : {Case{"deviceName", "nousPlug1"}, Case{"deviceType", "0"}, Case{"deviceSize", "1"},
                          Case{"updTimer", "10000"}, Case{"useHTTP", "false"}, Case{"ipAddress", Tasmota::DefaultAddress},
                          Case{"port", "80"}, Case{"mqttGate", "mqtt"}, Case{"httpClient", "httpclient"}})
        EXPECT_EQ(resultText(deviceEntry(*plug, "cfg", c.key)), c.text) << c.key;
}

TEST(Tasmota, PlugReadingsComeFromTheEnergyObject)
{
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, double>> readings;
    };
    // The readings are compared as a list, so their order counts too. TotalStartTime,
    // ApparentPower, ReactivePower and Factor are in the reply but must not appear.
    std::vector<std::pair<std::string, double>> const full = {
        {"Total", 12.345}, {"Yesterday", 0.5}, {"Today", 0.25}, {"Power", 60}, {"Voltage", 230}, {"Current", 0.26}};
    // An ENERGY object counts inside StatusSNS as well as at the top level, and a text such as
    // Note reads as 0. Without such an object, or with an array in its place, the list is empty.
    Case const cases[] = {
        {plugStatus8, full},
        // Members after ENERGY and braces in texts do not matter.
        {"{\"StatusSNS\":{\"ENERGY\":{\"Power\":5,\"Note\":\"}}}\"},\"After\":1}}", {{"Power", 5}, {"Note", 0}}},
        {"{\"ENERGY\":{\"Power\":7}}", {{"Power", 7}}},
        {"{\"StatusSNS\":{\"Time\":\"x\"}}", {}},
        {"ENERGY}}}", {}},
        {"", {}},
        {"{\"StatusSNS\":{\"ENERGY\":[1,2]}}", {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Tasmota::plugReadings(c.text), c.readings);
    }
}

TEST(Tasmota, SwitchRepliesMatchTheirMemberExactly)
{
    struct Case {
        char const* text;
        char const* member;
        // Without a value the reply says nothing about the output, which is not the same as off.
        std::optional<bool> on;
    };
    // ON alone means on; another value of the right member, such as ONX or the number 1, means
    // off. POWER12 must not answer for POWER1 although it begins with the same letters, and a text
    // that is no object gives no value.
    Case const cases[] = {
        {"{\"POWER\":\"ON\"}", "POWER", true},       {"{\"POWER\":\"OFF\"}", "POWER", false},
        {"{\"POWER1\":\"ON\"}", "POWER1", true},     {"{\"POWER12\":\"ON\"}", "POWER1", std::nullopt},
        {"{\"POWER1\":\"ONX\"}", "POWER1", false},   {"{\"POWER1\":1}", "POWER1", false},
        {"POWER1 ON", "POWER1", std::nullopt},       {"[\"POWER1\"]", "POWER1", std::nullopt},
    };
    for (Case const& c : cases)
        EXPECT_EQ(Tasmota::switchReply(c.text, c.member), c.on) << c.text << " " << c.member;
}

TEST(TasmotaHttp, PlugSwitchesReadsAndResetsThroughTheCommandUrl)
{
    TasmotaWorld world(0, 1);
    world.answers["STATUS%208"] = {200, plugStatus8};
    ASSERT_TRUE(world.plug);
    ASSERT_EQ(world.plug->enable(), Error::OK);
    // The first argument is the state and the second the output. A plug's command carries no
    // output number, so the 3 is dropped and Power%201 goes out.
    EXPECT_EQ(resultText(deviceCall(world.plug, "setState", {PNewValue(1), PNewValue(3)})), "OK");
    EXPECT_EQ(resultText(deviceCall(world.plug, "setState", {PNewValue(5), PNewValue(3)})), "OK");
    PNewValue none;
    EXPECT_EQ(world.plug->update(none), Error::OK);
    // One call sends three commands, for today, yesterday and the total, in that order.
    EXPECT_EQ(resultText(deviceCall(world.plug, "resetConsumptionData")), "OK");
    // The list begins with the first setState, so enable itself has sent nothing.
    EXPECT_EQ(world.commands(),
              (std::vector<std::string>{"/cm?cmnd=Power%201", "/cm?cmnd=Power%205", "/cm?cmnd=STATUS%208",
                                        "/cm?cmnd=energytoday%20reset", "/cm?cmnd=energyyesterday%20reset",
                                        "/cm?cmnd=energytotal%20reset"}));
    EXPECT_DOUBLE_EQ(static_cast<double>(deviceEntry(*world.plug, "var", "Total")), 12.345);
    EXPECT_DOUBLE_EQ(static_cast<double>(deviceEntry(*world.plug, "var", "Current")), 0.26);
    EXPECT_EQ(deviceEntry(*world.plug, "var", "Factor").Type(), V_NONE);
}

TEST(TasmotaHttp, SwitchOutputsAreAddressedAndReadOneByOne)
{
    TasmotaWorld world(1, 3);
    world.answers["Power1"] = {200, "{\"POWER1\":\"ON\"}"};
    // Output 2 is answered with the member of output 12, which must count for neither.
    world.answers["Power2"] = {200, "{\"POWER12\":\"ON\"}"};
    world.answers["Power3"] = {200, "{\"POWER3\":\"OFF\"}"};
    ASSERT_TRUE(world.plug);
    ASSERT_EQ(world.plug->enable(), Error::OK);
    // Output 2 joins the command name and state 2 follows the encoded space, giving Power2%202.
    EXPECT_EQ(resultText(deviceCall(world.plug, "setState", {PNewValue(2), PNewValue(2)})), "OK");
    // Refused before anything is sent, so the list of commands below has no trace of it.
    EXPECT_EQ(resultText(deviceCall(world.plug, "resetConsumptionData")),
              "E:Cannot reset Tasmota Switch consumption data");
    PNewValue none;
    EXPECT_EQ(world.plug->update(none), Error::OK);
    EXPECT_EQ(world.commands(), (std::vector<std::string>{"/cm?cmnd=Power2%202", "/cm?cmnd=Power1",
                                                          "/cm?cmnd=Power2", "/cm?cmnd=Power3"}));
    EXPECT_TRUE(world.plug->output(1));
    // output gives false for an output that was never read as well as for one that is off; the
    // missing switch2 entry in var tells them apart.
    EXPECT_FALSE(world.plug->output(2));
    EXPECT_EQ(resultText(deviceEntry(*world.plug, "var", "switch1")), "true");
    // A reply without the output's own member leaves it unread.
    EXPECT_EQ(deviceEntry(*world.plug, "var", "switch2").Type(), V_NONE);
    EXPECT_EQ(resultText(deviceEntry(*world.plug, "var", "switch3")), "false");
}

TEST(TasmotaHttp, ErrorRepliesAndSilentDevicesAreErrors)
{
    TasmotaWorld world(0, 1);
    // The table is empty in this test, so this reply meets the command and the status read alike.
    world.otherwise = {500, "{\"Command\":\"Error\"}"};
    ASSERT_TRUE(world.plug);
    world.plug->enable();
    EXPECT_EQ(resultText(deviceCall(world.plug, "setState", {PNewValue(1)})), "E:Device answered status 500");
    PNewValue none;
    EXPECT_EQ(resultText(world.plug->update(none)), "E:Device answered status 500");
    EXPECT_EQ(deviceEntry(*world.plug, "var", "Total").Type(), V_NONE);

    world.otherwise = {0, "", true};
    // The device now leaves requests open, and this timeout is what ends the call.
    world.clientTimeout(300);
    EXPECT_EQ(resultText(deviceCall(world.plug, "setState", {PNewValue(0)})).substr(0, 2), "E:");
}

TEST(TasmotaHttp, WithoutAClientEveryCallSaysSo)
{
    // A bare engine without the device world around it, so there is no HTTP client to be found.
    TestEngine engine;
    auto plug = engine.addDriver<Tasmota>("plug");
    plug->member("cfg")["useHTTP"] = true;
    plug = reloadedDriver(plug);
    ASSERT_TRUE(plug);
    // enable still succeeds; the missing client is reported by each call that needs it.
    EXPECT_EQ(plug->enable(), Error::OK);
    PNewValue none;
    for (PNewValue result : {deviceCall(plug, "setState", {PNewValue(1)}), deviceCall(plug, "resetConsumptionData"),
                             plug->update(none)})
        EXPECT_EQ(resultText(result), "E:HTTPClient not found");
}

TEST(TasmotaMqtt, CommandsGoToCmndAndStatTopicsSetTheirOwnOutputOnly)
{
    MosquittoBroker broker;
    // Twelve outputs bring two-digit numbers, so POWER1 can be mistaken for the start of POWER11
    // or POWER12 if topics are matched loosely.
    TasmotaWorld world(1, 12, false);
    auto gate = deviceGate(world.engine, broker);
    ASSERT_TRUE(world.plug);
    // Before the gate is connected a command is refused, and says so.
    ASSERT_EQ(world.plug->enable(), Error::OK);
    EXPECT_EQ(resultText(deviceCall(world.plug, "setState", {PNewValue(1), PNewValue(1)})),
              "E:Currently not connected");

    ASSERT_TRUE(connectDeviceGate(*gate));
    ChildProcess device(deviceListenerArguments(broker, "cmnd/sw/#"));
    EXPECT_TRUE(eventually([&] {
        // Repeated until the listener has subscribed and shows it. State 2 is sent as the word
        // toggle, here to output 12.
        deviceCall(world.plug, "setState", {PNewValue(2), PNewValue(12)});
        return device.output().find("cmnd/sw/POWER12 toggle") != std::string::npos;
    })) << device.output();

    // The device reports output 12 on; output 1 stays off.
    PNewValue none;
    // The driver's subscription may not stand at the first try, so the report is published again
    // before each update.
    EXPECT_TRUE(eventually([&] {
        publishAsDevice(broker, "stat/sw/POWER12", "ON");
        world.plug->update(none);
        return world.plug->output(12);
    }));
    EXPECT_FALSE(world.plug->output(1));
    EXPECT_EQ(resultText(deviceEntry(*world.plug, "var", "switch12")), "true");
    EXPECT_EQ(deviceEntry(*world.plug, "var", "switch1").Type(), V_NONE);
    // Each update asks every output.
    EXPECT_TRUE(eventually([&] { return device.output().find("cmnd/sw/POWER3 ") != std::string::npos; }))
        << device.output();

    // Answers of several outputs between two updates all count.
    world.plug->dataIncoming("stat/sw/POWER1", "ON");
    world.plug->dataIncoming("stat/sw/POWER2", "ON");
    world.plug->dataIncoming("stat/sw/POWER11", "ON");
    world.plug->dataIncoming("stat/sw/POWER11", "OFF"); // the latest of a topic counts
    // The topic of another device, which must leave output 3 of this one alone.
    world.plug->dataIncoming("stat/other/POWER3", "ON");
    // One update takes in all the messages above: outputs 1 and 2 turn on, and 11 is off because
    // OFF came after ON.
    world.plug->update(none);
    EXPECT_TRUE(world.plug->output(1));
    EXPECT_TRUE(world.plug->output(2));
    EXPECT_FALSE(world.plug->output(3));
    EXPECT_FALSE(world.plug->output(11));
    // Output 11 was reported off, so it has an entry with false instead of none.
    EXPECT_EQ(resultText(deviceEntry(*world.plug, "var", "switch11")), "false");
}

TEST(TasmotaMqtt, PlugStatusArrivesOnStatus8)
{
    MosquittoBroker broker;
    TasmotaWorld world(0, 1, false);
    auto gate = deviceGate(world.engine, broker);
    ASSERT_TRUE(world.plug);
    ASSERT_EQ(world.plug->enable(), Error::OK);
    // Unlike the switch test this one sends no command: enable came before the connection, and the
    // status topic has to reach the driver all the same.
    ASSERT_TRUE(connectDeviceGate(*gate));
    PNewValue none;
    EXPECT_TRUE(eventually([&] {
        // Published anew in each round, as a message sent before the driver has subscribed would
        // be lost.
        publishAsDevice(broker, "stat/sw/STATUS8", plugStatus8);
        world.plug->update(none);
        return deviceEntry(*world.plug, "var", "Total").Type() != V_NONE;
    }));
    EXPECT_DOUBLE_EQ(static_cast<double>(deviceEntry(*world.plug, "var", "Power")), 60.0);
}

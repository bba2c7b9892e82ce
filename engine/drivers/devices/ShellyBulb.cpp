#include "engine/drivers/devices/ShellyBulb.h"

#include "engine/binding/ObjFunction2.h"
#include "engine/drivers/MQTTGate2.h"
#include "engine/drivers/devices/DeviceLink.h"
#include "engine/system/System.h"
#include "engine/value/Error.h"

#include <cmath>
#include <cstdio>

namespace qv2core {

namespace {

bool shellySkipped(std::string const& name)
{
    static char const* const skipped[] = {
        "has_timer", "gain",    "night_mode", "schedule",  "transition", "timer_started",
        "timer_duration", "timer_remaining", "mode", "brightness", "temp", "effect",
        "source",    "auto_on", "auto_off",   "nightMode", "schedule_rules", "default_state"};
    for (char const* s : skipped)
        if (name == s)
            return true;
    return false;
}

unsigned shellyByte(PNewValue& params, char const* key)
{
    return static_cast<std::uint8_t>(static_cast<long long>(params[key]));
}

// A colour channel of the var entries for the RGB text: 0-255.
long long shellyVarInteger(PNewValue& var, char const* key)
{
    long long value = var.contains(key) ? static_cast<long long>(var[key]) : 0;
    return value < 0 ? 0 : value > 255 ? 255 : value;
}

} // namespace

void ShellyBulb::init(IOCon* config)
{
    bool first = !initDone;
    MQTTDriver::init(config);
    if (!first)
        return;
    if (!config) {
        PNewValue cfg = member("cfg");
        cfg["deviceName"] = "shellyBulb1";
        cfg["useHTTP"] = false;
        cfg["ipAddress"] = DefaultAddress;
        cfg["updTimer"] = 10000;
        cfg["port"] = 80;
        cfg["httpClient"] = "httpclient";
    }
    auto me = std::dynamic_pointer_cast<ShellyBulb>(Driver::self());
    using F = ObjFunction2<ShellyBulb>;
    F::Create(&ShellyBulb::setPower, me, "state", "setState");
    F::Create(&ShellyBulb::setColour, me, "red,green,blue,white,brightness", "setColour");
}

PNewValue ShellyBulb::enable()
{
    PNewValue cfg = member("cfg");
    deviceName = static_cast<std::string>(cfg["deviceName"]);
    ipAddress = static_cast<std::string>(cfg["ipAddress"]);
    useHTTP = static_cast<bool>(cfg["useHTTP"]);
    port = devicelink::portSetting(cfg.contains("port") ? cfg["port"] : PNewValue(), 80);
    if (useHTTP) {
        HTTPDriver::enable();
    } else {
        MQTTDriver::enable();
        PNewValue added = devicelink::addTopics(
            gate, {"shellies/" + deviceName + "/light/0/power", "shellies/" + deviceName + "/color/0/status"},
            selfMQTT());
        if (added != Error::OK)
            return added;
    }
    if (System::sys)
        System::sys->startDriverTimer(Driver::self());
    return Error::OK;
}

PNewValue ShellyBulb::disable()
{
    return MQTTDriver::disable();
}

void ShellyBulb::dataIncoming(std::string const& topic, std::string const& payload)
{
    {
        std::lock_guard guard(incomingLock);
        // Only the bulb's own power topic; "power" elsewhere in a topic (a
        // device named "powerBulb") is its status.
        if (topic == "shellies/" + deviceName + "/light/0/power") {
            powerData = payload;
            newPowerData = true;
        } else {
            statusData = payload;
            newStatusDat = true;
        }
    }
    if (System::sys)
        System::sys->driverNeedUpdate(Driver::self());
}

PNewValue ShellyBulb::request(std::string const& pathAndQuery)
{
    return devicelink::getBody(client, ipAddress + pathAndQuery, port);
}

PNewValue ShellyBulb::setPower(PNewValue& params)
{
    auto state = static_cast<std::uint8_t>(static_cast<long long>(params["state"]));
    if (useHTTP) {
        static char const* const words[] = {"off", "on", "toggle"};
        PNewValue sent = request("/light/0?turn=" + std::string(state < 3 ? words[state] : ""));
        return sent.Type() == V_ERROR ? sent : Error::OK;
    }
    std::shared_ptr<MQTTGate2> mqtt = gate.lock();
    if (!mqtt)
        return errorValue("MQTTGate not found");
    static char const* const words[] = {"off", "on"};
    return devicelink::publish(*mqtt, "shellies/" + deviceName + "/color/0/command", state < 2 ? words[state] : "");
}

std::string ShellyBulb::colourDocument(unsigned red, unsigned green, unsigned blue, unsigned white, unsigned gain)
{
    char text[160];
    std::snprintf(text, sizeof text,
                  "{\"mode\":\"color\",\"red\":%u,\"green\":%u,\"blue\":%u,\"white\":%u,\"gain\":%u,\"transition\": 50 }",
                  red, green, blue, white, gain);
    return text;
}

PNewValue ShellyBulb::setColour(PNewValue& params)
{
    unsigned red = shellyByte(params, "red"), green = shellyByte(params, "green"), blue = shellyByte(params, "blue");
    unsigned white = shellyByte(params, "white"), gain = shellyByte(params, "brightness");
    if (useHTTP) {
        PNewValue sent = request("/light/0?mode=color&red=" + std::to_string(red) + "&green=" + std::to_string(green) +
                                 "&blue=" + std::to_string(blue) + "&white=" + std::to_string(white) +
                                 "&gain=" + std::to_string(gain) + "&transition=50");
        return sent.Type() == V_ERROR ? sent : Error::OK;
    }
    std::shared_ptr<MQTTGate2> mqtt = gate.lock();
    if (!mqtt)
        return errorValue("MQTTGate not found");
    return devicelink::publish(*mqtt, "shellies/" + deviceName + "/color/0/set",
                               colourDocument(red, green, blue, white, gain));
}

PNewValue ShellyBulb::getLightStatusHTTP()
{
    PNewValue reply = request("/settings/light/0?");
    if (reply.Type() == V_ERROR)
        return reply;
    std::string text = static_cast<std::string>(reply);
    if (!text.empty())
        getLightStatus(text);
    return Error::OK;
}

bool ShellyBulb::getLightStatus(std::string_view text)
{
    devicelink::JsonDocument root = devicelink::parseJson(text);
    if (!cJSON_IsObject(root.get()))
        return false;
    PNewValue var = member("var");
    cJSON const* item = nullptr;
    cJSON_ArrayForEach(item, root.get())
    {
        if (!item->string)
            continue;
        std::string name = item->string;
        if (shellySkipped(name))
            continue;
        if (name == "ison") {
            var["ison"] = cJSON_IsTrue(item) ? 1 : 0;
            continue;
        }
        // Member names come from the device: only plain keys that are not
        // the driver's own entries become var entries.
        if (!MQTTGate2::plainVarKey(name))
            continue;
        double number = cJSON_IsNumber(item) ? item->valuedouble : 0.0;
        long long whole = std::isfinite(number) && std::fabs(number) < 9.0e18 ? static_cast<long long>(number) : 0;
        var[name] = whole;
    }
    char rgb[16];
    std::snprintf(rgb, sizeof rgb, "%02llx%02llx%02llx", static_cast<unsigned long long>(shellyVarInteger(var, "red")),
                  static_cast<unsigned long long>(shellyVarInteger(var, "green")),
                  static_cast<unsigned long long>(shellyVarInteger(var, "blue")));
    var["RGB"] = std::string(rgb);
    return true;
}

PNewValue ShellyBulb::update(PNewValue& params)
{
    PNewValue polled = Error::OK;
    if (useHTTP && client.lock())
        polled = getLightStatusHTTP();
    std::string status, power;
    bool haveStatus = false, havePower = false;
    {
        std::lock_guard guard(incomingLock);
        if (newStatusDat) {
            status.swap(statusData);
            haveStatus = true;
            newStatusDat = false;
        }
        if (newPowerData) {
            power.swap(powerData);
            havePower = true;
            newPowerData = false;
        }
    }
    if (haveStatus)
        getLightStatus(status);
    if (havePower)
        member("var")["power"] = MQTTGate2::storedText(power);
    PNewValue tested = Driver::update(params);
    return polled == Error::OK ? tested : polled;
}

} // namespace qv2core

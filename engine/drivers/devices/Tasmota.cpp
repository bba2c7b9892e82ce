#include "engine/drivers/devices/Tasmota.h"

#include "engine/binding/ObjFunction2.h"
#include "engine/drivers/MQTTGate2.h"
#include "engine/drivers/devices/DeviceLink.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"

#include <algorithm>

namespace qv2core {

namespace {

// Members of the ENERGY object that are no readings.
bool tasmotaSkipped(std::string const& name)
{
    return name == "TotalStartTime" || name == "Factor" || name == "ApparentPower" || name == "ReactivePower";
}

// The ENERGY object of a status reply: under StatusSNS, or wherever it
// sits in the first two levels.
cJSON const* tasmotaEnergy(cJSON const* node, int depth)
{
    if (!cJSON_IsObject(node) || depth > 2)
        return nullptr;
    cJSON const* energy = cJSON_GetObjectItemCaseSensitive(node, "ENERGY");
    if (cJSON_IsObject(energy))
        return energy;
    cJSON const* item = nullptr;
    cJSON_ArrayForEach(item, node)
    {
        if (cJSON const* found = tasmotaEnergy(item, depth + 1))
            return found;
    }
    return nullptr;
}

} // namespace

void Tasmota::init(IOCon* config)
{
    bool first = !initDone;
    MQTTDriver::init(config);
    if (!first)
        return;
    PNewValue cfg = member("cfg");
    if (!config) {
        cfg["deviceName"] = "nousPlug1";
        cfg["deviceType"] = static_cast<unsigned char>(0);
        cfg["deviceSize"] = 1;
        cfg["updTimer"] = static_cast<unsigned int>(10000);
        cfg["useHTTP"] = false;
        cfg["ipAddress"] = DefaultAddress;
        cfg["port"] = 80;
        cfg["httpClient"] = "httpclient";
    }
    deviceName = static_cast<std::string>(cfg["deviceName"]);
    ipAddress = static_cast<std::string>(cfg["ipAddress"]);
    deviceType = static_cast<std::uint8_t>(static_cast<long long>(cfg["deviceType"]));
    deviceSize = static_cast<std::uint8_t>(static_cast<long long>(cfg["deviceSize"]));
    useHTTP = static_cast<bool>(cfg["useHTTP"]);
    port = devicelink::portSetting(cfg.contains("port") ? cfg["port"] : PNewValue(), 80);
    outputState.assign(deviceSize, false);
    auto me = std::dynamic_pointer_cast<Tasmota>(Driver::self());
    using F = ObjFunction2<Tasmota>;
    F::Create(&Tasmota::setPower, me, "state,index", "setState");
    F::Create(&Tasmota::resetConsumptionData, me, "", "resetConsumptionData");
}

std::string Tasmota::powerName(unsigned index) const
{
    return deviceSize == 1 ? "POWER" : "POWER" + std::to_string(index);
}

PNewValue Tasmota::enable()
{
    if (useHTTP) {
        HTTPDriver::enable();
    } else {
        MQTTDriver::enable();
        std::vector<std::string> topics;
        std::string prefix = "stat/" + deviceName + "/";
        if (deviceType == 0)
            topics.push_back(prefix + "STATUS8");
        else
            for (unsigned i = 1; i <= deviceSize; ++i)
                topics.push_back(prefix + powerName(i));
        PNewValue added = devicelink::addTopics(gate, topics, selfMQTT());
        if (added != Error::OK)
            return added;
    }
    if (System::sys)
        System::sys->startDriverTimer(Driver::self());
    return Error::OK;
}

PNewValue Tasmota::disable()
{
    return MQTTDriver::disable();
}

void Tasmota::dataIncoming(std::string const& topic, std::string const& payload)
{
    std::lock_guard guard(incomingLock);
    incoming[topic] = payload;
}

PNewValue Tasmota::httpCommand(std::string const& command)
{
    return devicelink::getBody(client, "http://" + ipAddress + "/cm?cmnd=" + command, port);
}

PNewValue Tasmota::publishCommand(std::string const& command, std::string const& payload)
{
    std::shared_ptr<MQTTGate2> mqtt = gate.lock();
    if (!mqtt)
        return errorValue("MQTTGate not found");
    return devicelink::publish(*mqtt, "cmnd/" + deviceName + "/" + command, payload);
}

PNewValue Tasmota::setPower(PNewValue& params)
{
    long long state = static_cast<long long>(params["state"]);
    long long index = static_cast<long long>(params["index"]);
    std::string indexText = deviceType == 1 && deviceSize != 1 ? std::to_string(index) : "";
    if (useHTTP) {
        if (!client.lock())
            return errorValue("HTTPClient not found");
        if (deviceType > 1)
            return Error::OK;
        PNewValue sent = httpCommand("Power" + indexText + "%20" + std::to_string(static_cast<std::uint32_t>(state)));
        return sent.Type() == V_ERROR ? sent : Error::OK;
    }
    if (!gate.lock())
        return errorValue("MQTTGate not found");
    if (deviceType > 1)
        return Error::OK;
    static char const* const words[] = {"off", "on", "toggle"};
    auto word = static_cast<std::uint8_t>(state);
    return publishCommand("POWER" + indexText, word < 3 ? words[word] : "");
}

PNewValue Tasmota::resetConsumptionData(PNewValue&)
{
    static char const* const counters[] = {"energytoday", "energyyesterday", "energytotal"};
    if (useHTTP) {
        if (!client.lock())
            return errorValue("HTTPClient not found");
        if (deviceType != 0)
            return errorValue("Cannot reset Tasmota Switch consumption data");
        PNewValue outcome = Error::OK;
        for (char const* counter : counters) {
            PNewValue sent = httpCommand(std::string(counter) + "%20reset");
            if (sent.Type() == V_ERROR && outcome == Error::OK)
                outcome = sent;
        }
        return outcome;
    }
    if (deviceType != 0)
        return errorValue("Cannot reset Tasmota Switch consumption data");
    if (!gate.lock())
        return errorValue("MQTTGate not found");
    PNewValue outcome = Error::OK;
    for (char const* counter : counters) {
        PNewValue sent = publishCommand(counter, "reset");
        if (sent != Error::OK && outcome == Error::OK)
            outcome = sent;
    }
    return outcome;
}

void Tasmota::storeOutput(unsigned index, bool on)
{
    if (index < 1 || index > outputState.size())
        return;
    outputState[index - 1] = on;
    member("var")["switch" + std::to_string(index)] = on;
    debugLine("Switch" + std::to_string(index) + ": " + (on ? "1" : "0"));
}

void Tasmota::storeReadings(std::string_view text)
{
    PNewValue var = member("var");
    for (auto const& [name, value] : plugReadings(text))
        if (MQTTGate2::plainVarKey(name))
            var[name] = value;
}

PNewValue Tasmota::update(PNewValue& params)
{
    if (useHTTP) {
        if (!client.lock())
            return errorValue("HTTPClient not found");
        if (deviceType == 0) {
            PNewValue reply = httpCommand("STATUS%208");
            if (reply.Type() == V_ERROR)
                return reply;
            storeReadings(static_cast<std::string>(reply));
            return Error::OK;
        }
        PNewValue outcome = Error::OK;
        for (unsigned i = 1; deviceType == 1 && i <= deviceSize; ++i) {
            PNewValue reply = httpCommand(deviceSize == 1 ? "Power" : "Power" + std::to_string(i));
            if (reply.Type() == V_ERROR) {
                outcome = reply;
                continue;
            }
            if (std::optional<bool> on = switchReply(static_cast<std::string>(reply), powerName(i)))
                storeOutput(i, *on);
        }
        return outcome;
    }

    std::shared_ptr<MQTTGate2> mqtt = gate.lock();
    if (!mqtt)
        return errorValue("MQTTGate not found");
    PNewValue asked = Error::OK;
    if (deviceType == 0) {
        asked = publishCommand("STATUS", "8");
    } else if (deviceType == 1) {
        for (unsigned i = 1; i <= deviceSize && asked == Error::OK; ++i)
            asked = publishCommand(powerName(i), "");
    }
    std::map<std::string, std::string> received;
    {
        std::lock_guard guard(incomingLock);
        received.swap(incoming);
    }
    std::string prefix = "stat/" + deviceName + "/";
    for (auto const& [topic, payload] : received) {
        if (deviceType == 0) {
            if (topic == prefix + "STATUS8")
                storeReadings(payload);
            continue;
        }
        for (unsigned k = 1; k <= deviceSize; ++k)
            if (topic == prefix + powerName(k))
                storeOutput(k, payload == "ON");
    }
    PNewValue tested = Driver::update(params);
    return asked == Error::OK ? tested : asked;
}

std::vector<std::pair<std::string, double>> Tasmota::plugReadings(std::string_view text)
{
    std::vector<std::pair<std::string, double>> readings;
    devicelink::JsonDocument root = devicelink::parseJson(text);
    cJSON const* energy = tasmotaEnergy(root.get(), 0);
    if (!energy)
        return readings;
    cJSON const* item = nullptr;
    cJSON_ArrayForEach(item, energy)
    {
        if (!item->string || tasmotaSkipped(item->string))
            continue;
        readings.emplace_back(item->string, cJSON_IsNumber(item) ? item->valuedouble : 0.0);
    }
    return readings;
}

std::optional<bool> Tasmota::switchReply(std::string_view text, std::string const& member)
{
    devicelink::JsonDocument root = devicelink::parseJson(text);
    if (!cJSON_IsObject(root.get()))
        return std::nullopt;
    cJSON const* state = cJSON_GetObjectItemCaseSensitive(root.get(), member.c_str());
    if (!state)
        return std::nullopt;
    return cJSON_IsString(state) && std::string(state->valuestring) == "ON";
}

} // namespace qv2core

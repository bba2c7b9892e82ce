#include "engine/drivers/devices/NukiWifi.h"

#include "engine/binding/ObjFunction2.h"
#include "engine/drivers/MQTTGate2.h"
#include "engine/drivers/devices/DeviceLink.h"
#include "engine/script/NativeLibrary.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <thread>

namespace qv2core {

namespace {

// A lock's identifier as text: a whole number, or a text of digits.
std::string nukiIdText(cJSON const* id)
{
    if (cJSON_IsNumber(id)) {
        double value = id->valuedouble;
        if (!std::isfinite(value) || value < 0 || value > 9.0e15 || std::floor(value) != value)
            return {};
        return std::to_string(static_cast<long long>(value));
    }
    if (cJSON_IsString(id)) {
        std::string text = id->valuestring;
        if (text.empty() || text.size() > 20)
            return {};
        for (char c : text)
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return {};
        return text;
    }
    return {};
}

// A member of the lock object or of its "state" object.
cJSON const* nukiField(cJSON const* lock, char const* name)
{
    cJSON const* state = cJSON_GetObjectItemCaseSensitive(lock, "state");
    if (cJSON_IsObject(state))
        if (cJSON const* inner = cJSON_GetObjectItemCaseSensitive(state, name))
            return inner;
    return cJSON_GetObjectItemCaseSensitive(lock, name);
}

std::uint8_t nukiByte(cJSON const* number)
{
    if (!cJSON_IsNumber(number) || !std::isfinite(number->valuedouble))
        return 0;
    return static_cast<std::uint8_t>(static_cast<long long>(std::fmod(number->valuedouble, 256.0)));
}

PNewValue nukiHeader(std::string const& token)
{
    PNewValue header(V_MAP);
    header["Authorization"] = plainText("Bearer " + token);
    return header;
}

} // namespace

NukiWifi::~NukiWifi()
{
    stopReading();
}

void NukiWifi::init(IOCon* config)
{
    bool first = !initDone;
    HTTPDriver::init(config);
    if (!first)
        return;
    if (!config) {
        PNewValue cfg = member("cfg");
        cfg["token"] = "";
        cfg["updTimer"] = 600000;
        cfg["host"] = DefaultHost;
        cfg["port"] = 443;
    }
    auto me = std::dynamic_pointer_cast<NukiWifi>(self());
    using F = ObjFunction2<NukiWifi>;
    F::Create(&NukiWifi::getLockState, me, "", "getLockState");
    F::Create(&NukiWifi::LockDoor, me, "name", "lock");
    F::Create(&NukiWifi::UnlockDoor, me, "name", "unlock");
}

NukiWifi::Endpoint NukiWifi::endpoint() const
{
    PNewValue cfg = const_cast<NukiWifi*>(this)->member("cfg");
    Endpoint out;
    out.host = cfg.contains("host") ? static_cast<std::string>(cfg["host"]) : DefaultHost;
    out.port = devicelink::portSetting(cfg.contains("port") ? cfg["port"] : PNewValue(), 443);
    out.token = token;
    return out;
}

PNewValue NukiWifi::enable()
{
    token = secretSetting("token");
    PNewValue enabled = HTTPDriver::enable();
    if (enabled != Error::OK) {
        debugLine("NUKI FAIL: " + static_cast<std::string>(enabled));
        return errorValue("Failed to enable nuki");
    }
    listLoaded = false;
    if (System::sys)
        System::sys->startDriverTimer(self());
    return Error::OK;
}

PNewValue NukiWifi::disable()
{
    stopReading();
    HTTPDriver::disable();
    return Error::OK;
}

std::string NukiWifi::filteredName(std::string_view name)
{
    std::string out;
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += c;
    return out;
}

std::optional<std::vector<NukiWifi::Devices>> NukiWifi::parseLockList(std::string_view text)
{
    devicelink::JsonDocument root = devicelink::parseJson(text);
    if (!cJSON_IsArray(root.get()))
        return std::nullopt;
    std::vector<Devices> locks;
    cJSON const* lock = nullptr;
    cJSON_ArrayForEach(lock, root.get())
    {
        if (locks.size() >= MaxLocks)
            break;
        if (!cJSON_IsObject(lock))
            continue;
        Devices device;
        device.nukiId = nukiIdText(cJSON_GetObjectItemCaseSensitive(lock, "smartlockId"));
        cJSON const* name = cJSON_GetObjectItemCaseSensitive(lock, "name");
        device.name = cJSON_IsString(name) ? filteredName(name->valuestring) : std::string();
        // The name becomes a var key: it must not stand for one of the
        // driver's own entries.
        if (device.nukiId.empty() || !MQTTGate2::plainVarKey(device.name) || device.name == "status")
            continue;
        device.batteryCritical = cJSON_IsTrue(nukiField(lock, "batteryCritical"));
        device.batteryChargeState = nukiByte(nukiField(lock, "batteryCharge"));
        device.state = nukiByte(nukiField(lock, "state"));
        locks.push_back(std::move(device));
    }
    return locks;
}

NukiWifi::ListRead NukiWifi::readList(HTTPClientT& http, Endpoint const& endpoint)
{
    ListRead read;
    read.outcome = false;
    if (endpoint.token.empty()) {
        read.outcome = errorValue("Token not set");
        return read;
    }
    devicelink::Reply reply = devicelink::exchange(http, HTTPClientT::GetTls, "https://" + endpoint.host + "/smartlock",
                                                   endpoint.port, nukiHeader(endpoint.token), "", "text/plain");
    debugLine("status: " + std::to_string(reply.status));
    if (!reply.ok()) {
        debugLine("Failed");
        return read;
    }
    std::optional<std::vector<Devices>> locks = parseLockList(reply.body);
    if (!locks) {
        debugLine("Lock list is no JSON array");
        return read;
    }
    read.locks = std::move(*locks);
    read.outcome = Error::OK;
    return read;
}

PNewValue NukiWifi::getLockState(PNewValue&)
{
    debugLine("RUNNING GET LOCK STATE");
    std::shared_ptr<HTTPClientT> http = client.lock();
    if (!http)
        return errorValue("HTTPClient not found");
    ListRead read = readList(*http, endpoint());
    if (read.outcome != Error::OK)
        return read.outcome;
    deviceList = std::move(read.locks);
    for (Devices const& lock : deviceList)
        debugLine("Found " + lock.name);
    newDeviceData = true;
    listLoaded = true;
    if (System::sys)
        System::sys->driverNeedUpdate(self());
    return Error::OK;
}

PNewValue NukiWifi::lockAction(PNewValue& params, int action)
{
    std::string wanted = params["name"].Type() == V_NONE ? std::string() : static_cast<std::string>(params["name"]);
    Devices const* found = nullptr;
    for (Devices const& lock : deviceList)
        if (lock.name == wanted)
            found = &lock;
    if (!found || found->nukiId.empty())
        return errorValue("Device not found");
    std::shared_ptr<HTTPClientT> http = client.lock();
    if (!http)
        return errorValue("HTTPClient not found");
    Endpoint target = endpoint();
    if (target.token.empty())
        return errorValue("Token not set");
    std::string url = "https://" + target.host + "/smartlock/" + found->nukiId + "/action";
    if (action == 3)
        debugLine(url);
    devicelink::Reply reply = devicelink::exchange(*http, HTTPClientT::PostTls, url, target.port,
                                                   nukiHeader(target.token), "{\"action\": " + std::to_string(action) + "}",
                                                   "application/json");
    debugLine("Status: " + std::to_string(reply.status));
    if (!reply.ok())
        debugLine("Failed");
    return reply.ok();
}

PNewValue NukiWifi::LockDoor(PNewValue& params)
{
    return lockAction(params, 2);
}

PNewValue NukiWifi::UnlockDoor(PNewValue& params)
{
    return lockAction(params, 3);
}

void NukiWifi::startReading(std::shared_ptr<HTTPClientT> const& http, bool retry)
{
    if (reader) {
        std::lock_guard guard(reader->lock);
        if (reader->busy)
            return;
    }
    auto state = std::make_shared<Reader>();
    reader = state;
    std::weak_ptr<Driver> owner = self();
    std::thread([state, owner, http, target = endpoint(), retry, pause = retryMs] {
        for (;;) {
            ListRead read = readList(*http, target);
            std::unique_lock hold(state->lock);
            if (read.outcome == Error::OK) {
                state->result = std::move(read.locks);
                state->busy = false;
                hold.unlock();
                std::shared_ptr<System> system = System::sys;
                if (std::shared_ptr<Driver> me = owner.lock(); me && system)
                    system->driverNeedUpdate(me);
                return;
            }
            if (!retry ||
                state->signal.wait_for(hold, std::chrono::milliseconds(pause), [&state] { return state->stop; })) {
                state->busy = false;
                return;
            }
        }
    }).detach();
}

void NukiWifi::stopReading()
{
    if (!reader)
        return;
    {
        std::lock_guard guard(reader->lock);
        reader->stop = true;
    }
    reader->signal.notify_all();
    reader.reset();
}

void NukiWifi::publish()
{
    debugLine("STATE UPDATE :" + std::to_string(deviceList.size()));
    PNewValue var = member("var");
    std::vector<std::string> keys;
    for (auto const& entry : var.SMap())
        if (std::string key(entry.first); key != "updTimer")
            keys.push_back(key);
    for (std::string const& key : keys)
        var.erase(key);
    var["enabled"] = true;
    for (Devices const& lock : deviceList) {
        PNewValue entry(V_MAP);
        entry["nukiId"] = MQTTGate2::storedText(lock.nukiId);
        entry["state"] = lock.state;
        entry["batteryChargeState"] = lock.batteryChargeState;
        entry["batteryCritical"] = lock.batteryCritical;
        var[lock.name] = entry;
        debugLine("ID: " + lock.nukiId);
    }
    newDeviceData = false;
}

PNewValue NukiWifi::update(PNewValue& params)
{
    debugLine("UPDATING: ");
    std::shared_ptr<HTTPClientT> http = client.lock();
    if (!http)
        return errorValue("HTTPClient not found");
    member("var")["status"] = http->lastStatus();
    if (reader) {
        std::lock_guard guard(reader->lock);
        if (reader->result) {
            deviceList = std::move(*reader->result);
            reader->result.reset();
            listLoaded = true;
            newDeviceData = true;
        }
    }
    if (!listLoaded) {
        debugLine("GET STATE");
        startReading(http, true);
        return Error::OK;
    }
    if (newDeviceData) {
        publish();
        return Error::OK;
    }
    debugLine("TIMER UPDATE");
    startReading(http, false);
    PNewValue none;
    return Driver::update(none);
}

} // namespace qv2core

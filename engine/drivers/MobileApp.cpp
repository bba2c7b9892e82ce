#include "engine/drivers/MobileApp.h"

#include "engine/binding/ObjFunction2.h"
#include "engine/drivers/MQTTGate2.h"
#include "engine/script/Macro2.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"

#include <cjson/cJSON.h>

#include <initializer_list>
#include <memory>
#include <utility>

namespace qv2core {
namespace {

std::string textParam(PNewValue& params, char const* key)
{
    PNewValue value = params[key];
    return value.Type() == V_NONE ? std::string() : static_cast<std::string>(value);
}

// A JSON object of text members, in the order given.
std::string jsonObject(std::initializer_list<std::pair<char const*, std::string const*>> members)
{
    std::unique_ptr<cJSON, void (*)(cJSON*)> object(cJSON_CreateObject(), cJSON_Delete);
    for (auto const& [key, text] : members)
        cJSON_AddStringToObject(object.get(), key, text->c_str());
    std::unique_ptr<char, void (*)(void*)> printed(cJSON_PrintUnformatted(object.get()), cJSON_free);
    return printed ? std::string(printed.get()) : std::string();
}

} // namespace

void MobileApp::init(IOCon* from)
{
    bool first = !initDone;
    MQTTDriver::init(from);
    if (!first)
        return;
    auto me = std::dynamic_pointer_cast<MobileApp>(self());
    using F = ObjFunction2<MobileApp>;
    F::Create(&MobileApp::sendSensorData, me, "classification1,classification2,value", "sendSensorData");
    F::Create(&MobileApp::sendNotification, me, "appName,title,message", "sendNotification");
    F::Create(&MobileApp::sendActionToPhone, me, "action,actionParameters,appTitle", "sendAction");
}

PNewValue MobileApp::enable()
{
    MQTTDriver::enable();
    std::shared_ptr<MQTTGate2> mqtt = gate.lock();
    if (!mqtt)
        return PNewValue(Error::Create(2, "MQTTGate not found"));
    PNewValue user = System::sys ? System::sys->member("cfg")["user"] : PNewValue();
    userID = user.Type() == V_NONE ? std::string() : static_cast<std::string>(user);
    controlTopic = userID + ".mobileApp/control";
    publishTopic = userID + ".mobileApp";
    debugLine("pub topic: " + publishTopic);
    debugLine("sub topic: " + controlTopic);
    mqtt->addDriverTopic(controlTopic, selfMQTT());
    return Error::OK;
}

PNewValue MobileApp::disable()
{
    return MQTTDriver::disable();
}

void MobileApp::dataIncoming(std::string const&, std::string const& payload)
{
    debugLine(payload);
    {
        std::lock_guard guard(pendingLock);
        pendingData = payload;
    }
    if (System::sys)
        System::sys->driverNeedUpdate(self());
}

PNewValue MobileApp::update(PNewValue& params)
{
    std::string text;
    {
        std::lock_guard guard(pendingLock);
        text.swap(pendingData);
    }
    if (!text.empty()) {
        debugLine("DATA IN");
        applyControl(text);
    }
    return Driver::update(params);
}

void MobileApp::applyControl(std::string const& text)
{
    std::unique_ptr<cJSON, void (*)(cJSON*)> root(cJSON_ParseWithLength(text.data(), text.size()), cJSON_Delete);
    if (!root || !cJSON_IsObject(root.get()))
        return;
    PNewValue var = member("var");
    cJSON* item = nullptr;
    cJSON_ArrayForEach(item, root.get())
    {
        if (!cJSON_IsString(item) || !item->string)
            continue;
        std::string name = item->string;
        std::string value = item->valuestring;
        if (!MQTTGate2::plainVarKey(name)) {
            debugLine("control member refused: " + name);
            continue;
        }
        // Stored as text whatever it holds; a command names a macro.
        PNewValue(&var.SMap()[name]) = MQTTGate2::storedText(value);
        debugLine(name + ":" + value);
        if (value.size() < 2 || value[0] != ':')
            continue;
        std::string command = value.substr(1);
        if (!MQTTGate2::plainVarKey(command))
            continue;
        PNewValue found = static_cast<PNewValue&>(*this)[command];
        if (auto macro = std::dynamic_pointer_cast<Macro2>(found.heldObject()); macro && macro->isExecutable()) {
            debugLine("EXECUTING");
            PNewValue arguments(V_LIST);
            macro->execute(false, PNewValue(), arguments);
        }
    }
}

std::string MobileApp::sensorDocument(std::string const& classification1, std::string const& classification2,
                                      std::string const& value, std::string const& user)
{
    std::string const type = "Sensor";
    return jsonObject({{"type", &type},
                       {"Value", &value},
                       {"Classification2", &classification2},
                       {"Classification1", &classification1},
                       {"userID", &user}});
}

std::string MobileApp::notificationDocument(std::string const& appName, std::string const& title,
                                            std::string const& message, std::string const& user)
{
    std::string const type = "Notification";
    return jsonObject(
        {{"type", &type}, {"Message", &message}, {"Title", &title}, {"projectName", &appName}, {"userID", &user}});
}

std::string MobileApp::actionDocument(std::string const& action, std::string const& parameters,
                                      std::string const& appTitle)
{
    std::string const type = "Action";
    return jsonObject(
        {{"Type", &type}, {"action", &action}, {"actionParameters", &parameters}, {"projectName", &appTitle}});
}

PNewValue MobileApp::publishDocument(std::string const& document)
{
    std::shared_ptr<MQTTGate2> mqtt = gate.lock();
    if (!mqtt)
        return PNewValue(Error::Create(2, "MQTTGate not found"));
    PNewValue publish(V_MAP);
    publish["topic"] = MQTTGate2::storedText(publishTopic);
    publish["payload"] = MQTTGate2::storedText(document);
    publish["qos"] = 0;
    // A document sent while the gate is offline is lost; scripts are not
    // told, the app shows the next one.
    mqtt->publish(publish);
    return Error::OK;
}

PNewValue MobileApp::sendSensorData(PNewValue& params)
{
    return publishDocument(sensorDocument(textParam(params, "classification1"),
                                          textParam(params, "classification2"), textParam(params, "value"),
                                          userID));
}

PNewValue MobileApp::sendNotification(PNewValue& params)
{
    return publishDocument(notificationDocument(textParam(params, "appName"), textParam(params, "title"),
                                                textParam(params, "message"), userID));
}

PNewValue MobileApp::sendActionToPhone(PNewValue& params)
{
    return publishDocument(actionDocument(textParam(params, "action"), textParam(params, "actionParameters"),
                                          textParam(params, "appTitle")));
}

} // namespace qv2core

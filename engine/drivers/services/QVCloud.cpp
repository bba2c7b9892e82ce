#include "engine/drivers/services/QVCloud.h"

#include "engine/binding/ObjFunction2.h"
#include "engine/drivers/services/ServiceRequests.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"

#include <cjson/cJSON.h>

#include <iostream>
#include <memory>

namespace qv2core {
namespace {

using CloudJson = std::unique_ptr<cJSON, void (*)(cJSON*)>;

std::string printedCloudJson(cJSON* tree)
{
    std::unique_ptr<char, void (*)(void*)> printed(cJSON_PrintUnformatted(tree), cJSON_free);
    return printed ? std::string(printed.get()) : std::string();
}

} // namespace

QVCloud::~QVCloud()
{
    waitForUpload();
}

void QVCloud::init(IOCon* con)
{
    if (initDone)
        return;
    MQTTDriver::init(con);
    if (!con) {
        PNewValue cfg = member("cfg");
        cfg["drivers"] = PNewValue(V_ARRAY);
        cfg["token"] = "";
        cfg["updTimer"] = 60000;
        cfg["cloudHost"] = "";
        cfg["cloudPort"] = 443;
        cfg["loginPath"] = "/login.php";
        cfg["dataPath"] = "/set_data.php";
    }
    // The shared driver part is initialised: of the HTTP base only its
    // setting is left.
    if (!con)
        member("cfg")["httpClient"] = "httpclient";
    auto me = std::dynamic_pointer_cast<QVCloud>(self());
    ObjFunction2<QVCloud>::Create(&QVCloud::requestQVToken, me, "pwd", "requestToken");
}

PNewValue QVCloud::enable()
{
    PNewValue h = HTTPDriver::enable();
    PNewValue m = MQTTDriver::enable();
    if (h != Error::OK && m != Error::OK)
        return h;
    token = secretSetting("token");
    member("var")["hasToken"] = !token.empty();
    if (System::sys)
        System::sys->startDriverTimer(self());
    return Error::OK;
}

PNewValue QVCloud::disable()
{
    HTTPDriver::disable();
    MQTTDriver::disable();
    return Error::OK;
}

void QVCloud::dataIncoming(std::string const&, std::string const&) {}

void QVCloud::dropToken()
{
    token.clear();
    member("cfg")["token"] = "";
    sweepSecrets();
    member("var")["hasToken"] = false;
    PNewValue none;
    saveConfig(none);
}

void QVCloud::storeToken(std::string const& value)
{
    token = value;
    member("cfg")["token"] = value;
    sweepSecrets();
    member("var")["hasToken"] = true;
    PNewValue none;
    saveConfig(none);
}

PNewValue QVCloud::requestQVToken(PNewValue& params)
{
    std::shared_ptr<HTTPClientT> http = client.lock();
    if (!http)
        return errorValue("No HTTP client");
    PNewValue cfg = member("cfg");
    std::string host = serviceSetting(cfg, "cloudHost");
    std::uint16_t port = servicePort(cfg, "cloudPort");
    if (host.empty() || port == 0)
        return errorValue("Cloud address not set");
    std::string user = System::sys ? serviceSetting(System::sys->member("cfg"), "user") : std::string();
    PNewValue pwd = params["pwd"];
    CloudJson login(cJSON_CreateObject(), cJSON_Delete);
    cJSON_AddStringToObject(login.get(), "UserName", user.c_str());
    cJSON_AddStringToObject(login.get(), "UserPassword",
                            pwd.Type() == V_NONE ? "" : static_cast<std::string>(pwd).c_str());
    std::string body;
    std::int32_t status = 0;
    PNewValue result = serviceRequest(*http, HTTPClientT::PostTls, host + serviceSetting(cfg, "loginPath"),
                                      PNewValue(), printedCloudJson(login.get()), "text/plain", port, body, status);
    debugLine("Post complete");
    // A refused login still answers with a document that says why.
    if (result != Error::OK && status == 0)
        return result;
    debugLine("requestTokenResp:");
    CloudJson answer(cJSON_ParseWithLength(body.data(), body.size()), cJSON_Delete);
    if (!answer || !cJSON_IsObject(answer.get()))
        return result != Error::OK ? result : errorValue("Unknown Error");
    cJSON* found = cJSON_GetObjectItemCaseSensitive(answer.get(), "token");
    if (cJSON_IsString(found) && found->valuestring[0] != '\0' && result == Error::OK) {
        storeToken(found->valuestring);
        return Error::OK;
    }
    return PNewValue::fromJSON(answer.get(), false);
}

std::string QVCloud::uploadDocument()
{
    CloudJson upload(cJSON_CreateObject(), cJSON_Delete);
    // The engine's own address: user, project and device joined by ".".
    std::string device = System::sys ? System::sys->getOwnAddress() : std::string();
    cJSON_AddStringToObject(upload.get(), "device", device.c_str());
    cJSON* states = cJSON_AddObjectToObject(upload.get(), "drv");
    PNewValue drivers = System::globalVals["drv"];
    PNewValue listed = member("cfg")["drivers"];
    Register& names = listed.Indirect(true);
    if (names.kind() == K_ARRAY) {
        for (Register& slot : *names.data.array) {
            PNewValue nameValue(&slot);
            std::string name = nameValue.Type() == V_NONE ? std::string() : static_cast<std::string>(nameValue);
            std::shared_ptr<Driver> driver;
            if (drivers.Type() == V_MAP && drivers.contains(name))
                driver = std::dynamic_pointer_cast<Driver>(drivers[name].heldObject());
            PNewValue entry;
            if (driver) {
                entry = PNewValue(V_MAP);
                entry["var"] = driver->member("var").clone();
                entry["driverID"] = driver->member("driverID").clone();
            } else {
                entry = errorValue("Driver not found");
            }
            cJSON_AddItemToObject(states, name.c_str(), entry.toJSON(false));
        }
    }
    return printedCloudJson(upload.get());
}

void QVCloud::waitForUpload()
{
    if (uploader.joinable())
        uploader.join();
}

void QVCloud::startUpload(std::string document)
{
    waitForUpload();
    PNewValue cfg = member("cfg");
    std::string url = serviceSetting(cfg, "cloudHost") + serviceSetting(cfg, "dataPath");
    std::uint16_t port = servicePort(cfg, "cloudPort");
    std::weak_ptr<HTTPClientT> via = client;
    std::weak_ptr<Driver> me = self();
    std::string bearer = "Bearer " + token;
    uploading = true;
    uploader = std::thread([this, via, me, url, port, bearer, document = std::move(document)] {
        if (std::shared_ptr<HTTPClientT> http = via.lock()) {
            PNewValue header(V_MAP);
            header["Authorization"] = bearer;
            std::string body;
            std::int32_t status = 0;
            PNewValue result = serviceRequest(*http, HTTPClientT::PostTls, url, header, document,
                                              "application/json", port, body, status);
            if (status == 401)
                tokenRefused = true;
            if (result != Error::OK)
                std::cerr << "Cloud upload failed: " << static_cast<std::string>(result) << "\n";
        }
        uploading = false;
        if (System::sys)
            if (std::shared_ptr<Driver> driver = me.lock())
                System::sys->driverNeedUpdate(driver);
    });
}

PNewValue QVCloud::update(PNewValue& params)
{
    Driver::update(params);
    std::shared_ptr<HTTPClientT> http = client.lock();
    if (!http && !gate.lock())
        return errorValue("No connection");
    if (!uploading && tokenRefused.exchange(false))
        dropToken();
    if (token.empty()) {
        std::string const& pwd = System::sys ? System::sys->getPwd() : std::string();
        if (pwd.empty())
            return errorValue("no token and no pwd");
        PNewValue login(V_MAP);
        login["pwd"] = pwd;
        PNewValue result = requestQVToken(login);
        if (result.Type() == V_ERROR && result != Error::OK)
            return result;
    }
    std::string document = uploadDocument();
    if (!http)
        return Error::OK;
    if (token.empty())
        return errorValue("No token");
    if (uploading)
        return errorValue("Upload in progress");
    startUpload(std::move(document));
    return Error::OK;
}

} // namespace qv2core

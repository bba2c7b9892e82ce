#include "engine/drivers/services/Whatsapp.h"

#include "engine/binding/ObjFunction2.h"
#include "engine/drivers/services/ServiceRequests.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"

namespace qv2core {

void Whatsapp::init(IOCon* con)
{
    if (initDone)
        return;
    HTTPDriver::init(con);
    if (!con) {
        PNewValue cfg = member("cfg");
        cfg["apiKey"] = "";
        cfg["phoneNumber"] = "+43";
        cfg["gatewayHost"] = "";
        cfg["gatewayPort"] = 443;
        cfg["gatewayPath"] = "/whatsapp.php";
    }
    auto me = std::dynamic_pointer_cast<Whatsapp>(self());
    ObjFunction2<Whatsapp>::Create(&Whatsapp::sendMessage, me, "message", "sendMessage");
}

PNewValue Whatsapp::enable()
{
    PNewValue cfg = member("cfg");
    apiKey = secretSetting("apiKey");
    phoneNumber = serviceSetting(cfg, "phoneNumber");
    gatewayHost = serviceSetting(cfg, "gatewayHost");
    gatewayPath = serviceSetting(cfg, "gatewayPath");
    gatewayPort = servicePort(cfg, "gatewayPort");
    return HTTPDriver::enable();
}

PNewValue Whatsapp::disable()
{
    HTTPDriver::disable();
    return Error::OK;
}

std::string Whatsapp::requestAddress(std::string const& text) const
{
    return gatewayHost + gatewayPath + "?phone=" + formEncode(phoneNumber) + "&text=" + formEncode(text) +
           "&apikey=" + formEncode(apiKey);
}

PNewValue Whatsapp::sendMessage(PNewValue& params)
{
    std::shared_ptr<HTTPClientT> http = client.lock();
    if (!http)
        return errorValue("HTTPClient not found");
    if (apiKey.empty())
        return errorValue("apiKey not set");
    if (gatewayHost.empty() || gatewayPort == 0 || gatewayPath.empty() || gatewayPath.front() != '/')
        return errorValue("Gateway address not set");
    PNewValue message = params["message"];
    std::string text = message.Type() == V_NONE ? std::string() : static_cast<std::string>(message);
    debugLine("calling get");
    std::string body;
    std::int32_t status = 0;
    PNewValue result = serviceRequest(*http, HTTPClientT::GetTls, requestAddress(text), PNewValue(), "",
                                      "text/plain", gatewayPort, body, status);
    debugLine(body);
    return result;
}

} // namespace qv2core

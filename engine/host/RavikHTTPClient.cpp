#include "engine/host/RavikHTTPClient.h"

#include "engine/script/NativeLibrary.h"
#include "engine/value/DebugLog.h"

namespace qv2core {

namespace RI20 {

bool HTTPClient::isA(std::string_view name) const
{
    return rvk::sameName(name, "URLConnection") || Obj::isA(name);
}

void HTTPClient::ContentReceived(std::string const& url, std::int64_t httpStatus, std::string const& content)
{
    if (contentHandler)
        contentHandler(url, httpStatus, content);
}

std::shared_ptr<HTTPClient> HTTPClient::create()
{
    return faceWithNewDriver<HTTPClient, RavikHTTPClient>();
}

} // namespace RI20

void RavikHTTPClient::adoptHost(std::shared_ptr<RI20::HTTPClient> const& face)
{
    ownedHost.reset();
    host = face;
}

void RavikHTTPClient::init(IOCon* config)
{
    bool const first = !initDone;
    HTTPClientT::init(config);
    if (!first)
        return;
    auto shared = std::dynamic_pointer_cast<RavikHTTPClient>(self());
    if (!hostObject()) {
        ownedHost = std::make_shared<RI20::HTTPClient>();
        ownedHost->attachTo(shared);
        host = ownedHost;
        ownedHost->Init(nullptr);
    }
    std::weak_ptr<RavikHTTPClient> weak = shared;
    hostObject()->contentHandler = [weak](std::string const&, std::int64_t, std::string const& content) {
        if (auto driver = weak.lock())
            driver->handOver(plainText(content));
    };
    logLine("HTTPClient init complete");
}

} // namespace qv2core

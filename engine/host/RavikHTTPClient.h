#pragma once

#include "engine/host/HostDriverFace.h"
#include "engine/io/HTTPClientT.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qv2core {

class RavikHTTPClient;

namespace RI20 {

// A host HTTP connection that is also an engine HTTP client driver: the
// content the connection receives becomes the driver's ":var.result".
// Made by host code, it makes and owns a new driver; made by the driver's
// init, the driver owns it.
class HTTPClient : public HostDriverFace {
public:
    HTTPClient() = default;
    std::string className() const override { return "RI20.HTTPClient"; }
    bool isA(std::string_view name) const override;
    std::string Name() override { return "httpClient"; }

    // The connection's ContentReceived: raised by the connection on the
    // host's main thread with what a request of host code received.
    void ContentReceived(std::string const& url, std::int64_t httpStatus, std::string const& content);
    // The handler the engine attaches to ContentReceived.
    std::function<void(std::string const& url, std::int64_t status, std::string const& content)> contentHandler;

    // A host object with a new driver of its own.
    static std::shared_ptr<HTTPClient> create();

protected:
    std::vector<std::string_view> lineage() const override { return {"RI20.HTTPClient", "RI20.Obj"}; }
};

} // namespace RI20

// The engine side of RI20.HTTPClient: the engine HTTP client with a host
// face. Requests of scripts use the engine's own client; content the host
// connection receives is handed over like an asynchronous result, so
// ":var.result" changes only in the driver's update on the pump's thread.
class RavikHTTPClient : public HTTPClientT {
public:
    void init(IOCon* config) override;

    std::shared_ptr<RI20::HTTPClient> hostObject() const { return ownedHost ? ownedHost : host.lock(); }
    void adoptHost(std::shared_ptr<RI20::HTTPClient> const& face);

private:
    std::shared_ptr<RI20::HTTPClient> ownedHost;
    std::weak_ptr<RI20::HTTPClient> host;
};

} // namespace qv2core

#pragma once

#include "engine/io/HTTPHeaders.h"
#include "engine/io/IOSocket.h"
#include "engine/system/Driver.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace qv2core {

// The engine's HTTP/1.1 client as a driver. Each request opens its own
// connection (plain or TLS), sends "Connection: close", and reads the
// response until its Content-Length, its last chunk or the end of the
// stream, whichever delimits it; the time-out bounds the wait for the head
// and the reading of the body, and ":cfg.maxResponseSize" the body's length
// (a longer one fails the request without being read further).
//
// A request runs on the caller's thread, or, when asked for asynchronously,
// on the driver's one worker thread, which serves queued requests in order.
// An asynchronous result reaches ":var.result" only through update, which
// the system's pump runs, so scripts never see it change under them.
class HTTPClientT : public Driver {
public:
    // Method codes: above 1 is TLS; 1 and 3 send a body.
    enum Method : std::uint8_t { Get = 0, Post = 1, GetTls = 2, PostTls = 3 };
    static constexpr std::size_t DefaultMaxResponseSize = 16 << 20;

    HTTPClientT() = default;
    ~HTTPClientT() override;

    std::string Idf() const override { return "httpclient"; }
    void init(IOCon* config) override;
    PNewValue update(PNewValue& params) override;
    PNewValue enable() override;
    PNewValue disable() override;

    // One complete request; Error::OK with the body in `responseText`, or an
    // error value. The status and head go to `response`.
    virtual PNewValue transferHTTP(std::string& responseText, std::uint8_t method, std::string const& url,
                                   PNewValue const& header, std::string const& content, std::string const& type,
                                   bool async, std::uint16_t port, bool allFields);
    // The same request on the caller's socket; reads only the head and
    // leaves the connection open for the caller to read the body.
    virtual PNewValue transferHTTPnoBody(IOSocket& socket, std::uint8_t method, std::string const& url,
                                         PNewValue const& header, std::string const& content,
                                         std::string const& type, bool async, std::uint16_t port, bool allFields);
    virtual PNewValue httpPOST(PNewValue& params);
    virtual PNewValue httpGET(PNewValue& params);
    virtual PNewValue httpsPOST(PNewValue& params);
    virtual PNewValue httpsGET(PNewValue& params);
    virtual PNewValue changeTimeout(PNewValue& params);

    static std::string prepareURL(std::string const& url, unsigned port, bool tls);

    // The status of the last response any request of this driver parsed.
    std::int32_t lastStatus();

    // The parsed head of the last response. Read it under responseLock.
    HTTPHeaders response;
    std::mutex responseLock;

protected:
    struct RequestParams {
        std::uint8_t method = Get;
        std::string url;
        PNewValue header;
        std::string content;
        std::string type;
        bool async = false;
        std::uint16_t port = 0;
    };

    PNewValue request(PNewValue& params, std::uint8_t method);
    // Queues a finished result for ":var.result" and asks the system for an
    // update, which hands it over on the pump's thread. Any thread.
    void handOver(PNewValue result);
    // Opens the connection, writes the request and reads the response head
    // into `response`: Error::OK or the error value.
    PNewValue sendRequest(IOSocket& socket, std::uint8_t method, std::string const& url, PNewValue const& header,
                          std::string const& content, std::string const& type, std::uint16_t port, bool allFields,
                          bool headOnly);
    void workerLoop();
    void stopWorker();

    std::int32_t timeoutMs = 7000;
    std::size_t maxResponseSize = DefaultMaxResponseSize;

private:
    std::thread worker;
    std::mutex queueLock;
    std::condition_variable queueSignal;
    std::deque<RequestParams> queue;
    bool stopping = false;
    // Finished asynchronous results, oldest first; guarded by accessMutex.
    std::deque<PNewValue> results;
};

// The host name and the request target of a URL: the host part starts after
// "://" (when present) and runs to the next "/"; the target is the rest
// from that "/" on, or "/". The host name ends at the first ":".
std::string extractHostname(std::string const& url);
std::string extractPath(std::string const& url);

} // namespace qv2core

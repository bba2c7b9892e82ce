#include "engine/io/HTTPClientT.h"

#include "engine/binding/ObjFunction2.h"
#include "engine/script/NativeLibrary.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iostream>

namespace qv2core {

namespace {

using Clock = std::chrono::steady_clock;

int msLeftUntil(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads into `body` until `complete` says it is, the peer closes or the
// deadline passes; false as soon as the body would be longer than `limit`.
// Waits on the descriptor, so a server that answers at once is never
// waited for.
template <class Complete>
bool readUntil(IOSocket& socket, std::string& body, std::size_t limit, Clock::time_point deadline, Complete complete)
{
    while (!complete(body)) {
        if (body.size() > limit)
            return false;
        int left = msLeftUntil(deadline);
        if (socket.fd() < 0 || left == 0)
            return true;
        // One byte beyond the limit shows a body that is too long; reads of
        // a bounded size let the deadline be tested between them.
        std::string more;
        if (socket.read(more, std::min(limit + 1 - body.size(), IOSocket::DefaultMaxReadBytes))) {
            body += more;
            continue;
        }
        pollfd wait{socket.fd(), POLLIN, 0};
        if (socket.fd() >= 0 && ::poll(&wait, 1, std::min(left, 100)) < 0 && errno != EINTR)
            return true;
    }
    return true;
}

std::size_t hostStart(std::string const& url)
{
    std::size_t scheme = url.find("://");
    return scheme == std::string::npos ? 0 : scheme + 3;
}

// Calls `visit(name, value text)` for each entry of a header map; anything
// other than a map has no entries.
template <class Visit>
void forEachHeader(PNewValue const& header, Visit visit)
{
    if (header.Type() != V_MAP)
        return;
    PNewValue view(const_cast<PNewValue*>(&header));
    Register& map = view.Indirect(true);
    if (map.kind() != K_MAP || !map.data.map)
        return;
    for (auto& [key, entry] : *map.data.map)
        visit(std::string(key), static_cast<std::string>(PNewValue(&entry)));
}

bool headerSafe(PNewValue const& header)
{
    bool safe = true;
    forEachHeader(header, [&safe](std::string const& name, std::string const& value) {
        if (name.empty() || !safeHeaderText(name) || name.find(':') != std::string::npos || !safeHeaderText(value))
            safe = false;
    });
    return safe;
}

// The header map as texts of its own: the caller's parameters (which the
// map may only refer to) end with the call, an asynchronous request later.
PNewValue headerCopy(PNewValue const& header)
{
    if (header.Type() != V_MAP)
        return PNewValue();
    PNewValue copy(V_MAP);
    forEachHeader(header, [&copy](std::string const& name, std::string const& value) { copy[name] = plainText(value); });
    return copy;
}

void appendHeaderLines(std::string& out, PNewValue const& header)
{
    forEachHeader(header, [&out](std::string const& name, std::string const& value) {
        out += name + ": " + value + "\r\n";
    });
}

} // namespace

std::string extractHostname(std::string const& url)
{
    std::size_t start = hostStart(url);
    std::size_t end = url.find('/', start);
    std::string host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return host.substr(0, host.find(':'));
}

std::string extractPath(std::string const& url)
{
    std::size_t slash = url.find('/', hostStart(url));
    return slash == std::string::npos ? "/" : url.substr(slash);
}

std::string HTTPClientT::prepareURL(std::string const& url, unsigned port, bool tls)
{
    std::string prefix = tls ? "https://" : "http://";
    std::string rest = url.rfind(prefix, 0) == 0 ? url.substr(prefix.size()) : url;
    if (port != 0) {
        std::size_t slash = rest.find('/');
        std::string portText = ":" + std::to_string(port);
        if (slash == std::string::npos)
            rest += portText;
        else
            rest.insert(slash, portText);
    }
    return prefix + rest;
}

HTTPClientT::~HTTPClientT()
{
    stopWorker();
}

void HTTPClientT::init(IOCon* config)
{
    if (initDone)
        return;
    Driver::init(config);
    if (!config) {
        member("cfg")["timeout"] = 5000;
        member("cfg")["maxResponseSize"] = static_cast<long long>(DefaultMaxResponseSize);
    }
    std::shared_ptr<HTTPClientT> shared = std::dynamic_pointer_cast<HTTPClientT>(self());
    using F = ObjFunction2<HTTPClientT>;
    F::Create(&HTTPClientT::httpPOST, shared, "url,port,header,type,content,async", "httpPOST");
    F::Create(&HTTPClientT::httpGET, shared, "url,port,header,type,content,async", "httpGET");
    F::Create(&HTTPClientT::httpsPOST, shared, "url,port,header,type,content,async", "httpsPOST");
    F::Create(&HTTPClientT::httpsGET, shared, "url,port,header,type,content,async", "httpSGET");
}

PNewValue HTTPClientT::enable()
{
    PNewValue cfg = member("cfg");
    timeoutMs = static_cast<std::int32_t>(static_cast<long long>(cfg["timeout"]));
    long long most = cfg.contains("maxResponseSize") ? static_cast<long long>(cfg["maxResponseSize"]) : 0;
    maxResponseSize = most > 0 ? static_cast<std::size_t>(most) : DefaultMaxResponseSize;
    Driver::enable();
    return Error::OK;
}

PNewValue HTTPClientT::disable()
{
    stopWorker();
    return Driver::disable();
}

void HTTPClientT::stopWorker()
{
    {
        std::lock_guard guard(queueLock);
        stopping = true;
    }
    queueSignal.notify_all();
    if (worker.joinable())
        worker.join();
    std::lock_guard guard(queueLock);
    stopping = false;
}

PNewValue HTTPClientT::changeTimeout(PNewValue& params)
{
    timeoutMs = static_cast<std::int32_t>(static_cast<long long>(params["timeout(ms)"]));
    return Error::OK;
}

std::int32_t HTTPClientT::lastStatus()
{
    std::lock_guard guard(responseLock);
    return response.status;
}

PNewValue HTTPClientT::httpPOST(PNewValue& params) { return request(params, Post); }
PNewValue HTTPClientT::httpGET(PNewValue& params) { return request(params, Get); }
PNewValue HTTPClientT::httpsPOST(PNewValue& params) { return request(params, PostTls); }
PNewValue HTTPClientT::httpsGET(PNewValue& params) { return request(params, GetTls); }

PNewValue HTTPClientT::request(PNewValue& params, std::uint8_t method)
{
    RequestParams job;
    job.method = method;
    job.url = static_cast<std::string>(params["url"]);
    job.header = headerCopy(params["header"]);
    job.async = static_cast<bool>(params["async"]);
    job.content = static_cast<std::string>(params["content"]);
    job.type = static_cast<std::string>(params["type"]);
    job.port = static_cast<std::uint16_t>(static_cast<long long>(params["port"]));
    if (!job.async) {
        std::string body;
        PNewValue result = transferHTTP(body, method, job.url, job.header, job.content, job.type, false, job.port, false);
        return result == Error::OK ? plainText(body) : result;
    }
    // Queued for the one worker: the caller (the pump) never waits for an
    // earlier request.
    std::lock_guard guard(queueLock);
    queue.push_back(std::move(job));
    if (!worker.joinable())
        worker = std::thread(&HTTPClientT::workerLoop, this);
    queueSignal.notify_one();
    return Error::OK;
}

void HTTPClientT::workerLoop()
{
    for (;;) {
        RequestParams job;
        {
            std::unique_lock guard(queueLock);
            queueSignal.wait(guard, [this] { return stopping || !queue.empty(); });
            if (stopping && queue.empty())
                return;
            job = std::move(queue.front());
            queue.pop_front();
        }
        std::string body;
        PNewValue result =
            transferHTTP(body, job.method, job.url, job.header, job.content, job.type, true, job.port, false);
        if (result == Error::OK)
            result = plainText(body);
        handOver(std::move(result));
    }
}

void HTTPClientT::handOver(PNewValue result)
{
    if (!accessMutex.try_lock_for(std::chrono::milliseconds(500))) {
        std::cerr << "Failed to obtain mutex in HTTPClient transferHTTPThread\n";
        return;
    }
    results.push_back(std::move(result));
    accessMutex.unlock();
    if (System::sys)
        if (std::shared_ptr<Driver> me = self())
            System::sys->driverNeedUpdate(me);
}

PNewValue HTTPClientT::update(PNewValue& params)
{
    if (!accessMutex.try_lock_for(std::chrono::milliseconds(500))) {
        std::cerr << "Failed to obtain mutex in HTTPClient update\n";
        return errorValue("Failed to obtain mutex in HTTPClient update");
    }
    bool more = false;
    if (results.empty()) {
        member("var")["result"] = PNewValue(V_NONE);
    } else {
        member("var")["result"] = results.front();
        results.pop_front();
        more = !results.empty();
    }
    accessMutex.unlock();
    // Results that finished together are handed over one per update.
    if (more && System::sys)
        if (std::shared_ptr<Driver> me = self())
            System::sys->driverNeedUpdate(me);
    return Driver::update(params);
}

PNewValue HTTPClientT::transferHTTP(std::string& responseText, std::uint8_t method, std::string const& url,
                                    PNewValue const& header, std::string const& content, std::string const& type,
                                    bool, std::uint16_t port, bool allFields)
{
    IOSocket socket;
    PNewValue sent = sendRequest(socket, method, url, header, content, type, port, allFields, false);
    if (sent != Error::OK)
        return sent;
    std::int32_t status = 0;
    bool chunked = false;
    std::optional<std::int64_t> length;
    {
        std::lock_guard guard(responseLock);
        status = response.status;
        chunked = response.chunked();
        if (std::optional<std::string> declared = response.field("Content-Length"))
            length = parseContentLength(*declared);
    }
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t const limit = maxResponseSize;
    std::string body;
    bool withinLimit = true;
    if (status == 204 || status == 304 || (status >= 100 && status < 200)) {
        // These never carry a body.
    } else if (chunked) {
        withinLimit = readUntil(socket, body, limit, deadline,
                                [](std::string const& b) { return chunkedBodyEnd(b).has_value(); });
    } else if (length) {
        withinLimit = static_cast<std::uint64_t>(*length) <= limit;
        // Exactly the bytes declared; a body cut short by the time-out or
        // the end of the stream is taken as it came.
        if (withinLimit && *length > 0)
            socket.read(body, static_cast<std::uint64_t>(*length), msLeftUntil(deadline));
    } else {
        withinLimit = readUntil(socket, body, limit, deadline, [](std::string const&) { return false; });
    }
    if (!withinLimit) {
        socket.close(false);
        std::cerr << "HTTP response longer than " << limit << " bytes\n";
        return errorValue("HTTP response too large");
    }
    debugLine("got " + std::to_string(body.size()) + " bytes for body");
    socket.close(false);
    // A body delimited by the end of the stream is taken as it came.
    if (chunked || length) {
        std::lock_guard guard(responseLock);
        response.parseBody(body);
    }
    responseText = std::move(body);
    return Error::OK;
}

PNewValue HTTPClientT::transferHTTPnoBody(IOSocket& socket, std::uint8_t method, std::string const& url,
                                          PNewValue const& header, std::string const& content,
                                          std::string const& type, bool, std::uint16_t port, bool allFields)
{
    PNewValue sent = sendRequest(socket, method, url, header, content, type, port, allFields, true);
    if (sent == Error::OK)
        debugLine("Socket still open");
    return sent;
}

PNewValue HTTPClientT::sendRequest(IOSocket& socket, std::uint8_t method, std::string const& url,
                                   PNewValue const& header, std::string const& content, std::string const& type,
                                   std::uint16_t port, bool allFields, bool headOnly)
{
    if (!safeHeaderText(url) || !safeHeaderText(type) || !headerSafe(header))
        return errorValue("Invalid character in URL or header");
    bool tls = method > Post;
    bool post = method == Post || method == PostTls;
    std::string host = extractHostname(url);
    std::string target = extractPath(url);

    unsigned timeout = timeoutMs > 0 ? static_cast<unsigned>(timeoutMs) : 0;
    socket = tls ? IOSocket::connectSSL(host, port, timeout) : IOSocket::connectTCP(host, port, timeout);
    if (socket.fd() < 0)
        return errorValue("Failed to connect to server");
    debugLine("FINISHED CONNECT");

    std::string text = (post ? "POST " : "GET ") + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    if (post) {
        std::string length = "Content-Length: " + std::to_string(content.size()) + "\r\n";
        if (headOnly)
            text += "User-Agent: quorvel\r\n" + length + "Content-Type: " + type + "\r\n";
        else
            text += "Content-Type: " + type + "\r\nUser-Agent: quorvel\r\n" + length;
    }
    // One request per connection: the server closes after its answer, so
    // the body can also be delimited by the end of the stream.
    text += "Connection: close\r\n";
    appendHeaderLines(text, header);
    text += "\r\n";
    if (post)
        text += content;

    std::uint64_t written = socket.write(text, 5000);
    debugLine("Wrote " + std::to_string(written) + " bytes");
    if (written < text.size()) {
        socket.close(false);
        return errorValue("Failed to send entire HTTP request");
    }
    std::string head;
    if (!socket.read(head, "\r\n\r\n", timeout)) {
        std::cerr << "Failed to receive HTTP response\n";
        socket.close(false);
        return errorValue(headOnly ? "HTTP request failed" : "HTTP no response");
    }
    debugLine("Header length is " + std::to_string(head.size()));
    std::lock_guard guard(responseLock);
    response.reset();
    response.parseHeader(head, allFields);
    return Error::OK;
}

} // namespace qv2core

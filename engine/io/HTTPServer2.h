#pragma once

#include "engine/io/CallerPool.h"
#include "engine/io/HTTPConnections.h"
#include "engine/io/HTTPHeaders.h"
#include "engine/io/IOSocket.h"
#include "engine/io/ListenerSocket.h"
#include "engine/system/Driver.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv2core {

// Lets outside HTTP clients call script functions of the engine. Request
// paths registered in ":cfg.requests" name a function path of the global
// value tree; query parameters (and a body) are matched by name to the
// function's parameters and passed as data, never compiled.
//
// The listener thread accepts and serves every plain connection side by
// side (HTTPConnections): it reads what arrives, cuts whole requests, parses
// them and hands them to the pump in arrival order; a caller that sends
// slowly or stops reading holds up no other. Connections are kept alive as
// HTTP/1.1 has it (HTTP/1.0 when the caller asks), each with one request
// answered at a time. A TLS caller's handshake and request are read on a
// worker thread of its own (CallerPool), and its connection closes after
// the answer. A caller that sends no request head within HeaderTimeoutMs is
// closed; when the connections are at their bound, in all or for one
// address, the one idle the longest makes room for a new caller. Everything
// that looks at the value tree or runs script happens in update, on the
// pump's thread: every request that waits is taken in one update, a bound
// method runs there at once, a macro or program is queued in the script
// machine and answered on the update after it ends; answers are written
// without waiting. Requests waiting for an answer are bounded in number and
// in time.
class HTTPServer2 : public Driver {
public:
    HTTPServer2() = default;
    ~HTTPServer2() override;

    std::string Idf() const override { return "HTTPServer2"; }
    void init(IOCon* config) override;
    PNewValue update(PNewValue& params) override;
    PNewValue enable() override;
    PNewValue disable() override;

    virtual PNewValue registerRequest(PNewValue& params);
    virtual PNewValue deregisterRequest(PNewValue& params);

    // Writes one response and closes the connection.
    void sendResponse(IOSocket& client, int status, std::string const& reason, std::string const& body);

    // The argument value of one query parameter: a number, a boolean, the
    // text between double quotes, or the text itself. Never script.
    static PNewValue queryValue(std::string const& text);
    // A JSON text as data: strings stay text, also those that begin with
    // ":"; an error value when it is no JSON.
    static PNewValue jsonData(std::string const& text);

    static constexpr std::size_t MaxBodyBytes = 1 << 20;
    static constexpr std::size_t MaxHeadBytes = 64 << 10;
    // Connections open at once, in all and from one address: room for a
    // fleet, one address held to a share of it. A caller beyond either takes
    // the place of the connection idle the longest.
    static constexpr std::size_t MaxCallers = 256;
    static constexpr std::size_t MaxCallersPerAddress = 32;
    // How long a caller may take to send the head of its request.
    static constexpr unsigned HeaderTimeoutMs = 3000;

private:
    using Clock = std::chrono::steady_clock;

    // Where an answer goes: a connection of the listener's set, or a TLS
    // caller's own socket (held apart: a request passes through several
    // hands, and most callers have none).
    struct Caller {
        std::uint64_t connection = 0;
        std::unique_ptr<IOSocket> socket;
        bool keepAlive = false;
    };
    struct Request {
        Caller caller;
        std::string path;
        std::string query;
        std::string contentType;
        std::string body;
        bool hasBody = false;
    };
    struct Pending {
        Caller caller;
        std::uint16_t handle = 0;
        Clock::time_point deadline;
    };

    void listenLoop();
    // Ends the listener thread and closes the listening socket.
    void stopListener();
    // Reads one request (head, then the body its head announces) within the
    // read time-out; false when it did not complete.
    bool readRequest(IOSocket& client, std::string& text);
    // Accepts the callers that wait in the listener's queue.
    void acceptWaiting();
    // Reads and serves one request of a TLS caller; on a worker thread.
    void serveClient(IOSocket client);
    // Gives the caller to a worker, which completes its TLS handshake and
    // then serves it.
    void handOver(IOSocket client);
    // Parses a whole request and queues it for the pump, or answers it at
    // once when it cannot go there.
    void take(std::string text, Caller caller);
    // Runs or queues one parsed request; on the pump's thread.
    void dispatch(Request& request);
    void answer(Caller& caller, int status, std::string const& reason, std::string const& body);
    void answerResult(Caller& caller, PNewValue const& result);
    std::string responseText(int status, std::string const& reason, std::string const& body, bool keepAlive) const;
    void requestUpdate();

    ListenerSocket listener;
    CallerPool callers{MaxCallers, MaxCallersPerAddress};
    HTTPConnections connections{HTTPConnections::Limits{MaxCallers, MaxCallersPerAddress, MaxHeadBytes, MaxBodyBytes,
                                                        std::chrono::milliseconds(HeaderTimeoutMs)}};
    int port = 80;
    bool secure = false;
    std::string allowOrigin;
    std::string accessToken;
    unsigned requestTimeoutMs = 30000;
    std::size_t maxPending = 16;
    unsigned readTimeoutMs = 5000;
    std::thread listenThread;
    std::atomic<bool> running{false};
    // Parsed requests handed to update, in arrival order; guarded by
    // incomingLock, which is held only to hand them over.
    std::mutex incomingLock;
    std::deque<Request> incoming;
    // Requests whose queued run has not ended yet; the pump's alone, with
    // their count for the listener's bound on waiting requests.
    std::vector<Pending> pendingResponses;
    std::atomic<std::size_t> pendingCount{0};
    // The requests an update takes over from `incoming`; kept between
    // updates, so that handing them over allocates nothing.
    std::deque<Request> taken;
};

} // namespace qv2core

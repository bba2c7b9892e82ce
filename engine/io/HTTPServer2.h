#pragma once

#include "engine/io/CallerPool.h"
#include "engine/io/HTTPHeaders.h"
#include "engine/io/IOSocket.h"
#include "engine/io/ListenerSocket.h"
#include "engine/system/Driver.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <thread>

namespace qv2core {

// Lets outside HTTP clients call script functions of the engine. Request
// paths registered in ":cfg.requests" name a function path of the global
// value tree; query parameters (and a body) are matched by name to the
// function's parameters and passed as data, never compiled.
//
// The listener thread accepts, and watches fresh plain callers for a short
// moment beside the listening socket: a request that arrives whole it
// reads and parses itself, since that cannot wait on the caller. Any other
// caller's TLS handshake and request are read on a worker thread of its own
// (CallerPool), until head and body are complete or the read time-out
// passes, so a silent caller holds no other, and one address gets only a
// few callers served at once. Everything that looks
// at the value tree or runs script happens in update, on the pump's thread:
// a bound method runs there at once, a macro or program is queued in the
// script machine and answered on the update after it ends. Requests waiting
// for an answer are bounded in number and in time.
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
    // Callers whose request is being read at once, in all and from one
    // address.
    static constexpr std::size_t MaxCallers = 32;
    static constexpr std::size_t MaxCallersPerAddress = 8;
    // Plain callers the listener itself waits for at once, and how long,
    // before it hands them to a worker.
    static constexpr std::size_t MaxFreshCallers = 16;
    static constexpr int FreshWaitMs = 20;

private:
    using Clock = std::chrono::steady_clock;

    struct Request {
        IOSocket socket;
        std::string path;
        std::string query;
        std::string contentType;
        std::string body;
        bool hasBody = false;
    };
    struct Pending {
        IOSocket socket;
        std::uint16_t handle = 0;
        Clock::time_point deadline;
    };

    void listenLoop();
    // Ends the listener thread and closes the listening socket.
    void stopListener();
    // Reads one request (head, then the body its head announces) within the
    // read time-out; false when it did not complete.
    bool readRequest(IOSocket& client, std::string& text);
    // Whether a whole request, its head and the body the head announces,
    // already waits on a plain connection, so that reading it cannot wait
    // on the caller.
    static bool requestWaiting(IOSocket& client);
    void serveClient(IOSocket client);
    // Gives the caller to a worker, which completes its TLS handshake (on a
    // secure server) and then serves it.
    void handOver(IOSocket client);
    // Runs or queues one parsed request; on the pump's thread.
    void dispatch(Request& request);
    void answerResult(IOSocket& socket, PNewValue const& result);
    void requestUpdate();
    std::size_t waitingCount();

    ListenerSocket listener;
    CallerPool callers{MaxCallers, MaxCallersPerAddress};
    int port = 80;
    bool secure = false;
    std::string allowOrigin;
    std::string accessToken;
    unsigned requestTimeoutMs = 30000;
    std::size_t maxPending = 16;
    unsigned readTimeoutMs = 5000;
    std::thread listenThread;
    std::atomic<bool> running{false};
    // Parsed requests handed from the listener to update, and requests whose
    // queued run has not ended yet; both guarded by accessMutex.
    std::deque<Request> incoming;
    std::map<std::uint64_t, Pending> pendingResponses;
    std::uint64_t nextPendingKey = 0;
};

} // namespace qv2core

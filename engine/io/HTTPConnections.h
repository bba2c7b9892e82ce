#pragma once

#include "engine/io/IOSocket.h"
#include "engine/io/StreamOutbox.h"
#include "engine/io/WakeFd.h"

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv2core {

// The plain connections of an HTTP server, served side by side by one thread
// (the server's listener thread): one poll over all of them finds those with
// bytes, and whole requests (the head and the body it announces) are cut off
// what arrived. A connection hands on one request at a time and cuts the
// next only once that one is answered, so the answers of a connection leave
// in the order of its requests. Answers are written without waiting, from
// any thread; what a socket does not take is sent by the serving thread as
// room comes, so a caller that sends slowly or stops reading holds up no
// other. A kept-alive connection waits for its next request until it has
// been idle too long; a connection whose request head has not come within
// the header time-out is closed, and when the set is full (or the caller's
// address has its share) the connection idle the longest makes room for a
// new caller.
class HTTPConnections {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        std::size_t maxConnections = 256;
        std::size_t maxPerAddress = 32;
        std::size_t maxHeadBytes = 64 << 10;
        std::size_t maxBodyBytes = 1 << 20;
        // How long the head of a request may take to arrive, how long the
        // whole request, how long a kept-alive connection waits for its next
        // one, and how long an answer may wait for the caller to take any of
        // it.
        std::chrono::milliseconds headerTimeout{3000};
        std::chrono::milliseconds readTimeout{5000};
        std::chrono::milliseconds idleTimeout{5000};
        std::chrono::milliseconds writeTimeout{5000};
    };

    // What the serving thread found on a connection: a whole request, or
    // one that cannot be read (too large, a malformed chunked body, not whole
    // within the read time-out). Every arrival waits for its answer; after
    // an unreadable one the connection is to be closed.
    struct Arrival {
        std::uint64_t connection = 0;
        std::string text;
        bool readable = true;
    };

    explicit HTTPConnections(Limits limits) : limits(limits) {}
    ~HTTPConnections();
    HTTPConnections(HTTPConnections const&) = delete;
    HTTPConnections& operator=(HTTPConnections const&) = delete;

    // Whether another connection can be taken now: the set has room, or a
    // connection is idle (no request of it waits for its answer).
    bool hasRoom();
    // Takes a caller the listener accepted; on the serving thread. When the
    // set is full, or the caller's address has maxPerAddress connections,
    // the connection idle the longest (of that address) is closed for it;
    // with none idle the caller is closed instead, and false returned.
    bool add(IOSocket caller);
    // Appends what the serving thread polls: the wake-up first, then the
    // connections.
    void watch(std::vector<pollfd>& polled);
    // How long the serving thread may sleep: until the nearest deadline,
    // at most `mostMs`.
    int waitMs(int mostMs);
    // After the poll over what watch appended (`polled` at its first
    // entry): reads, sends what waits, cuts whole requests into `arrived`
    // and ends connections that are done or past their deadlines.
    void serve(pollfd const* polled, std::vector<Arrival>& arrived);
    // Gives the connection its answer, and closes it after that when
    // `close`; any thread. False when the connection has gone.
    bool answer(std::uint64_t connection, std::string_view response, bool close);
    // The serving thread stops or starts. While stopped, connections waiting
    // for an answer stay and answer() writes with a bounded wait and closes;
    // stopping closes every other connection.
    void stopServing();
    void startServing();

private:
    // The length of the whole request at the start of `text`: its head and
    // the body the head announces; 0 while more must come; nothing when it
    // cannot be read within the limits.
    static std::optional<std::size_t> requestLength(std::string_view text, Limits const& limits);

    struct Connection {
        IOSocket socket;
        std::uint32_t address = 0;
        // Bytes read and not yet cut into a request.
        std::string inbox;
        StreamOutbox outbox;
        // Since when the connection waits for the caller: its request to
        // come whole, or (idle after an answer) its next request.
        Clock::time_point since;
        std::size_t answered = 0;
        // A request of it waits for its answer.
        bool awaiting = false;
        // Bytes came, or an answer was given, since the last cut.
        bool fresh = false;
        // Bytes came that the serving thread could not cut while an answer
        // was awaited or being written: it looks again once that is done.
        bool held = false;
        // The caller ended its side; the connection closes once answered.
        bool peerDone = false;
        bool closeAfter = false;
        bool broken = false;
        // An answer is being written outside the lock: until it is, the
        // serving thread neither writes to the socket, nor closes it, nor
        // cuts the next request (whose answer would race this one).
        bool sending = false;
    };

    // Bytes kept beyond the longest head and body, for a chunked body's
    // framing.
    static constexpr std::size_t FramingSlack = 16 << 10;

    // Caller holds `lock`.
    std::size_t readCap(Connection const& connection) const;
    // Takes in what one receive gave (`received` bytes of readBuffer, 0 for
    // the caller's end, -1 for the failure `error`); caller holds `lock`.
    void took(Connection& connection, long received, int error, Clock::time_point now);
    void cut(std::uint64_t id, Connection& connection, std::vector<Arrival>& arrived);
    // After an answer: whether the serving thread has to look at the
    // connection again.
    static bool settled(Connection& connection);
    bool finished(Connection& connection, Clock::time_point now) const;
    // Whether nothing of the connection waits on this side: no request of
    // it waits for its answer or is being answered.
    static bool idle(Connection const& connection);
    // Closes the connection idle the longest (of `address`, when given);
    // false when none is idle. Caller holds `lock`.
    bool closeLongestIdle(std::optional<std::uint32_t> address);
    void close(std::map<std::uint64_t, Connection>::iterator at);

    Limits const limits;
    WakeFd wake;
    std::mutex lock;
    std::map<std::uint64_t, Connection> connections;
    std::map<std::uint32_t, std::size_t> perAddress;
    // The connections of the last watch, in its order.
    std::vector<std::uint64_t> polledIds;
    // The connections serve reads from, with their sockets and how much
    // each may take: read without holding `lock`, since the sockets stay
    // open until the serving thread itself closes them.
    struct Reading {
        std::uint64_t id;
        int fd;
        std::size_t want;
    };
    std::vector<Reading> receiving;
    std::vector<char> readBuffer = std::vector<char>(64 << 10);
    std::uint64_t nextId = 1;
    bool serving = true;
};

} // namespace qv2core

/*
 * Turns HTTP requests into calls of script functions and sends the results back, with reading and
 * running split between threads. Plain connections are read by listenLoop and TLS ones by worker
 * threads; both end in take, which checks the token, applies the bound on waiting requests and
 * puts the request into `incoming`. The pump's thread then calls update, which swaps that queue
 * into `taken` and lets dispatch answer each request or leave a Pending entry for a later update
 * to finish. Only `incoming`, under its lock, and the atomic `pendingCount` carry request state
 * between the two sides. Settings are read from cfg in enable, after the old listener thread has
 * ended, so changes in cfg reach a running server only through another enable.
 */
#include "engine/io/HTTPServer2.h"

#include "engine/binding/ObjFunction2.h"
#include "engine/io/TlsSession.h"
#include "engine/script/IExec.h"
#include "engine/script/Macro2.h"
#include "engine/script/NativeLibrary.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"

#include <cJSON.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace qv2core {

namespace {

// The root counts as depth 0, so a node at depth 64 is still converted and one at depth 65 becomes
// an empty value. This bounds the recursion of jsonNode, whose nesting the caller chooses.
constexpr int MaxJsonDepth = 64;

// Copies a parsed cJSON tree into engine values, one recursive call for each node. JSON null, like
// a node beyond the depth bound, ends as an empty value. Nothing in the result points into the
// tree, so jsonData can free it right after.
PNewValue jsonNode(cJSON const* node, int depth)
{
    if (depth > MaxJsonDepth)
        return PNewValue();
    if (cJSON_IsString(node))
        return plainText(node->valuestring ? node->valuestring : "");
    if (cJSON_IsBool(node))
        return PNewValue(static_cast<bool>(cJSON_IsTrue(node)));
    if (cJSON_IsNumber(node)) {
        double number = node->valuedouble;
        if (number == static_cast<double>(static_cast<long long>(number)) && number < 9.2e18 && number > -9.2e18)
            return PNewValue(static_cast<long long>(number));
        return PNewValue(number);
    }
    if (cJSON_IsObject(node)) {
        PNewValue map(V_MAP);
        // Members are taken in document order, so a name given twice keeps the value that comes
        // last.
        for (cJSON const* child = node->child; child; child = child->next)
            map[std::string(child->string ? child->string : "")] = jsonNode(child, depth + 1);
        return map;
    }
    if (cJSON_IsArray(node)) {
        PNewValue list(V_LIST);
        for (cJSON const* child = node->child; child; child = child->next)
            list.push_back(jsonNode(child, depth + 1));
        return list;
    }
    return PNewValue();
}

// The empty text is refused, which is what makes queryValue treat "-", "5." and ".5" as text and
// not as numbers.
bool allDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Constant-time comparison, so the time of a refusal tells nothing about
// how much of a guessed token was right.
bool sameSecret(std::string const& a, std::string const& b)
{
    // A different length is refused at once, and an empty expected secret matches nothing, not
    // even an empty guess.
    if (a.size() != b.size() || b.empty())
        return false;
    // Differing bits are collected over the whole length. Leaving the loop at the first difference
    // would make the time depend on where it lies.
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The entry `key` of the map a value holds, found without creating it:
// null when there is none, or when the value holds no map.
Register* mapEntry(PNewValue& map, std::string_view key)
{
    // The result points at the entry inside the map, not at a copy, so it may be used only while
    // that entry stays in place. The two kinds hold their maps in different members and are
    // searched separately.
    Register& held = map.Indirect(true);
    if (held.kind() == K_MAP && held.data.map) {
        auto found = held.data.map->find(key);
        return found == held.data.map->end() ? nullptr : &found->second;
    }
    if (held.kind() == K_CMAP && held.data.cmap) {
        auto found = held.data.cmap->find(key);
        return found == held.data.cmap->end() ? nullptr : &found->second;
    }
    return nullptr;
}

// One parameter of a function's text form as its name: without the marks of
// a reference ("*") or of a rest parameter ("...").
void addParameterName(std::vector<std::string>& names, std::string_view name)
{
    // Spaces go first so that the marks stand at the ends: " *b " becomes "*b" and then "b", and
    // "c..." becomes "c". A name with nothing left is dropped.
    while (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    if (!name.empty() && name[0] == '*')
        name.remove_prefix(1);
    if (name.size() >= 3 && name.substr(name.size() - 3) == "...")
        name.remove_suffix(3);
    if (!name.empty())
        names.emplace_back(name);
}

// The parameter names of a function's text form "(a,*b,c...)". A compiled
// program prints its parameters in that form, so they are taken from it
// directly: printing goes through a stream, whose set-up costs more than the
// request.
std::vector<std::string> parameterNames(PNewValue const& target)
{
    std::vector<std::string> names;
    Register const& held = target.Indirect(true);
    // The direct way is taken only for exactly these two types. An object of a derived class may
    // print itself differently, so it goes through its text form below.
    if (typeid(target) == typeid(PNewValue) && held.kind() == K_EXEC && held.data.exec &&
        typeid(*held.data.exec) == typeid(IExec)) {
        for (std::string const& param : static_cast<IExec const*>(held.data.exec)->getParams())
            addParameterName(names, param);
        return names;
    }
    std::string const printed = static_cast<std::string>(target);
    std::string_view text = printed;
    if (text.starts_with("extern "))
        text.remove_prefix(7);
    // Anything that is not a bracketed list yields no names, and the function is then called
    // without arguments. The length test also covers "()".
    if (text.size() <= 2 || text == "NIL" || text.front() != '(' || text.back() != ')')
        return names;
    std::string_view inner = text.substr(1, text.size() - 2);
    // For the inner text "a,*b" the first turn takes 0 to 1 and adds "a". The second takes 2 to 4
    // and adds "b", and start becomes 5, which ends the loop. Without a further comma, find gives
    // npos, which min cuts to the length.
    for (std::size_t start = 0; start < inner.size();) {
        std::size_t end = std::min(inner.find(',', start), inner.size());
        addParameterName(names, inner.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// Whether a request keeps its connection open after the answer: by default in
// HTTP/1.1, on the caller's "keep-alive" in HTTP/1.0, never when it says
// "close".
bool keepsAlive(bool http11, bool http10, HTTPHeaders const& fields)
{
    std::string said = fields.field("Connection").value_or("");
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 can be.
    std::transform(said.begin(), said.end(), said.begin(), [](unsigned char c) { return std::tolower(c); });
    // Compares whole list items, not substrings: "Keep-Alive, Upgrade" says "keep-alive", while
    // "closed" does not say "close".
    auto says = [&said](std::string_view option) {
        for (std::size_t start = 0; start < said.size();) {
            std::size_t end = std::min(said.find(',', start), said.size());
            std::string_view token = std::string_view(said).substr(start, end - start);
            while (!token.empty() && (token.front() == ' ' || token.front() == '\t'))
                token.remove_prefix(1);
            while (!token.empty() && (token.back() == ' ' || token.back() == '\t'))
                token.remove_suffix(1);
            if (token == option)
                return true;
            start = end + 1;
        }
        return false;
    };
    // Asked before the version, so "close" wins even when "keep-alive" stands beside it.
    if (says("close"))
        return false;
    if (http11)
        return true;
    return http10 && says("keep-alive");
}

// Whether the request line of `text` ends with `version`.
bool requestLineEndsWith(std::string_view text, std::string_view version)
{
    std::string_view const line = text.substr(0, text.find("\r\n"));
    // The line has to be longer than the version, so a line that consists of the version alone
    // does not match.
    return line.size() > version.size() && line.substr(line.size() - version.size()) == version;
}

} // namespace

HTTPServer2::~HTTPServer2()
{
    // The listener thread works on this object's members, so it has to end before they are
    // destroyed. Destroying a std::thread that is still joinable would also end the program.
    stopListener();
}

// Defaults are written only when no configuration is given. A second call returns at once, so the
// script functions are not created twice.
void HTTPServer2::init(IOCon* config)
{
    if (initDone)
        return;
    Driver::init(config);
    if (!config) {
        PNewValue cfg = member("cfg");
        cfg["port"] = 80;
        cfg["secure"] = false;
        // New servers answer only this machine until told otherwise.
        cfg["bindAddress"] = "127.0.0.1";
        cfg["allowOrigin"] = "";
        cfg["accessToken"] = "";
        cfg["requestTimeout"] = 30000;
        cfg["maxPending"] = 16;
    }
    std::shared_ptr<HTTPServer2> shared = std::dynamic_pointer_cast<HTTPServer2>(self());
    using F = ObjFunction2<HTTPServer2>;
    // The names listed here are the keys the two methods read from their params.
    F::Create(&HTTPServer2::registerRequest, shared, "requestPath,functionPath", "registerRequest");
    F::Create(&HTTPServer2::deregisterRequest, shared, "requestPath", "deregisterRequest");
}

// Adds or replaces one entry of cfg's "requests" and saves the configuration. The path is stored
// as given, while dispatch looks it up without its first character, so "lamp" is what answers a
// request for "/lamp".
PNewValue HTTPServer2::registerRequest(PNewValue& params)
{
    std::string requestPath = static_cast<std::string>(params["requestPath"]);
    std::string functionPath = static_cast<std::string>(params["functionPath"]);
    PNewValue cfg = member("cfg");
    if (!cfg.contains("requests"))
        cfg["requests"] = PNewValue(V_MAP);
    cfg["requests"][requestPath] = plainText(functionPath);
    PNewValue none;
    saveConfig(none);
    return Error::OK;
}

// Removing a path that was not registered still saves the configuration and reports OK.
PNewValue HTTPServer2::deregisterRequest(PNewValue& params)
{
    std::string requestPath = static_cast<std::string>(params["requestPath"]);
    PNewValue cfg = member("cfg");
    if (cfg.contains("requests"))
        cfg["requests"].erase(requestPath);
    PNewValue none;
    saveConfig(none);
    return Error::OK;
}

// Reads the settings and starts the listener thread. Calling it on a running server restarts it
// with the current settings.
PNewValue HTTPServer2::enable()
{
    Driver::enable();
    // Only one listener thread uses the listener and these settings: a
    // running one ends before they change.
    stopListener();
    PNewValue cfg = member("cfg");
    auto text = [&cfg](char const* key) {
        return cfg.contains(key) ? static_cast<std::string>(cfg[key]) : std::string();
    };
    auto number = [&cfg](char const* key, long long fallback) {
        return cfg.contains(key) ? static_cast<long long>(cfg[key]) : fallback;
    };
    port = static_cast<int>(number("port", 80));
    secure = cfg.contains("secure") && static_cast<bool>(cfg["secure"]);
    allowOrigin = text("allowOrigin");
    accessToken = secretSetting("accessToken");
    // Zero and negative settings are raised to 1, so there is always some time to answer and room
    // for one request.
    requestTimeoutMs = static_cast<unsigned>(std::max(1LL, number("requestTimeout", 30000)));
    maxPending = static_cast<std::size_t>(std::max(1LL, number("maxPending", 16)));
    // The old listener has already ended here, so an invalid port leaves the server stopped.
    if (port < 1 || port > 65535)
        return errorValue("Invalid port number");
    listener.bindAddress = text("bindAddress");
    listener.certFile = text("certFile");
    listener.keyFile = text("keyFile");
    listener.keyPassword = secretSetting("keyPassword");
    // Set before the thread starts, since listenLoop ends as soon as it reads false. The settings
    // above are also complete by now; the new thread reads them without a lock.
    running = true;
    listenThread = std::thread(&HTTPServer2::listenLoop, this);
    return Error::OK;
}

PNewValue HTTPServer2::disable()
{
    Driver::disable();
    stopListener();
    return Error::OK;
}

// Can be called when nothing was started, as enable does the first time. It must not run on the
// listener thread, which would then wait for itself.
void HTTPServer2::stopListener()
{
    running = false;
    // Joined before the connections and the listening socket are closed, because listenLoop uses
    // both without a lock. The loop looks at `running` once a turn, so this can wait for the
    // current turn to end.
    if (listenThread.joinable())
        listenThread.join();
    connections.stopServing();
    callers.stop();
    listener.close(0);
}

void HTTPServer2::acceptWaiting()
{
    IOSocket client;
    // The zero time-out takes only callers that already wait. The loop ends when none is left or
    // when the set that serves this mode, workers for TLS or connections for plain, has no room.
    while ((secure ? callers.hasRoom() : connections.hasRoom()) &&
           listener.accept(client, static_cast<unsigned>(port), secure, 0)) {
        debugLine("SOCKET FOUND SOMEONE");
        if (secure)
            handOver(std::move(client));
        else
            connections.add(std::move(client));
    }
}

// Each turn accepts new callers, polls the sockets, serves what is ready and passes whole requests
// to take. Only the thread started in enable runs it.
void HTTPServer2::listenLoop()
{
    connections.startServing();
    std::vector<pollfd> watched;
    std::vector<HTTPConnections::Arrival> arrived;
    // True for the first turn, since it is acceptWaiting that brings up the listening socket.
    // Without it there would be no descriptor to poll.
    bool acceptNow = true;
    while (running) {
        if (acceptNow) {
            acceptWaiting();
            if (listener.fd() < 0) {
                // Not listening (the port is taken, or the certificate did
                // not load): the next try comes a little later.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                // acceptNow stays true here, so the next turn tries to listen again.
                continue;
            }
        }
        // While the connections are at their bound, callers wait in the
        // listener's queue.
        bool const room = secure ? callers.hasRoom() : connections.hasRoom();
        // Slot 0 belongs to the listener even when there is no room: poll skips a descriptor of -1
        // and reports 0 for it. This keeps the connections' entries starting at slot 1, where
        // serve is pointed below.
        watched.assign(1, pollfd{room ? listener.fd() : -1, POLLIN, 0});
        connections.watch(watched);
        ::poll(watched.data(), watched.size(), connections.waitMs(200));
        // Any event counts, errors included, so a listening socket in trouble is also looked at
        // again on the next turn.
        acceptNow = watched[0].revents != 0;
        arrived.clear();
        connections.serve(watched.data() + 1, arrived);
        for (HTTPConnections::Arrival& arrival : arrived) {
            Caller caller;
            // The connection number is all an answer needs here; the socket stays with
            // `connections`.
            caller.connection = arrival.connection;
            if (arrival.readable)
                take(std::move(arrival.text), std::move(caller));
            else
                answer(caller, 400, "Invalid request", "");
        }
    }
}

void HTTPServer2::handOver(IOSocket client)
{
    // The worker's function holds its own share of the identity, so the identity lives until the
    // handshake is over even if the listener lets go of it meanwhile.
    std::shared_ptr<TlsIdentity const> identity = secure ? listener.tlsIdentity() : nullptr;
    unsigned handshakeMs = listener.handshakeTimeoutMs;
    callers.submit(std::move(client), [this, identity, handshakeMs](IOSocket& caller) {
        // A failed handshake gets no answer, as there is no encrypted channel to send one through.
        if (identity && !caller.acceptTLS(identity, handshakeMs))
            return;
        serveClient(std::move(caller));
    });
}

bool HTTPServer2::readRequest(IOSocket& client, std::string& text)
{
    // One deadline covers head and body together. With 5000 ms in all, a head that takes 2000 ms
    // leaves 3000 ms for the body, so sending slowly in parts gains no extra time.
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(readTimeoutMs);
    auto left = [&deadline] {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return ms > 0 ? static_cast<unsigned>(ms) : 0u;
    };
    std::string head;
    if (!client.read(head, "\r\n\r\n", std::min(left(), HeaderTimeoutMs), MaxHeadBytes))
        return false;
    // The separator is put back because the framing and the later parse work on a complete head.
    head += "\r\n\r\n";
    BodyFraming const framing = bodyFraming(head);
    std::string body;
    // Chunked framing is looked at first, so a Content-Length beside it is not used. With neither,
    // the body stays empty.
    if (framing.chunked()) {
        // Taken as it comes, never more than one byte beyond the longest
        // body: a body that reaches that is refused.
        std::optional<std::size_t> end;
        while (!(end = chunkedBodyEnd(body))) {
            if (body.size() > MaxBodyBytes || left() == 0 || client.fd() < 0)
                return false;
            std::string more;
            // Asks for no more than what is left up to MaxBodyBytes + 1. That one extra byte lets
            // the test above tell a body that is too long from one that just fits.
            if (client.read(more, MaxBodyBytes + 1 - body.size())) {
                body += more;
                continue;
            }
            // Waits at most 100 ms at a time, so the deadline and the state of the socket are
            // looked at again even when nothing arrives.
            pollfd wait{client.fd(), POLLIN, 0};
            ::poll(&wait, 1, static_cast<int>(std::min(left(), 100u)));
        }
        // Cuts off bytes that came after the end of the chunked body.
        body.resize(*end);
    } else if (framing.contentLength) {
        std::optional<std::int64_t> length = parseContentLength(*framing.contentLength);
        // A negative length becomes a huge number in the cast, so it is refused here too.
        if (!length || static_cast<std::size_t>(*length) > MaxBodyBytes)
            return false;
        if (*length > 0 && !client.read(body, static_cast<std::uint64_t>(*length), static_cast<int>(left())))
            return false;
    }
    text = head + body;
    return true;
}

void HTTPServer2::serveClient(IOSocket client)
{
    Caller caller;
    // `connection` stays 0, which is how answer knows to write to this socket and close it.
    caller.socket = std::make_unique<IOSocket>(std::move(client));
    std::string text;
    if (!readRequest(*caller.socket, text)) {
        debugLine("No data received, closing socket");
        answer(caller, 400, "Invalid request", "");
        return;
    }
    take(std::move(text), std::move(caller));
}

// Runs on the listener thread for plain callers and on a worker for TLS ones, so it must not touch
// the value tree. What it shares with the pump is reached through incomingLock and pendingCount.
void HTTPServer2::take(std::string text, Caller caller)
{
    // The version is read before the parse leaves only the body in `text`.
    bool const http11 = requestLineEndsWith(text, " HTTP/1.1");
    bool const http10 = !http11 && requestLineEndsWith(text, " HTTP/1.0");
    HTTPHeaders parsed;
    if (!parsed.parseRequest(text) || parsed.path.empty()) {
        answer(caller, 400, "Invalid request", "");
        return;
    }
    // A TLS caller is served one request per connection.
    caller.keepAlive = caller.connection != 0 && keepsAlive(http11, http10, parsed);
    // An empty accessToken turns the check off. Otherwise the whole header value is compared, and
    // a refused caller takes no place in the queue.
    if (!accessToken.empty()) {
        std::optional<std::string> given = parsed.field("Authorization");
        if (!given || !sameSecret(*given, "Bearer " + accessToken)) {
            answer(caller, 401, "Unauthorized", "");
            return;
        }
    }
    Request request;
    request.path = std::move(parsed.path);
    request.query = std::move(parsed.query);
    request.body = std::move(text);
    // An empty chunked body counts as no body, just like a Content-Length of 0, so dispatch then
    // sets no "body" parameter.
    request.hasBody = parsed.contentLength > 0 || (parsed.chunked() && !request.body.empty());
    request.contentType = parsed.field("Content-Type").value_or("");
    bool full = false;
    bool first = false;
    {
        std::lock_guard guard(incomingLock);
        // Queued requests and unfinished runs share one bound: with maxPending at 16, ten queued
        // and six running refuse the next.
        full = incoming.size() + pendingCount.load() >= maxPending;
        // The caller is moved only when the request is queued. On refusal it still holds its
        // connection, which the 503 below needs, and that answer is sent after the lock is
        // released.
        if (!full) {
            first = incoming.empty();
            request.caller = std::move(caller);
            incoming.push_back(std::move(request));
        }
    }
    if (full) {
        answer(caller, 503, "Service Unavailable", "Too many requests waiting");
        return;
    }
    // One update takes every request that waits: the pump is asked once,
    // when the first of them arrives.
    if (first)
        requestUpdate();
}

// Does nothing when there is no System or when self() gives no owner.
void HTTPServer2::requestUpdate()
{
    if (System::sys)
        if (std::shared_ptr<Driver> me = self())
            System::sys->driverNeedUpdate(me);
}

std::string HTTPServer2::responseText(int status, std::string const& reason, std::string const& body,
                                      bool keepAlive) const
{
    // Written into one buffer sized for it: a text grown piece by piece
    // reallocates on the way, and this runs for every answer.
    constexpr std::string_view kept = "Connection: keep-alive\r\n\r\n";
    constexpr std::string_view closing = "Connection: close\r\n\r\n";
    // An origin that fails safeHeaderText is left out of the answer, while the answer itself is
    // still sent.
    bool const withOrigin = !allowOrigin.empty() && safeHeaderText(allowOrigin);
    char statusDigits[16];
    char lengthDigits[24];
    // The views point into the two arrays above, which have to outlive the appends below.
    std::string_view const statusText(statusDigits,
                                      std::to_chars(statusDigits, statusDigits + sizeof statusDigits, status).ptr -
                                          statusDigits);
    std::string_view const lengthText(
        lengthDigits, std::to_chars(lengthDigits, lengthDigits + sizeof lengthDigits, body.size()).ptr - lengthDigits);
    std::string text;
    // A kept-alive 200 with a 5-byte body needs 13 + 18 + 1 + 2 + 26 = 60 bytes besides the reason
    // and the body, within the 64 set aside. The origin line adds 31 fixed bytes, within its 32.
    text.reserve(64 + reason.size() + body.size() + (withOrigin ? 32 + allowOrigin.size() : 0));
    using namespace std::string_view_literals;
    text.append("HTTP/1.1 "sv).append(statusText).append(" "sv).append(reason);
    // The length is sent even for an empty body, since a caller on a kept connection finds the end
    // of the answer by it.
    text.append("\r\nContent-Length: "sv).append(lengthText).append("\r\n"sv);
    if (withOrigin)
        text.append("Access-Control-Allow-Origin: "sv).append(allowOrigin).append("\r\n"sv);
    text.append(keepAlive ? kept : closing);
    text.append(body);
    return text;
}

void HTTPServer2::sendResponse(IOSocket& client, int status, std::string const& reason, std::string const& body)
{
    client.write(responseText(status, reason, body, false), 5000);
    client.close(false);
}

// The one way out for answers, used on the listener thread, on workers and on the pump's thread.
// Each request should reach it once; a TLS caller whose socket has been moved away is skipped.
void HTTPServer2::answer(Caller& caller, int status, std::string const& reason, std::string const& body)
{
    if (caller.connection == 0) {
        if (caller.socket)
            sendResponse(*caller.socket, status, reason, body);
        return;
    }
    connections.answer(caller.connection, responseText(status, reason, body, caller.keepAlive), !caller.keepAlive);
}

PNewValue HTTPServer2::queryValue(std::string const& text)
{
    std::string_view digits = text;
    if (!digits.empty() && digits[0] == '-')
        digits.remove_prefix(1);
    // 18 digits are at most 999999999999999999, which fits a long long, so stoll cannot throw. The
    // sign is left out of the test but kept in the conversion: "-5" gives -5.
    if (allDigits(digits) && digits.size() <= 18)
        return PNewValue(std::stoll(text));
    // Needs digits on both sides of a single dot: "1.5" gives 1.5, while "1.2.3" and "1e5" stay
    // text. The length bound keeps the number within what stod can represent.
    std::size_t dot = digits.find('.');
    if (dot != std::string_view::npos && allDigits(digits.substr(0, dot)) && allDigits(digits.substr(dot + 1)) &&
        digits.size() <= 30)
        return PNewValue(std::stod(text));
    if (text == "true")
        return PNewValue(true);
    if (text == "false")
        return PNewValue(false);
    // Quotes keep a value from being read as another type: "12" in quotes is the text 12, without
    // them the number 12. The size test keeps a lone quote from counting as both ends.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return plainText(text.substr(1, text.size() - 2));
    return plainText(text);
}

PNewValue HTTPServer2::jsonData(std::string const& text)
{
    cJSON* root = cJSON_ParseWithLength(text.data(), text.size());
    if (!root)
        return errorValue("Invalid JSON");
    // The whole tree is converted before cJSON_Delete frees it.
    PNewValue value = jsonNode(root, 0);
    cJSON_Delete(root);
    return value;
}

void HTTPServer2::answerResult(Caller& caller, PNewValue const& result)
{
    if (result.Type() == V_ERROR) {
        answer(caller, 500, "Internal Server Error", static_cast<std::string>(result));
        return;
    }
    answer(caller, 200, "OK", static_cast<std::string>(result));
}

void HTTPServer2::dispatch(Request& request)
{
    // take has refused empty paths, so there is a first character to drop.
    std::string key = request.path.substr(1);
    PNewValue cfg = member("cfg");
    // Only looked up, so a request does not create "requests" in the configuration.
    Register* const listed = mapEntry(cfg, "requests");
    // Looked up once: every later step reads the same entry.
    PNewValue requests = listed ? PNewValue(listed) : PNewValue();
    Register* entry = nullptr;
    bool registered = listed && key.empty();
    if (listed && !key.empty() && requests.Type() == V_MAP) {
        // A key that begins with ":" is a path into the map.
        if (key[0] != ':')
            entry = mapEntry(requests, key);
        // For a key that begins with ":" `entry` stays null, and the function path is read through
        // requests[key] further down.
        registered = entry || (key[0] == ':' && requests.contains(key));
    }
    if (!registered) {
        answer(request.caller, 400, "No such request registered", "");
        return;
    }
    // The bare path "/" answers with the registered entries as text.
    if (key.empty()) {
        answer(request.caller, 201, "OK", static_cast<std::string>(requests));
        return;
    }

    // Held apart from any value map, so the arguments are values of their own
    // and outlive this call when the run is queued. A name given again
    // replaces its value.
    std::vector<std::pair<std::string, PNewValue>> parameters;
    // With "a=1&a=2" the argument a is 2. The body is set first, so a query parameter named "body"
    // replaces it.
    auto setParameter = [&parameters](std::string name, PNewValue value) {
        for (auto& [given, held] : parameters) {
            if (given == name) {
                held = std::move(value);
                return;
            }
        }
        parameters.emplace_back(std::move(name), std::move(value));
    };
    if (request.hasBody) {
        if (request.contentType == "application/json") {
            debugLine("IS JSON");
            setParameter("body", jsonData(request.body));
        } else {
            setParameter("body", plainText(request.body));
        }
    }
    // Split at "&" and "=" before decoding, so that an escaped "&" or "="
    // stays inside its name or value.
    std::string_view const query = request.query;
    // For "a=1&b=2" the first turn takes "a=1" and moves start to 4; the second finds no "&",
    // takes "b=2" and ends. A part without "=" is skipped, and only the first "=" splits, so
    // "a=b=c" gives a the value "b=c".
    for (std::size_t start = 0; start <= query.size();) {
        std::size_t end = query.find('&', start);
        // Without a further "&" the count runs past the end and is cut to it.
        std::string_view const part = query.substr(start, end - start);
        std::size_t equals = part.find('=');
        if (equals != std::string_view::npos)
            setParameter(urlDecode(part.substr(0, equals)), queryValue(urlDecode(part.substr(equals + 1))));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }

    std::string functionPath = static_cast<std::string>(entry ? PNewValue(entry) : requests[key]);
    if (debugLog.load(std::memory_order_relaxed))
        debugLine("Helper: " + functionPath);
    PNewValue target = System::globalVals[":" + functionPath];
    if (functionPath.empty() || target.Type() == V_NONE || target.Type() == V_ERROR) {
        answer(request.caller, 404, "Not Found", "No such function: " + functionPath);
        return;
    }

    std::shared_ptr<Macro2> macro = std::dynamic_pointer_cast<Macro2>(target.heldObject());
    vtype type = target.Type();
    bool executable = macro || type == V_FUNCTION || type == V_BINEXEC;
    // A path may also name a plain value, which is answered as its text without running anything.
    if (!executable) {
        answer(request.caller, 200, "OK", static_cast<std::string>(target));
        return;
    }
    PNewValue arguments(V_LIST);
    // Arguments follow the function's order, not the query's: for "(a,b)" the query "b=2&a=1&c=3"
    // gives the list 1, 2, and c is ignored. A missing name ends the request before anything runs.
    for (std::string const& name : parameterNames(macro ? PNewValue(macro) : target)) {
        auto found = std::find_if(parameters.begin(), parameters.end(),
                                  [&name](auto const& parameter) { return parameter.first == name; });
        if (found == parameters.end()) {
            answer(request.caller, 400, "BAD REQUEST", "Missing parameter: " + name);
            return;
        }
        arguments.push_back(found->second);
    }
    // The owner is what stands before the last dot: "lamp.on" runs with the value at ":lamp".
    // Without a dot the owner is empty.
    std::size_t dot = functionPath.rfind('.');
    PNewValue owner = dot == std::string::npos ? PNewValue() : System::globalVals[":" + functionPath.substr(0, dot)];
    if (type == V_FUNCTION) {
        // A bound method runs here, on the pump's thread.
        answerResult(request.caller, target.execute(true, owner, arguments));
        return;
    }
    // With false the call gives back a handle to the queued run, not its result; update asks for
    // the result by that handle.
    PNewValue handle = target.execute(false, owner, arguments);
    if (handle.Type() == V_ERROR || handle.Type() == V_NONE) {
        answer(request.caller, 500, "Internal Server Error", static_cast<std::string>(handle));
        return;
    }
    debugLine("running request added");
    Pending pending;
    // The caller moves on with the run, so nothing after this may answer through `request`.
    pending.caller = std::move(request.caller);
    pending.handle = static_cast<std::uint16_t>(static_cast<long long>(handle));
    // Counted from the moment the run is queued, so time spent waiting in `incoming` does not
    // shorten it.
    pending.deadline = Clock::now() + std::chrono::milliseconds(requestTimeoutMs);
    pendingResponses.push_back(std::move(pending));
}

PNewValue HTTPServer2::update(PNewValue&)
{
    bool const locked = accessMutex.try_lock_for(std::chrono::seconds(5));
    if (!locked) {
        {
            std::lock_guard guard(incomingLock);
            // Swapping keeps incomingLock held only briefly, so the listener can go on queueing
            // while these callers are answered.
            taken.swap(incoming);
        }
        for (Request& request : taken)
            answer(request.caller, 401, "PROBLEM", "Issue executing the macro, please try again");
        taken.clear();
        return Error::OK;
    }
    // Runs that ended are answered before new requests are dispatched: their
    // callers have waited longest, and each connection has only one request
    // at a time, so no connection's order changes.
    Clock::time_point now = Clock::now();
    std::size_t kept = 0;
    // Entries that stay are moved forward over the finished ones. With A, B, C and B finished, A
    // stays in slot 0, C moves to slot 1, `kept` ends at 2 and the erase drops the last slot.
    for (Pending& pending : pendingResponses) {
        PNewValue result;
        // Asked before the deadline is tested, so a run that has ended is answered with its result
        // even when it is late.
        if (IExec::getResult(pending.handle, result)) {
            debugLine("Sending Response");
            answerResult(pending.caller, result);
        } else if (now >= pending.deadline) {
            // Only the wait ends here: the entry is dropped, and this code does not stop the run.
            answer(pending.caller, 504, "Gateway Timeout", "");
        } else {
            // The others keep their order.
            if (&pendingResponses[kept] != &pending)
                pendingResponses[kept] = std::move(pending);
            ++kept;
        }
    }
    pendingResponses.erase(pendingResponses.begin() + static_cast<std::ptrdiff_t>(kept), pendingResponses.end());
    {
        std::lock_guard guard(incomingLock);
        taken.swap(incoming);
    }
    for (Request& request : taken)
        dispatch(request);
    // Has to be empty before the next swap, which would otherwise put answered requests back into
    // `incoming`.
    taken.clear();
    // Published after dispatch has added its new runs, since the listener and the workers see only
    // this number and never the vector.
    pendingCount = pendingResponses.size();
    accessMutex.unlock();
    // Unfinished runs are found by asking again, so updates are requested for as long as one is
    // left.
    if (!pendingResponses.empty())
        requestUpdate();
    return Error::OK;
}

} // namespace qv2core

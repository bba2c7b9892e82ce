#include "engine/binding/ObjFunction2.h"
#include "engine/io/HTTPClientT.h"
#include "engine/io/HTTPServer2.h"
#include "engine/script/IExec.h"
#include "engine/script/NativeLibrary.h"
#include "engine/value/Error.h"
#include "tests/support/ScriptText.h"
#include "tests/support/TestCA.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <utility>
#include <vector>

using namespace qv2core;
using namespace qvtest;

namespace {

// The functions requests call: "echo" reports the type and text of what it
// was given, "fail" returns an error value.
class LampTestDriver : public Driver {
public:
    std::string Idf() const override { return "lamptest"; }
    void init(IOCon* config) override
    {
        if (initDone)
            return;
        Driver::init(config);
        auto shared = std::dynamic_pointer_cast<LampTestDriver>(self());
        ObjFunction2<LampTestDriver>::Create(&LampTestDriver::echo, shared, "state", "echo");
        ObjFunction2<LampTestDriver>::Create(&LampTestDriver::echoBody, shared, "body", "echoBody");
        ObjFunction2<LampTestDriver>::Create(&LampTestDriver::fail, shared, "", "fail");
    }
    static std::string describe(PNewValue value)
    {
        std::string kind = value.Type() == V_STRING ? "text"
                           : value.Type() == V_BOOLEAN ? "bool"
                           : value.Type() == V_DOUBLE || value.Type() == V_FLOAT ? "double"
                           : value.Type() == V_MAP     ? "map"
                           : value.Type() <= V_INT64   ? "int"
                                                       : "other";
        return kind + ":" + static_cast<std::string>(value);
    }
    PNewValue echo(PNewValue& params) { return plainText(describe(params["state"])); }
    PNewValue echoBody(PNewValue& params)
    {
        PNewValue body = params["body"];
        if (body.Type() == V_MAP)
            return plainText("map state=" + describe(body["state"]));
        return plainText(describe(body));
    }
    PNewValue fail(PNewValue&) { return errorValue("boom"); }
};

class HTTPServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lamp = engine.addDriver<LampTestDriver>("light");
        server = engine.addDriver<HTTPServer2>("web");
        port = freeLoopbackPort();
        me()["cfg"]["port"] = static_cast<long long>(port);
        registerPath("lamp", "drv.light.echo");
        registerPath("post", "drv.light.echoBody");
        registerPath("fail", "drv.light.fail");
        registerPath("gone", "drv.nothing.here");
        registerPath("plain", "drv.light.cfg.note");
        me()["cfg"]; // keep
        PNewValue& light = *lamp;
        light["cfg"]["note"] = "just a value";
    }
    void start()
    {
        ASSERT_EQ(server->enable(), Error::OK);
        ASSERT_TRUE(waitForListener(port));
    }
    void TearDown() override { server->disable(); }
    PNewValue& me() { return *server; }
    void registerPath(std::string const& request, std::string const& function)
    {
        PNewValue p(V_MAP);
        p["requestPath"] = request;
        p["functionPath"] = function;
        server->registerRequest(p);
    }
    // Runs `work` on another thread while this one plays the pump.
    template <class Work>
    auto whilePumping(Work work)
    {
        auto done = std::async(std::launch::async, work);
        PNewValue none;
        while (done.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
            server->update(none);
            IExec::executeCode(nullptr);
        }
        return done.get();
    }
    // Sends raw bytes (in pieces, with a pause between them) and gives the
    // first response, or with `statusOnly` its status line.
    static std::string sendRaw(unsigned target, std::vector<std::string> const& pieces, int pauseMs,
                               bool statusOnly = true)
    {
        IOSocket socket = IOSocket::connectTCP("127.0.0.1", target, 2000);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0 && pauseMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            socket.write(pieces[i], 2000);
        }
        std::string response = readResponse(socket);
        return statusOnly ? response.substr(0, response.find("\r\n")) : response;
    }
    // One response: its head and the body its Content-Length announces.
    static std::string readResponse(IOSocket& socket)
    {
        std::string head;
        if (!socket.read(head, "\r\n\r\n", 20000))
            return head;
        head += "\r\n\r\n";
        std::size_t at = head.find("Content-Length: ");
        std::string body;
        if (at != std::string::npos) {
            std::uint64_t length = std::stoull(head.substr(at + 16));
            if (length > 0)
                socket.read(body, length, 20000);
        }
        return head + body;
    }
    std::string exchange(std::vector<std::string> pieces, int pauseMs = 0)
    {
        unsigned target = port;
        return whilePumping([target, pieces, pauseMs] { return sendRaw(target, pieces, pauseMs, false); });
    }
    // A GET through the engine's own HTTP client driver.
    std::string engineClientGet(std::string const& url, bool tls)
    {
        if (!client) {
            client = engine.addDriver<HTTPClientT>("httpclient");
            client->enable();
        }
        unsigned target = port;
        return whilePumping([this, url, tls, target] {
            PNewValue params(V_MAP);
            params["url"] = url;
            params["port"] = static_cast<long long>(target);
            params["async"] = false;
            return static_cast<std::string>(tls ? client->httpsGET(params) : client->httpGET(params));
        });
    }
    std::string get(std::string const& target) { return exchange({"GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n"}); }

    TestEngine engine;
    std::shared_ptr<LampTestDriver> lamp;
    std::shared_ptr<HTTPServer2> server;
    std::shared_ptr<HTTPClientT> client;
    unsigned port = 0;
};

// A connection to the server from the local address `from`; -1 when it
// failed.
int connectFrom(char const* from, unsigned port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What the server sent until it closed the connection (or `waitMs` passed);
// "<reset>" when it reset it with nothing sent.
std::string receiveUntilClosed(int fd, int waitMs = 20000)
{
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char buffer[4096];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && got.empty())
            return "<reset>";
        if (n <= 0)
            return got;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got + "<still open>";
}

// A response as the server writes it; a request of HTTP/1.1 keeps its
// connection unless it says otherwise.
std::string responseOf(int status, std::string const& reason, std::string const& body,
                       std::string const& connection = "keep-alive")
{
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: " + connection + "\r\n\r\n" + body;
}

TEST_F(HTTPServerTest, QueryParametersArriveAsData)
{
    start();
    struct Case {
        char const* target;
        int status;
        char const* reason;
        char const* body;
    } cases[] = {
        {"/lamp?state=1", 200, "OK", "int:1"},
        {"/lamp?state=-2.5", 200, "OK", "double:-2.5"},
        {"/lamp?state=true", 200, "OK", "bool:true"},
        {"/lamp?state=on", 200, "OK", "text:on"},
        {"/lamp?state=\"1\"", 200, "OK", "text:1"},
        {"/lamp?state=a%20b", 200, "OK", "text:a b"},
        {"/lamp?state=a%2Fb", 200, "OK", "text:a/b"},
        {"/lamp?state=:drv.light.cfg.note=1", 200, "OK", "text::drv.light.cfg.note=1"},
        {"/lamp?state=%3Adrv.light.cfg.note%3D1", 200, "OK", "text::drv.light.cfg.note=1"},
        {"/lamp?x=1&state=2&state=3", 200, "OK", "int:3"},
        // Escaped separators stay inside their name or value.
        {"/lamp?state=a%26b%3Dc", 200, "OK", "text:a&b=c"},
        {"/lamp?state=x%26state%3Dinjected", 200, "OK", "text:x&state=injected"},
        {"/lamp?st%61te=%221%22", 200, "OK", "text:1"},
        {"/lamp?state%3D1", 400, "BAD REQUEST", "Missing parameter: state"},
        {"/lamp", 400, "BAD REQUEST", "Missing parameter: state"},
        {"/other", 400, "No such request registered", ""},
        {"/gone", 404, "Not Found", "No such function: drv.nothing.here"},
        {"/fail", 500, "Internal Server Error", "Error(2): boom"},
        {"/plain", 200, "OK", "just a value"},
    };
    for (auto const& c : cases) {
        std::string response = get(c.target);
        EXPECT_EQ(response.substr(0, response.find("\r\n")),
                  "HTTP/1.1 " + std::to_string(c.status) + " " + c.reason)
            << c.target;
        if (c.status != 500) {
            EXPECT_EQ(response, responseOf(c.status, c.reason, c.body)) << c.target;
        }
    }
    // Nothing the requests sent ran as script.
    PNewValue& light = *lamp;
    EXPECT_EQ(static_cast<std::string>(light["cfg"]["note"]), "just a value");
}

TEST_F(HTTPServerTest, UnacceptableRequestsAnswer400)
{
    start();
    for (char const* request : {"PUT /lamp HTTP/1.1\r\n\r\n", "get /lamp HTTP/1.1\r\n\r\n",
                                "GET /lamp HTTP/1.1\r\nX: a\rY: b\r\n\r\n",
                                "POST /post HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n"})
        EXPECT_EQ(exchange({request}), responseOf(400, "Invalid request", "", "close")) << request;
}

// The body is read to the length its head declares and no further: what a
// client sends beyond it is never taken, so the client cannot deliver it
// all once the server has answered and closed.
TEST_F(HTTPServerTest, ABodyIsReadNoFurtherThanItsDeclaredLength)
{
    start();
    unsigned target = port;
    auto outcome = whilePumping([target] {
        int fd = connectFrom("127.0.0.1", target);
        std::string const head =
            "POST /post HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length: 10\r\nConnection: close\r\n\r\n";
        // The head alone first, so that the server reads the body from the
        // connection rather than from what came with the head; then the body
        // and a flood behind it in the same stream.
        (void)!::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::size_t const beyond = 64 << 20;
        std::atomic<std::size_t> delivered{0};
        std::thread flood([fd, &delivered] {
            std::string block(1 << 20, 'z');
            block.replace(0, 10, "0123456789");
            while (delivered < beyond) {
                ssize_t n = ::send(fd, block.data(), block.size(), MSG_NOSIGNAL);
                if (n <= 0)
                    return;
                delivered += static_cast<std::size_t>(n);
                block.assign(block.size(), 'z');
            }
        });
        std::string response = receiveUntilClosed(fd);
        ::shutdown(fd, SHUT_RDWR); // ends a flood the server did not end
        flood.join();
        ::close(fd);
        return std::make_pair(response, delivered < beyond);
    });
    EXPECT_EQ(outcome.first, responseOf(200, "OK", "text:0123456789", "close"));
    EXPECT_TRUE(outcome.second) << "the server took every byte sent beyond the body";
}

// Each caller's handshake and request are read side by side: callers that
// connect and say nothing hold up no request, plain or TLS.
TEST_F(HTTPServerTest, SilentCallersHoldUpNoRequest)
{
    TestCA ca;
    ASSERT_TRUE(ca.ok());
    for (bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        me()["cfg"]["secure"] = tls;
        me()["cfg"]["certFile"] = ca.certFile();
        me()["cfg"]["keyFile"] = ca.keyFile();
        start();
        std::vector<int> silent;
        for (int i = 0; i < 6; ++i)
            silent.push_back(connectFrom("127.0.0.1", port));
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // let the server take them first
        if (tls) {
            std::string previousTrust = IOSocket::trustFile();
            IOSocket::setTrustFile(ca.caFile());
            EXPECT_EQ(engineClientGet("https://localhost/lamp?state=7", true), "int:7");
            IOSocket::setTrustFile(previousTrust);
        } else {
            EXPECT_EQ(get("/lamp?state=7"), responseOf(200, "OK", "int:7"));
        }
        for (int fd : silent)
            ::close(fd);
        server->disable();
    }
}

// Connections are served side by side: a caller that sends half a request
// and stalls holds up no other, which meanwhile has two requests answered on
// its one kept-alive connection; the stalled request is answered once it
// ends.
TEST_F(HTTPServerTest, AStalledRequestHoldsUpNoOtherConnection)
{
    start();
    unsigned target = port;
    auto answers = whilePumping([target] {
        IOSocket stalled = IOSocket::connectTCP("127.0.0.1", target, 2000);
        stalled.write("GET /lamp?state=1 HTTP/1.1\r\nHo", 2000);
        IOSocket other = IOSocket::connectTCP("127.0.0.1", target, 2000);
        std::vector<std::string> got;
        for (std::string state : {"2", "3"}) {
            other.write("GET /lamp?state=" + state + " HTTP/1.1\r\nHost: x\r\n\r\n", 2000);
            got.push_back(readResponse(other));
        }
        stalled.write("st: x\r\n\r\n", 2000);
        got.push_back(readResponse(stalled));
        return got;
    });
    EXPECT_EQ(answers, (std::vector<std::string>{responseOf(200, "OK", "int:2"), responseOf(200, "OK", "int:3"),
                                                 responseOf(200, "OK", "int:1")}));
}

// Requests sent one behind the other on a connection are answered in their
// order, also when the first waits for a queued run and the next is answered
// at once; the connection closes after the request that asks for it.
TEST_F(HTTPServerTest, RequestsOfOneConnectionAreAnsweredInTheirOrder)
{
    System::globalVals["calc"] = compileScript("func(a) { return(a * 2) }");
    registerPath("calc", "calc");
    start();
    unsigned target = port;
    std::string all = whilePumping([target] {
        int fd = connectFrom("127.0.0.1", target);
        std::string const requests = "GET /calc?a=21 HTTP/1.1\r\n\r\n"
                                     "GET /lamp?state=5 HTTP/1.1\r\n\r\n"
                                     "GET /lamp?state=6 HTTP/1.1\r\nConnection: close\r\n\r\n"
                                     "GET /lamp?state=7 HTTP/1.1\r\n\r\n";
        (void)!::send(fd, requests.data(), requests.size(), MSG_NOSIGNAL);
        std::string got = receiveUntilClosed(fd);
        ::close(fd);
        return got;
    });
    EXPECT_EQ(all, responseOf(200, "OK", "42") + responseOf(200, "OK", "int:5") +
                       responseOf(200, "OK", "int:6", "close"));
}

// The connection stays open after the answer as the request's version and
// Connection field have it.
TEST_F(HTTPServerTest, KeepAliveFollowsTheRequest)
{
    start();
    struct Case {
        char const* version;
        char const* field;
        bool keeps;
    } cases[] = {
        {"HTTP/1.1", "", true},
        {"HTTP/1.1", "Connection: close\r\n", false},
        {"HTTP/1.1", "Connection: keep-alive, Close\r\n", false},
        {"HTTP/1.0", "", false},
        {"HTTP/1.0", "Connection: Keep-Alive\r\n", true},
    };
    unsigned target = port;
    for (Case const& c : cases) {
        std::string request = "GET /lamp?state=1 " + std::string(c.version) + "\r\n" + c.field + "\r\n";
        bool const keeps = c.keeps;
        auto outcome = whilePumping([target, request, keeps] {
            IOSocket socket = IOSocket::connectTCP("127.0.0.1", target, 2000);
            socket.write(request, 2000);
            std::string first = readResponse(socket);
            // A kept connection answers a second request; another one is
            // closed after its first answer.
            if (keeps)
                socket.write("GET /lamp?state=2 HTTP/1.1\r\nConnection: close\r\n\r\n", 2000);
            // The socket closes itself when its read met the end.
            return std::make_pair(first, socket.fd() < 0 ? std::string() : receiveUntilClosed(socket.fd()));
        });
        SCOPED_TRACE(request);
        if (c.keeps) {
            EXPECT_EQ(outcome.first, responseOf(200, "OK", "int:1"));
            EXPECT_EQ(outcome.second, responseOf(200, "OK", "int:2", "close"));
        } else {
            EXPECT_EQ(outcome.first, responseOf(200, "OK", "int:1", "close"));
            EXPECT_EQ(outcome.second, "");
        }
    }
}

// An answer the caller does not read waits for it without holding up the
// pump: another caller is served meanwhile, and the first still gets its
// whole answer once it reads.
TEST_F(HTTPServerTest, ACallerThatStopsReadingHoldsUpNoOther)
{
    std::string const large(16 << 20, 'n');
    PNewValue& light = *lamp;
    light["cfg"]["note"] = large;
    start();
    unsigned target = port;
    auto outcome = whilePumping([target] {
        IOSocket reader = IOSocket::connectTCP("127.0.0.1", target, 2000);
        reader.write("GET /plain HTTP/1.1\r\n\r\n", 2000);
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // its answer is written first
        std::string other = sendRaw(target, {"GET /lamp?state=1 HTTP/1.1\r\n\r\n"}, 0, false);
        return std::make_pair(other, readResponse(reader));
    });
    EXPECT_EQ(outcome.first, responseOf(200, "OK", "int:1"));
    EXPECT_EQ(outcome.second.size(), responseOf(200, "OK", large).size());
    EXPECT_TRUE(outcome.second == responseOf(200, "OK", large));
}

// Whether the connection is still open: nothing came and it did not end.
bool stillOpen(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
}

// Forty callers from five addresses connect and send nothing; a real request
// is answered at once while they stay connected.
TEST_F(HTTPServerTest, FortyIdleCallersFromFiveAddressesHoldUpNoRequest)
{
    start();
    std::vector<std::pair<int, std::chrono::steady_clock::time_point>> idle;
    for (char const* from : {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"})
        for (int i = 0; i < 8; ++i) {
            idle.emplace_back(connectFrom(from, port), std::chrono::steady_clock::now());
            ASSERT_GE(idle.back().first, 0) << from << " " << i;
        }
    auto const begin = std::chrono::steady_clock::now();
    EXPECT_EQ(get("/lamp?state=1"), responseOf(200, "OK", "int:1"));
    // A hang guard, far above what the answer takes.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(HTTPServer2::HeaderTimeoutMs));
    // None was closed to make room: one that is closed had its time for a
    // request (a loaded machine may take that long for this test).
    for (auto const& [fd, connected] : idle) {
        if (!stillOpen(fd)) {
            EXPECT_GE(std::chrono::steady_clock::now() - connected,
                      std::chrono::milliseconds(HTTPServer2::HeaderTimeoutMs));
        }
        ::close(fd);
    }
}

// One address gets only its share of the connections: a new caller from it
// takes the place of its connection idle the longest and is answered, and
// a caller that sends nothing is closed after the header time-out.
TEST_F(HTTPServerTest, AnAddressAtItsShareMakesRoomWithItsLongestIdleConnection)
{
    start();
    std::vector<int> held;
    for (std::size_t i = 0; i < HTTPServer2::MaxCallersPerAddress; ++i) {
        held.push_back(connectFrom("127.0.0.2", port));
        // Taken one after the other, so that they are idle since in turn.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    unsigned const target = port;
    std::string const answer = whilePumping([target] {
        int fd = connectFrom("127.0.0.2", target);
        std::string const request = "GET /lamp?state=1 HTTP/1.1\r\nConnection: close\r\n\r\n";
        (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        std::string got = receiveUntilClosed(fd);
        ::close(fd);
        return got;
    });
    EXPECT_EQ(answer, responseOf(200, "OK", "int:1", "close"));
    // Closed to make room, with nothing said (one past its time would have
    // been answered 400).
    EXPECT_EQ(receiveUntilClosed(held.front(), 2000), "");
    // The others are answered 400 and closed once their time is over.
    EXPECT_NE(receiveUntilClosed(held.back(), static_cast<int>(HTTPServer2::HeaderTimeoutMs) + 5000).find("400"),
              std::string::npos);
    for (int fd : held)
        ::close(fd);
}

TEST_F(HTTPServerTest, RootListsTheRegisteredPaths)
{
    start();
    std::string response = get("/");
    EXPECT_EQ(response.substr(0, response.find("\r\n")), "HTTP/1.1 201 OK");
    EXPECT_NE(response.find("drv.light.echo"), std::string::npos);

    PNewValue p(V_MAP);
    p["requestPath"] = "lamp";
    server->deregisterRequest(p);
    EXPECT_EQ(get("/lamp?state=1"), responseOf(400, "No such request registered", ""));
}

TEST_F(HTTPServerTest, BodiesReachTheBodyParameter)
{
    start();
    auto post = [](std::string const& type, std::string const& body) {
        return "POST /post HTTP/1.1\r\nContent-Type: " + type + "\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    struct Case {
        std::string request;
        char const* body;
    } cases[] = {
        {post("application/json", "{\"state\":1}"), "map state=int:1"},
        {post("application/json", "{\"state\":\":drv.light.cfg.note=1\"}"), "map state=text::drv.light.cfg.note=1"},
        {post("text/plain", "{\"state\":1}"), "text:{\"state\":1}"},
        {"POST /post HTTP/1.1\r\ncontent-type: text/plain\r\ntransfer-encoding: chunked\r\n\r\n"
         "4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n",
         "text:Wikipedia"},
        {"POST /post?body=q HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length: 3\r\n\r\nabc", "text:q"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(exchange({c.request}), responseOf(200, "OK", c.body)) << c.request;
}

// A request that arrives slowly, in pieces, is read until head and body are
// complete.
TEST_F(HTTPServerTest, SlowRequestsAreReadToTheirEnd)
{
    start();
    std::string response = exchange({"POST /post HTTP/1.1\r\nContent-Type: text/plain\r\n",
                                     "Content-Length: 5\r\n\r\nhe", "llo"},
                                    1200);
    EXPECT_EQ(response, responseOf(200, "OK", "text:hello"));
}

TEST_F(HTTPServerTest, AccessTokenAndOrigin)
{
    me()["cfg"]["accessToken"] = "s3cret";
    me()["cfg"]["allowOrigin"] = "https://panel.example";
    start();
    EXPECT_EQ(get("/lamp?state=1").substr(0, 29), "HTTP/1.1 401 Unauthorized\r\nCo");
    std::string response = exchange({"GET /lamp?state=1 HTTP/1.1\r\nAuthorization: Bearer wrong!\r\n\r\n"});
    EXPECT_EQ(response.substr(0, response.find("\r\n")), "HTTP/1.1 401 Unauthorized");
    response = exchange({"GET /lamp?state=1 HTTP/1.1\r\nauthorization: Bearer s3cret\r\n\r\n"});
    EXPECT_EQ(response, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nAccess-Control-Allow-Origin: https://panel.example\r\n"
                        "Connection: keep-alive\r\n\r\nint:1");
}

TEST_F(HTTPServerTest, AnAccessTokenAScriptWritesReadsHiddenAtOnceAndStillGuardsTheServer)
{
    PNewValue seen = runScript(":{drv.web.cfg.accessToken = \"s3cret\"; out = drv.web.cfg.accessToken}");
    EXPECT_EQ(static_cast<std::string>(seen), "***");
    start();
    EXPECT_EQ(get("/lamp?state=1").substr(0, 25), "HTTP/1.1 401 Unauthorized");
    std::string response = exchange({"GET /lamp?state=1 HTTP/1.1\r\nAuthorization: Bearer s3cret\r\n\r\n"});
    EXPECT_EQ(response.substr(0, response.find("\r\n")), "HTTP/1.1 200 OK");
}

TEST_F(HTTPServerTest, SettingsOfANewServer)
{
    EXPECT_EQ(static_cast<std::string>(me()["cfg"]["bindAddress"]), "127.0.0.1");
    EXPECT_EQ(static_cast<std::string>(me()["cfg"]["allowOrigin"]), "");
    for (long long bad : {0LL, 70000LL}) {
        me()["cfg"]["port"] = bad;
        EXPECT_EQ(server->enable().Type(), V_ERROR) << bad;
    }
}

TEST_F(HTTPServerTest, EngineClientAgainstEngineServer)
{
    start();
    EXPECT_EQ(engineClientGet("http://127.0.0.1/lamp?state=7", false), "int:7");
    EXPECT_EQ(client->lastStatus(), 200);
}

TEST_F(HTTPServerTest, CurlAsClient)
{
    start();
    ChildProcess curl({"curl", "-s", "-i", "--max-time", "20", "-H", "Content-Type: application/json",
                       "--data-binary", "{\"state\":\"x\"}", "http://127.0.0.1:" + std::to_string(port) + "/post"});
    ASSERT_TRUE(curl.started());
    PNewValue none;
    int status = -1;
    for (int i = 0; i < 20000 && (status = curl.waitExit(2)) == -1; ++i) {
        server->update(none);
        IExec::executeCode(nullptr);
    }
    EXPECT_EQ(status, 0);
    std::string output = curl.output();
    EXPECT_EQ(output.substr(0, output.find("\r\n")), "HTTP/1.1 200 OK");
    EXPECT_NE(output.find("\r\n\r\nmap state=text:x"), std::string::npos) << output;
}

// Compiled code is queued in the script machine and answered on the update
// after its run ends; a run past the deadline answers 504, and requests
// beyond the bound of waiting ones answer 503.
TEST_F(HTTPServerTest, QueuedRunsAreAnsweredWhenTheyEnd)
{
    System::globalVals["calc"] = compileScript("func(a) { return(a * 2) }");
    System::globalVals["spin"] = compileScript("func() { while (true) { } }");
    registerPath("calc", "calc");
    registerPath("spin", "spin");
    me()["cfg"]["requestTimeout"] = 1000;
    me()["cfg"]["maxPending"] = 1;
    start();
    EXPECT_EQ(get("/calc?a=21"), responseOf(200, "OK", "42"));
    EXPECT_EQ(get("/calc"), responseOf(400, "BAD REQUEST", "Missing parameter: a"));
    unsigned target = port;
    std::string both = whilePumping([target] {
        std::string spin = "GET /spin HTTP/1.1\r\n\r\n";
        auto first = std::async(std::launch::async, [&] { return sendRaw(target, {spin}, 0); });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::string second = sendRaw(target, {spin}, 0);
        return first.get() + " | " + second;
    });
    EXPECT_EQ(both, "HTTP/1.1 504 Gateway Timeout | HTTP/1.1 503 Service Unavailable");
}

// A compiled function's parameters are matched by their bare names: the
// marks of a reference or a rest parameter are no part of them.
TEST_F(HTTPServerTest, CompiledParametersAreMatchedByTheirNames)
{
    System::globalVals["sum"] = compileScript("func(a, *b, c...) { return(a + b) }");
    registerPath("sum", "sum");
    start();
    struct Case {
        char const* target;
        std::string response;
    } const cases[] = {
        {"/sum?c=3&b=2&a=1", responseOf(200, "OK", "3")},
        {"/sum?a=1&c=3", responseOf(400, "BAD REQUEST", "Missing parameter: b")},
        {"/sum?a=1&*b=2&c=3", responseOf(400, "BAD REQUEST", "Missing parameter: b")},
        {"/sum?a=1&b=2", responseOf(400, "BAD REQUEST", "Missing parameter: c")},
        {"/sum?a=1&b=2&c...=3", responseOf(400, "BAD REQUEST", "Missing parameter: c")},
    };
    for (auto const& c : cases)
        EXPECT_EQ(get(c.target), c.response) << c.target;
}

TEST_F(HTTPServerTest, TlsServerAndTlsClient)
{
    TestCA ca;
    ASSERT_TRUE(ca.ok());
    me()["cfg"]["secure"] = true;
    me()["cfg"]["certFile"] = ca.certFile();
    me()["cfg"]["keyFile"] = ca.keyFile();
    start();
    std::string previousTrust = IOSocket::trustFile();
    IOSocket::setTrustFile(ca.caFile());
    std::string body = engineClientGet("https://localhost/lamp?state=tls", true);
    IOSocket::setTrustFile(previousTrust);
    EXPECT_EQ(body, "text:tls");
}

} // namespace

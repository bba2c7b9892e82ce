/*
 * Runs an HTTP client against small servers on the loopback interface and checks the bytes it
 * sends, the bodies and status codes it returns, and its limits on size and time. Two servers on
 * their own threads play the other side: one follows a script and records requests, the other
 * keeps sending until its caller leaves. Each listens before its constructor returns, so a test
 * builds the server, passes its port to a request and compares the result as text. The last test
 * does the same with Python's http.server. Synchronous calls return the body directly,
 * asynchronous ones deliver it through update.
 */
#include "engine/io/HTTPClientT.h"
#include "engine/io/IOSocket.h"
#include "engine/value/Error.h"
#include "tests/support/ResultText.h"
#include "tests/support/TempDir.h"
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
#include <fstream>
#include <thread>

using namespace qv2core;
using namespace qvtest;

namespace {

// A raw-socket HTTP server on 127.0.0.1 that answers each connection with
// scripted bytes, sent in pieces. After its answer it keeps the connection
// open until the client closes it (or `holdMs` passes), so a client that
// waits for the end of the stream instead of the end of the body shows as
// `serverClosedFirst`.
class HttpFakeServer {
public:
    // One Answer serves one connection, in vector order, so a test lists one for each request it
    // wants served. A default Answer sends no bytes and just holds the connection open.
    struct Answer {
        std::vector<std::string> pieces;
        int pauseMs = 0;         // between pieces
        bool close = false;      // close right after the last piece
        // The pointee must outlive the server, whose thread reads it until the destructor has
        // joined.
        std::atomic<bool>* release = nullptr; // wait for this before answering
    };

    explicit HttpFakeServer(std::vector<Answer> answers) : answers(std::move(answers))
    {
        listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // The zeroed address leaves the port at 0, so the system picks a free one at bind;
        // getsockname then reads it back for `port`.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listenFd, 8);
        socklen_t length = sizeof address;
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        // Started last: the socket already listens and `port` is set, so a client may connect as
        // soon as the constructor returns, even before the thread reaches accept.
        thread = std::thread([this] { serve(); });
    }
    ~HttpFakeServer()
    {
        // The waits of the server thread check `stop` about every 20 ms, so the join need not sit
        // out the full hold time. The listening socket is closed after the join because the thread
        // may still be polling it.
        stop = true;
        thread.join();
        ::close(listenFd);
    }

    std::vector<std::string> requests() const
    {
        // Returns a copy under the lock, since the server thread may append another request
        // meanwhile.
        std::lock_guard guard(lock);
        return received;
    }

    unsigned port = 0;
    std::atomic<int> answered{0};
    std::atomic<bool> serverClosedFirst{false};
    // Read by the server thread once an answer is out, so a test that changes it does so before
    // sending its request.
    int holdMs = 20000;

private:
    // Waits in slices of 20 ms so that `stop` is noticed early. A peer that has closed also counts
    // as readable; the read that follows then returns 0, which is how callers tell a close from
    // data.
    bool waitReadable(int fd, int ms)
    {
        for (int waited = 0; waited < ms && !stop; waited += 20) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0)
                return true;
        }
        return false;
    }
    void serve()
    {
        for (Answer& answer : answers) {
            if (!waitReadable(listenFd, 20000))
                return;
            int fd = ::accept(listenFd, nullptr, nullptr);
            std::string request;
            char buffer[4096];
            // A head may arrive over several reads, so bytes are gathered until the blank line. A
            // close, an error or 5 s of silence ends the loop with whatever has come.
            while (request.find("\r\n\r\n") == std::string::npos && waitReadable(fd, 5000)) {
                ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            // The rest of a body the head announces.
            std::size_t headEnd = request.find("\r\n\r\n");
            std::size_t lengthAt = request.find("Content-Length: ");
            if (headEnd != std::string::npos && lengthAt != std::string::npos && lengthAt < headEnd) {
                // 16 is the length of "Content-Length: " and 4 that of the blank line's
                // "\r\n\r\n"; stoul stops at the line's "\r". For a body of "{}" this gives
                // headEnd + 4 + 2. Part of the body may already have come with the head, hence the
                // comparison with the whole size.
                std::size_t want = headEnd + 4 + std::stoul(request.substr(lengthAt + 16));
                while (request.size() < want && waitReadable(fd, 5000)) {
                    ssize_t n = ::read(fd, buffer, sizeof buffer);
                    if (n <= 0)
                        break;
                    request.append(buffer, static_cast<std::size_t>(n));
                }
            }
            {
                // Recorded before the answer goes out, so a client that has its response finds its
                // request in requests().
                std::lock_guard guard(lock);
                received.push_back(request);
            }
            // Holds the answer back until the test sets the flag, for at most 1000 steps of 20 ms,
            // about 20 s.
            if (answer.release)
                for (int i = 0; i < 1000 && !*answer.release && !stop; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            for (std::string const& piece : answer.pieces) {
                // The pause comes before each piece, the first included, so the pieces tend to
                // reach the client in separate reads.
                if (answer.pauseMs)
                    std::this_thread::sleep_for(std::chrono::milliseconds(answer.pauseMs));
                (void)!::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
            }
            ++answered;
            if (!answer.close) {
                bool clientClosed = false;
                // Further bytes from the client are read and dropped, and each read starts the
                // hold time anew; a read of 0 or less means the client has gone.
                while (!clientClosed && waitReadable(fd, holdMs)) {
                    ssize_t n = ::read(fd, buffer, sizeof buffer);
                    clientClosed = n <= 0;
                }
                // Set before the close below, so a client that was waiting for the end of the
                // stream finds the flag already true when it returns.
                if (!clientClosed)
                    serverClosedFirst = true;
            }
            ::close(fd);
        }
    }

    std::vector<Answer> answers;
    int listenFd = -1;
    std::thread thread;
    std::atomic<bool> stop{false};
    mutable std::mutex lock;
    std::vector<std::string> received;
};

// A server on 127.0.0.1 that answers its one caller with `head` and then
// sends `piece` again and again, `pauseMs` apart, until the caller goes or
// `budget` bytes are out.
class HttpFloodServer {
public:
    HttpFloodServer(std::string head, std::string piece, int pauseMs)
        : head(std::move(head)), piece(std::move(piece)), pauseMs(pauseMs)
    {
        listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listenFd, 1);
        socklen_t length = sizeof address;
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        thread = std::thread([this] { serve(); });
    }
    ~HttpFloodServer()
    {
        // There is no stop flag here: the join waits until the caller has closed, the budget is
        // used up, or no one has connected for 20 s.
        thread.join();
        ::close(listenFd);
    }

    unsigned port = 0;
    // 256 MiB, far above the 1 MiB cap the test sets, so a client that ignored its cap would still
    // come to an end.
    static constexpr std::size_t budget = 256 << 20;

private:
    void serve()
    {
        pollfd p{listenFd, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0)
            return;
        int fd = ::accept(listenFd, nullptr, nullptr);
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        std::size_t sent = 0;
        // MSG_NOSIGNAL turns a send to a closed peer into an error return, which ends the loop;
        // without it SIGPIPE could kill the test process.
        bool going = ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) > 0;
        while (going && sent < budget) {
            if (pauseMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            ssize_t n = ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
            going = n > 0;
            // Counts the bytes the socket took, which may be fewer than the piece holds; the head
            // is not counted.
            sent += going ? static_cast<std::size_t>(n) : 0;
        }
        ::close(fd);
    }

    std::string head, piece;
    int pauseMs;
    int listenFd = -1;
    std::thread thread;
};

class HTTPClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client = engine.addDriver<HTTPClientT>("httpclient");
        ASSERT_EQ(client->enable(), Error::OK);
    }
    // Builds the parameter map that httpGET and httpPOST take. The server's port travels in
    // "port", apart from the URL, so URLs can stay fixed while the port changes with each server.
    PNewValue args(std::string const& url, unsigned port, PNewValue header = PNewValue(), std::string type = "",
                   std::string content = "", bool async = false)
    {
        PNewValue params(V_MAP);
        params["url"] = url;
        params["port"] = static_cast<long long>(port);
        params["header"] = header;
        params["type"] = type;
        params["content"] = content;
        params["async"] = async;
        return params;
    }
    void setTimeout(long long ms)
    {
        PNewValue p(V_MAP);
        p["timeout(ms)"] = ms;
        client->changeTimeout(p);
    }

    PNewValue clientMember(char const* group, char const* key)
    {
        // The client is itself a PNewValue, so its "cfg" and "var" groups can be read by index
        // like those of any map.
        PNewValue& me = *client;
        return me[group][key];
    }

    // Declared before `client`, so the fixture lets go of its client pointer before the engine is
    // destroyed.
    TestEngine engine;
    std::shared_ptr<HTTPClientT> client;
};

TEST_F(HTTPClientTest, ANewClientHasTheDefaultTimeoutAndMostResponseSize)
{
    EXPECT_EQ(static_cast<long long>(clientMember("cfg", "timeout")), 5000);
    EXPECT_EQ(static_cast<long long>(clientMember("cfg", "maxResponseSize")), 16 << 20);
}

TEST_F(HTTPClientTest, RequestsAreWrittenExactly)
{
    // Two answers for two connections. Neither closes by itself, so the second request is accepted
    // once the client has closed the first connection.
    HttpFakeServer server({{{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}},
                           {{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}}});
    PNewValue header(V_MAP);
    header["Accept"] = "text/plain";
    PNewValue get = args("http://127.0.0.1/cm?cmnd=Power%201", server.port, header);
    EXPECT_EQ(resultText(client->httpGET(get)), "");
    // The URL names port 8080 but the request must reach server.port: the "port" parameter wins,
    // and the Host line carries no port.
    PNewValue post = args("127.0.0.1:8080/a", server.port, PNewValue(), "application/json", "{}");
    EXPECT_EQ(resultText(client->httpPOST(post)), "");
    std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The target goes out as given, with "%20" neither decoded nor escaped again, and the caller's
    // own header comes after the built-in ones.
    EXPECT_EQ(requests[0], "GET /cm?cmnd=Power%201 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                           "Accept: text/plain\r\n\r\n");
    // Exactly Content-Length bytes follow the head.
    EXPECT_EQ(requests[1], "POST /a HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                           "User-Agent: quorvel\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
}

// Scheme and port are both dropped from the host, and a URL without a path gets the target "/".
TEST(HTTPClientUrl, HostAndTarget)
{
    struct Case {
        char const* url;
        char const* host;
        char const* target;
    } cases[] = {
        {"http://10.0.0.2/cm?x=1", "10.0.0.2", "/cm?x=1"},
        {"10.0.0.2/cm?x=1", "10.0.0.2", "/cm?x=1"},
        {"host", "host", "/"},
        {"host:8080/x", "host", "/x"},
        {"https://h:1/a/b", "h", "/a/b"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(extractHostname(c.url), c.host) << c.url;
        EXPECT_EQ(extractPath(c.url), c.target) << c.url;
    }
    // The port goes between host and path. A missing scheme is added from the last argument, no
    // "/" is appended, and 443 is written out even for https.
    EXPECT_EQ(HTTPClientT::prepareURL("http://h/x", 8080, false), "http://h:8080/x");
    EXPECT_EQ(HTTPClientT::prepareURL("h", 443, true), "https://h:443");
}

// Each response is delimited by its own framing while the server keeps the
// connection open; a client that waited for the end of the stream would be
// seen as the server closing first.
TEST_F(HTTPClientTest, ReadsStopAtTheEndOfTheBody)
{
    // Covers header names in lower case, a body split across sends, an error status that still
    // returns its body, chunks of 4 and 5 bytes joined into 9 with a split inside the first, and a
    // 204 that ends at its head without any length.
    struct Case {
        std::vector<std::string> pieces;
        char const* body;
        int status;
    } cases[] = {
        {{"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc"}, "abc", 200},
        {{"HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\nhe", "llo"}, "hello", 200},
        {{"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot there"}, "not there", 404},
        {{"HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n4\r\nWi", "ki\r\n5\r\npedia\r\n", "0\r\n\r\n"},
         "Wikipedia", 200},
        {{"HTTP/1.1 204 No Content\r\n\r\n"}, "", 204},
    };
    // Must exceed the server's hold of 20 s: otherwise a client waiting for the end of the stream
    // would time out before serverClosedFirst is set.
    setTimeout(60000);
    for (auto const& c : cases) {
        HttpFakeServer server({{c.pieces, 30}});
        PNewValue get = args("127.0.0.1/x", server.port);
        EXPECT_EQ(resultText(client->httpGET(get)), c.body);
        EXPECT_EQ(client->lastStatus(), c.status);
        EXPECT_FALSE(server.serverClosedFirst) << c.body;
    }
}

TEST_F(HTTPClientTest, ABodyWithoutFramingEndsWithTheStream)
{
    HttpFakeServer server({{{"HTTP/1.0 200 OK\r\n\r\nall ", "of it"}, 30, true}});
    setTimeout(60000);
    PNewValue get = args("127.0.0.1/", server.port);
    EXPECT_EQ(resultText(client->httpGET(get)), "all of it");
}

TEST_F(HTTPClientTest, FailuresAreReported)
{
    setTimeout(300);
    {
        HttpFakeServer silent({HttpFakeServer::Answer{}});
        // Longer than the client's 300 ms, so it is the client's time-out that ends the call and
        // not a close by the server.
        silent.holdMs = 2000;
        PNewValue get = args("127.0.0.1/", silent.port);
        EXPECT_EQ(resultText(client->httpGET(get)), "E:HTTP no response");
    }
    {
        // A head longer than any the client takes is not read to its end.
        std::string const head = "HTTP/1.0 200 OK\r\nX-Long: " + std::string(IOSocket::DefaultMaxLineBytes, 'x');
        // The X-Long line passes DefaultMaxLineBytes by the 8 bytes of "X-Long: ". The server
        // closes at once, so the error stems from the length and not from a wait.
        HttpFakeServer oversized({{{head + "\r\n\r\nbody"}, 0, true}});
        PNewValue get = args("127.0.0.1/", oversized.port);
        EXPECT_EQ(resultText(client->httpGET(get)), "E:HTTP no response");
    }
    unsigned closedPort = freeLoopbackPort();
    PNewValue get = args("127.0.0.1/", closedPort);
    EXPECT_EQ(resultText(client->httpGET(get)), "E:Failed to connect to server");
}

// A response is read no further than the client's most (":cfg.maxResponseSize")
// and no longer than its time-out, whatever the server sends.
TEST_F(HTTPClientTest, AnEndlessResponseStaysWithinTheCapAndTheTimeOut)
{
    // Lowers the cap to 1 MiB, so 16 blocks of 64 KiB fill it and one more goes over; enable is
    // called again after the change.
    client->member("cfg")["maxResponseSize"] = 1 << 20;
    ASSERT_EQ(client->enable(), Error::OK);
    std::string const block(64 << 10, 'x');
    struct Case {
        char const* label;
        std::string head;
        std::string piece;
        int pauseMs;
        long long timeoutMs;
        bool tooLarge; // else: what came within the time-out
    } const cases[] = {
        {"no framing", "HTTP/1.1 200 OK\r\n\r\n", block, 0, 60000, true},
        {"chunks without end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
         "10000\r\n" + block + "\r\n", 0, 60000, true},
        {"a length beyond the most", "HTTP/1.1 200 OK\r\nContent-Length: 104857600\r\n\r\n", block, 0, 60000, true},
        {"a trickle without end", "HTTP/1.1 200 OK\r\n\r\n", "xxxx", 20, 300, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        setTimeout(c.timeoutMs);
        HttpFloodServer server(c.head, c.piece, c.pauseMs);
        PNewValue get = args("127.0.0.1/", server.port);
        std::string result = resultText(client->httpGET(get));
        if (c.tooLarge) {
            EXPECT_EQ(result, "E:HTTP response too large");
        } else {
            // Four bytes every 20 ms make some 60 bytes in 300 ms, far below the cap. A time-out
            // in the middle of the body thus yields the part received, made up of body bytes
            // alone, and not an error.
            EXPECT_FALSE(result.empty());
            EXPECT_LT(result.size(), std::size_t(1) << 20);
            EXPECT_EQ(result.find_first_not_of('x'), std::string::npos);
        }
    }
}

TEST_F(HTTPClientTest, LineBreaksInUrlOrHeaderAreRefusedBeforeConnecting)
{
    HttpFakeServer server({});
    PNewValue injected(V_MAP);
    injected["X"] = "a\r\nEvil: 1";
    PNewValue badName(V_MAP);
    badName["X\nY"] = "1";
    // One case each for the target, a header value, a header name and the content type. The name
    // holds a lone "\n", which must be refused just like "\r\n".
    PNewValue cases[] = {
        args("127.0.0.1/a\r\nEvil: 1", server.port),
        args("127.0.0.1/a", server.port, injected),
        args("127.0.0.1/a", server.port, badName),
        args("127.0.0.1/a", server.port, PNewValue(), "text/plain\r\nEvil: 1", "x"),
    };
    for (PNewValue& c : cases)
        EXPECT_EQ(resultText(client->httpPOST(c)), "E:Invalid character in URL or header");
    EXPECT_TRUE(server.requests().empty());
}

// Asynchronous requests queue on the worker: a second call returns at once
// while the first is still unanswered, and results reach ":var.result" only
// when update runs, one per update.
TEST_F(HTTPClientTest, AsyncResultsArriveThroughUpdate)
{
    // Declared before the server, which keeps a pointer to it until its thread has been joined.
    std::atomic<bool> release{false};
    HttpFakeServer server({{{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfirst"}, 0, false, &release},
                           {{"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecond"}}});
    {
        // The call's parameters end before the worker sends the request.
        PNewValue trace(V_MAP);
        trace["X-Trace"] = "t1";
        PNewValue first = args("127.0.0.1/1", server.port, trace, "", "", true);
        EXPECT_EQ(resultText(client->httpGET(first)), "OK");
    }
    PNewValue second = args("127.0.0.1/2", server.port, PNewValue(), "", "", true);
    EXPECT_EQ(resultText(client->httpGET(second)), "OK");
    // The server is still waiting for `release`, so both calls have returned without any response.
    EXPECT_EQ(server.answered, 0);
    release = true;
    for (int i = 0; i < 1000 && server.answered < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // An ASSERT, because requests()[0] below needs at least one recorded request.
    ASSERT_EQ(server.answered, 2);
    // The header map of the call reached the wire after the call had ended.
    EXPECT_NE(server.requests()[0].find("\r\nX-Trace: t1\r\n"), std::string::npos);
    // Finished, but nothing delivered before the pump's update.
    EXPECT_EQ(clientMember("var", "result").Type(), V_NONE);

    std::vector<std::string> seen;
    PNewValue none;
    // `answered` tells that the server has sent, not that the worker has finished reading, so
    // update is repeated with short sleeps. Taking one result per update also shows that they come
    // in the order of the calls.
    for (int i = 0; i < 1000 && seen.size() < 2; ++i) {
        client->update(none);
        PNewValue result = clientMember("var", "result");
        if (result.Type() != V_NONE)
            seen.push_back(resultText(result));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
    // An update with nothing left to deliver resets the result to V_NONE, so a result is visible
    // only until the next update.
    client->update(none);
    EXPECT_EQ(clientMember("var", "result").Type(), V_NONE);
}

TEST_F(HTTPClientTest, AgainstPythonHttpServer)
{
    // Declared before the child process object and so destroyed after it; the served directory
    // lasts as long as that object does.
    TempDir root;
    {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the server starts.
        std::ofstream(root.file("hello.txt")) << "hello from a file\n";
    }
    unsigned port = freeLoopbackPort();
    ChildProcess python({"python3", "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1",
                         "--directory", root.path()});
    ASSERT_TRUE(python.started());
    // A started process is not yet listening, and a request sent too early would fail to connect.
    ASSERT_TRUE(waitForListener(port));
    setTimeout(60000);
    PNewValue get = args("http://127.0.0.1/hello.txt", port);
    EXPECT_EQ(resultText(client->httpGET(get)), "hello from a file\n");
    EXPECT_EQ(client->lastStatus(), 200);
    PNewValue missing = args("http://127.0.0.1/none.txt", port);
    // The body is ignored because the text of the error page is Python's own; the status is what
    // counts.
    client->httpGET(missing);
    EXPECT_EQ(client->lastStatus(), 404);
}

} // namespace

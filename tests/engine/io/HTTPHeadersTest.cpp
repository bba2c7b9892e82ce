#include "engine/io/HTTPHeaders.h"

#include <gtest/gtest.h>

#include <string>

using namespace qv2core;

TEST(HTTPHeaders, RequestLineSplitsIntoMethodPathAndQuery)
{
    HTTPHeaders h;
    std::string text = "GET /a?x=1&y=2 HTTP/1.1\r\nHost: h\r\n\r\n";
    ASSERT_TRUE(h.parseRequest(text));
    EXPECT_EQ(h.method, "GET");
    EXPECT_EQ(h.path, "/a");
    EXPECT_EQ(h.query, "x=1&y=2");
    EXPECT_EQ(h.field("Host"), "h");
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(text, "");
}

TEST(HTTPHeaders, UnacceptableRequestsAreRefused)
{
    char const* cases[] = {
        "get /lamp HTTP/1.1\r\n\r\n",
        "PUT /lamp HTTP/1.1\r\n\r\n",
        "GET /lamp HTTP/1.1",                                 // no line end at all
        "GET /lamp HTTP/1.1\r\nX: a\rInjected: b\r\n\r\n",    // lone CR in a value
        "GET /lamp HTTP/1.1\r\nX: a\nInjected: b\r\n\r\n",    // lone LF in a value
        "GET /la\rmp HTTP/1.1\r\n\r\n",                       // lone CR in the target
    };
    for (char const* c : cases) {
        HTTPHeaders h;
        std::string text = c;
        EXPECT_FALSE(h.parseRequest(text)) << c;
    }
}

TEST(HTTPHeaders, FieldValuesAndNames)
{
    HTTPHeaders h;
    std::string text = "POST /p HTTP/1.1\r\nName:  two\r\ncontent-length: 5\r\nX-A: 1\r\nx-a: 2\r\n\r\nhello world";
    ASSERT_TRUE(h.parseRequest(text));
    EXPECT_EQ(h.field("Name"), " two");  // one space removed, the next kept
    EXPECT_EQ(h.field("X-A"), "2");       // a repeated name in another case replaces
    EXPECT_EQ(h.field("Content-Length"), "5");
    EXPECT_EQ(h.contentLength, 5);
    EXPECT_EQ(text, "hello");
    EXPECT_FALSE(h.field("Missing"));
}

// A request's head is read in place: its status and fields are those the
// head gives as a message head of its own.
TEST(HTTPHeaders, ARequestHeadReadsAsAMessageHead)
{
    char const* const requests[] = {
        "GET / HTTP/1.1\r\n\r\n",
        "GET /\r\n\r\n",
        "GET / HTTP/1.1\r\nA: 1\r\nb:2\r\nB: 3\r\n\r\nC: 4",
        "GET / HTTP/1.1\r\nA: 1",
        "GET 42 HTTP/1.1\r\n\r\n",
        "GET  \r\n\r\n7",
        "POST /p?q HTTP/1.0\r\nContent-Length: 2\r\n\r\n12",
    };
    for (char const* request : requests) {
        std::string text = request;
        std::string head = text.substr(0, text.find("\r\n\r\n"));
        HTTPHeaders parsed;
        ASSERT_TRUE(parsed.parseRequest(text)) << request;
        HTTPHeaders alone;
        alone.parseHeader(head, true);
        EXPECT_EQ(parsed.status, alone.status) << request;
        EXPECT_EQ(static_cast<std::string>(parsed), static_cast<std::string>(alone)) << request;
    }
}

TEST(HTTPHeaders, AFieldStartingWithAColonStaysText)
{
    HTTPHeaders h;
    std::string text = "GET / HTTP/1.1\r\nX: :drv.sys.reboot()\r\n\r\n";
    ASSERT_TRUE(h.parseRequest(text));
    EXPECT_EQ(h["X"].Type(), V_STRING);
    EXPECT_EQ(h.field("X"), ":drv.sys.reboot()");
}

TEST(HTTPHeaders, BodiesWithoutLengthAreDecodedAsChunks)
{
    struct Case {
        char const* body;
        char const* decoded;
    } cases[] = {
        {"hello", ""},
        {"5\r\nhello\r\n0\r\n\r\n", "hello"},
        {"4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n", "Wikipedia"},
        {"4;ext=1\r\nWiki\r\n0\r\n\r\n", "Wiki"},
        {"5\r\nWiki\r\n", ""},
        {"4\r\nWiki\r\nFFFFFFFFFFFFFFFFFFFF\r\nxx\r\n", "Wiki"}, // size beyond any body
        {"4\r\nWiki\r\n7fffffffffffffff\r\nxx\r\n", "Wiki"},
    };
    for (auto const& c : cases) {
        HTTPHeaders h;
        std::string text = std::string("POST /p HTTP/1.1\r\n\r\n") + c.body;
        ASSERT_TRUE(h.parseRequest(text));
        EXPECT_EQ(text, c.decoded) << c.body;
        EXPECT_EQ(h.contentLength, 0);
    }
}

TEST(HTTPHeaders, ResponseHeadInClientMode)
{
    HTTPHeaders h;
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nX: y\r\n";
    h.parseHeader(head, false);
    EXPECT_EQ(h.status, 200);
    EXPECT_EQ(h.field("Content-Length"), "3");
    EXPECT_FALSE(h.field("X"));
    std::string body = "abcdef";
    h.parseBody(body);
    EXPECT_EQ(body, "abc");

    // Reused record: a chunked response after it keeps no earlier length.
    h.reset();
    head = "HTTP/1.1 404 Not Found\r\ntransfer-encoding: chunked\r\n";
    h.parseHeader(head, false);
    EXPECT_EQ(h.status, 404);
    body = "3\r\nabc\r\n0\r\n\r\n";
    h.parseBody(body);
    EXPECT_EQ(body, "abc");
    EXPECT_EQ(h.contentLength, 0);
}

// The framing read in place finds the two fields a parse of the head finds,
// in every spelling, repetition and malformed line.
TEST(HTTPHeaders, BodyFramingAgreesWithTheParsedHead)
{
    char const* const heads[] = {
        "GET / HTTP/1.1\r\nHost: h\r\n\r\n",
        "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\n",
        "POST / HTTP/1.1\r\ncontent-length:7\r\nCONTENT-LENGTH:  8 \r\n\r\n",
        "POST / HTTP/1.1\r\nContent-Length : 5\r\n\r\n",
        "POST / HTTP/1.1\r\nContent-Length\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n",
        "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\nContent-Length: 2\r\n\r\n",
        "POST / HTTP/1.1\r\ntransfer-encoding: chunked\r\nTransfer-Encoding: identity\r\n\r\n",
        "POST / HTTP/1.1\r\n\r\nContent-Length: 5\r\n\r\n",
        "POST / HTTP/1.1\r\nX-Content-Length: 5\r\nContent-Lengths: 6\r\n\r\n",
        "POST / HTTP/1.1\r\n",
    };
    for (char const* head : heads) {
        HTTPHeaders parsed;
        std::string text = head;
        parsed.parseHeader(text, false);
        BodyFraming const framing = bodyFraming(head);
        EXPECT_EQ(framing.contentLength, parsed.field("Content-Length")) << head;
        EXPECT_EQ(framing.chunked(), parsed.chunked()) << head;
    }
}

TEST(HTTPHeaders, ContentLengthThatIsNoNumberLeavesTheBody)
{
    for (char const* value : {"-1", "abc", "99999999999999999999", "0"}) {
        HTTPHeaders h;
        std::string text = std::string("POST / HTTP/1.1\r\nContent-Length: ") + value + "\r\n\r\nbody";
        ASSERT_TRUE(h.parseRequest(text));
        EXPECT_EQ(text, "body") << value;
    }
}

TEST(HTTPHeaders, ChunkedBodyEndFindsTheLastChunk)
{
    struct Case {
        char const* bytes;
        std::optional<std::size_t> end;
    } cases[] = {
        {"3\r\nabc\r\n0\r\n\r\n", 13},
        {"3\r\nabc\r\n0\r\n\r\nNEXT", 13},
        {"3\r\nabc\r\n0\r\nT: 1\r\n\r\n", 19},
        {"3\r\nabc\r\n", std::nullopt},
        {"3\r\nab", std::nullopt},
        {"3\r\nabc\r\n0\r\n", std::nullopt},
        {"zz\r\n", 4},            // malformed: stop reading
        {"3\r\nabcX\r\n", 9},     // data longer than declared
    };
    for (auto const& c : cases)
        EXPECT_EQ(chunkedBodyEnd(c.bytes), c.end) << c.bytes;
}

TEST(HTTPHeaders, UrlDecodeDecodesEveryHexEscape)
{
    struct Case {
        char const* in;
        char const* out;
    } cases[] = {
        {"a%20b%2Fc", "a b/c"}, {"50%", "50%"}, {"x%2", "x%2"}, {"a+b", "a+b"},
        {"%zz%41", "%zzA"},     {"%e2%82%ac", "\xe2\x82\xac"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(urlDecode(c.in), c.out) << c.in;
}

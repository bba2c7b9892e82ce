// Messages between engines in processes of their own, over test gates with
// the I/O handler's framing: requests, remote scripts and their responses,
// the filters of accepting, duplicate suppression, wildcard receivers,
// routes by hop count and around a gate that is off, forwarding through
// hubs, the device scan, and framing through cut and delayed bytes.
#include "tests/support/EngineNodes.h"
#include "tests/support/ScriptText.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace qvtest;

namespace {

// A message a node sends with drv.sys.sendMessage. Scripts are script texts
// without the leading ":"; an empty onResponse asks for no response.
struct Outgoing {
    std::string receiver; // "user.project.device", or a device of the sender's user and project
    std::string fields;   // statements on `m`, e.g. "m.n = 21;"
    std::string onReceive;
    std::string onResponse;
};

std::string sendScript(Outgoing const& m)
{
    std::string script = "{m = lib.newMessage();";
    std::size_t first = m.receiver.find('.');
    if (first == std::string::npos) {
        script += " m.receiver.device = " + quoted(m.receiver) + ";";
    } else {
        std::size_t second = m.receiver.find('.', first + 1);
        script += " m.receiver.user = " + quoted(m.receiver.substr(0, first)) + ";";
        script += " m.receiver.project = " + quoted(m.receiver.substr(first + 1, second - first - 1)) + ";";
        script += " m.receiver.device = " + quoted(m.receiver.substr(second + 1)) + ";";
    }
    script += " " + m.fields;
    if (!m.onReceive.empty())
        script += " m.onReceive = lib.val.toExec(" + quoted(m.onReceive) + ");";
    if (!m.onResponse.empty())
        script += " m.onResponse = lib.val.toExec(" + quoted(m.onResponse) + ");";
    return script + " return(drv.sys.sendMessage(m));}";
}

class Mesh : public ::testing::Test {
protected:
    // Every node ends cleanly: a crash or a sanitizer's report in a node
    // fails the test.
    void TearDown() override
    {
        nodes.stop();
        for (std::string const& name : names) {
            if (nodes.started(name)) {
                EXPECT_EQ(nodes[name].exitCode(), 0) << name << " did not end cleanly";
            }
        }
    }

    // Sends the message from a node; its id, or 0 when it was not sent.
    unsigned int send(std::string const& from, Outgoing const& message)
    {
        std::optional<std::string> id = nodes[from].run(sendScript(message));
        bool sent = id && !id->empty() && std::isdigit(static_cast<unsigned char>((*id)[0]));
        EXPECT_TRUE(sent) << from << " could not send: " << id.value_or("<no result>");
        return sent ? std::stoul(*id) : 0;
    }

    std::string value(std::string const& node, std::string const& path)
    {
        return nodes[node].get(path).value_or("<no answer>");
    }

    // The value once it is `expected` (a script may still be running), or
    // the last one seen when it does not become so within 10 s.
    std::string valueOnce(std::string const& node, std::string const& path, std::string const& expected)
    {
        std::string seen;
        for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(2ms))
            if ((seen = value(node, path)) == expected)
                break;
        return seen;
    }

    // The last event lines of every node, for failure messages.
    std::string story()
    {
        std::string text;
        for (std::string const& name : names) {
            std::vector<std::string> lines = nodes[name].lines();
            text += "--- " + name + "\n";
            for (std::size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i)
                text += lines[i].substr(0, 240) + "\n";
        }
        return text;
    }

    void add(std::string const& name, NodeOptions options = {})
    {
        names.push_back(name);
        nodes.add(name, std::move(options));
    }

    // The gates of a node's last send to an address, as its log lines name
    // them: from the receiver search to the end of the send.
    std::vector<std::string> sendLines(std::string const& node, std::string const& address)
    {
        std::vector<std::string> found;
        bool inside = false;
        for (std::string const& line : nodes[node].lines()) {
            if (line == "log Searching for " + address) {
                inside = true;
                found.clear();
            } else if (inside && line == "log Return") {
                inside = false;
            } else if (inside && line.rfind("log Sending to ", 0) == 0) {
                found.push_back(line.substr(4));
            }
        }
        return found;
    }

    // "a" and "b" linked directly and through the hub "h".
    bool startTriangle()
    {
        add("a", options("test"));
        add("h", options("test", true));
        add("b", options("test"));
        nodes.link("a", "b");
        nodes.link("a", "h");
        nodes.link("h", "b");
        return nodes.start();
    }

    static NodeOptions options(std::string user, bool hub = false, bool stranger = false, std::string device = {})
    {
        NodeOptions o;
        o.user = std::move(user);
        o.hub = hub;
        o.stranger = stranger;
        o.device = std::move(device);
        o.debug = true;
        return o;
    }

    std::vector<std::string> names;
    EngineNodes nodes;
};

TEST_F(Mesh, ARequestRunsAtItsReceiverAndItsResponseRunsAtHome)
{
    add("a");
    add("b");
    nodes.link("a", "b");
    ASSERT_TRUE(nodes.start());

    unsigned int id = send("a", {"b", "m.n = 21;", "{me.result = me.n * 2; home.asker = me.sender.device;}",
                                 "{home.answer = me.result; home.answerer = me.sender.device;}"});
    ASSERT_NE(id, 0u);

    // The receiver reports the request once its script has run.
    std::optional<NodeMessage> request = nodes["b"].waitForMessage(id);
    ASSERT_TRUE(request) << story();
    EXPECT_FALSE(request->response);
    EXPECT_TRUE(request->wantsResponse);
    EXPECT_EQ(request->sender, "test.mesh.a");
    EXPECT_EQ(value("b", "home.asker"), "a");

    // The response keeps the request's id and brings the result home, where
    // the stored response script runs with it.
    std::optional<NodeMessage> response = nodes["a"].waitForMessage(id);
    ASSERT_TRUE(response) << story();
    EXPECT_TRUE(response->response);
    EXPECT_FALSE(response->wantsResponse);
    EXPECT_EQ(response->kind, 1);
    EXPECT_EQ(response->sender, "test.mesh.b");
    EXPECT_EQ(value("a", "home.answer"), "42");
    EXPECT_EQ(value("a", "home.answerer"), "b");

    // A message without a response script asks for no answer: its receiver
    // reports it as soon as it is taken in.
    unsigned int plain = send("a", {"b", "m.n = 5;", "{home.plain = me.n;}", ""});
    std::optional<NodeMessage> taken = nodes["b"].waitForMessage(plain);
    ASSERT_TRUE(taken) << story();
    EXPECT_FALSE(taken->wantsResponse);
    EXPECT_EQ(valueOnce("b", "home.plain", "5"), "5");
}

TEST_F(Mesh, AcceptingFiltersStrangersAndEchoesOfItself)
{
    add("a", options("alice"));
    add("bob", options("bob"));
    add("open", options("bob", false, true));
    add("anyone", options("default"));
    add("twin", options("alice", false, false, "a")); // the same address as "a"
    for (char const* peer : {"bob", "open", "anyone", "twin"})
        nodes.link("a", peer);
    ASSERT_TRUE(nodes.start());

    // Without a hub, "*" stands for the receiving engine's own user,
    // project and device: every engine that accepts the message takes it in.
    unsigned int id = send("a", {"*.*.*", "", "{home.got = me.sender.user;}", ""});
    ASSERT_NE(id, 0u);
    for (char const* taker : {"open", "anyone"}) {
        std::optional<NodeMessage> taken = nodes[taker].waitForMessage(id);
        ASSERT_TRUE(taken) << taker << "\n" << story();
        EXPECT_EQ(taken->sender, "alice.mesh.a") << taker;
        EXPECT_EQ(valueOnce(taker, "home.got", "alice"), "alice") << taker;
    }
    ASSERT_TRUE(nodes["bob"].waitFor("log Message from Stranger not allowed. Dropping...")) << story();
    ASSERT_TRUE(nodes["twin"].waitFor("log Message from alice.mesh.a(myself?) not allowed. Dropping Message:"))
        << story();
    // Dropped on arrival: nothing of it is left to run later.
    EXPECT_EQ(value("bob", "home.got"), "NIL");
    EXPECT_EQ(value("twin", "home.got"), "NIL");
    EXPECT_FALSE(nodes["bob"].saw("message " + std::to_string(id) + " "));
}

TEST_F(Mesh, AHubCarriesRequestsAlongAChainAndTheResponseBack)
{
    add("a", options("test"));
    add("b", options("test", true));
    add("c", options("test"));
    nodes.link("a", "b");
    nodes.link("b", "c");
    ASSERT_TRUE(nodes.start());

    // "a" reaches "c" only through the hub "b", which adds a hop.
    unsigned int id = send("a", {"c", "m.n = 4;", "{me.result = me.n * 10;}", "{home.answer = me.result;}"});
    std::optional<NodeMessage> request = nodes["c"].waitForMessage(id);
    ASSERT_TRUE(request) << story();
    EXPECT_EQ(request->hops, 1);
    EXPECT_EQ(request->sender, "test.mesh.a");
    std::optional<NodeMessage> response = nodes["a"].waitForMessage(id);
    ASSERT_TRUE(response) << story();
    EXPECT_TRUE(response->response);
    EXPECT_EQ(response->sender, "test.mesh.c");
    EXPECT_EQ(value("a", "home.answer"), "40");
    // The hub passes it on without taking it in; the way back follows the
    // route the hub learned from the request. The hub's lines come through
    // a pipe of their own, which may not all be read yet when the response
    // is reported at "a": wait for the line rather than look for it.
    EXPECT_TRUE(nodes["b"].waitFor("log Message (also) for different device testing waypoints:test,mesh,c"))
        << story();
    EXPECT_FALSE(nodes["b"].saw("message " + std::to_string(id) + " "));

    // A wildcard request: the hub takes it in and answers; the copy it
    // forwards (same id, flags clear, one more hop) is taken in by "c",
    // which does not answer it.
    unsigned int wide = send("a", {"test.mesh.*", "", "{me.result = me.receiver.device; home.wide = 1;}",
                                   "{home.wideFrom = me.sender.device;}"});
    std::optional<NodeMessage> atHub = nodes["b"].waitForMessage(wide);
    ASSERT_TRUE(atHub) << story();
    EXPECT_TRUE(atHub->wantsResponse);
    EXPECT_EQ(atHub->hops, 0);
    std::optional<NodeMessage> beyond = nodes["c"].waitForMessage(wide);
    ASSERT_TRUE(beyond) << story();
    EXPECT_FALSE(beyond->wantsResponse);
    EXPECT_FALSE(beyond->response);
    EXPECT_EQ(beyond->hops, 1);
    EXPECT_EQ(valueOnce("c", "home.wide", "1"), "1");
    ASSERT_TRUE(nodes["a"].waitForMessage(wide)) << story();
    EXPECT_EQ(value("a", "home.wideFrom"), "b");
}

TEST_F(Mesh, ARequestHeardTwiceRunsOnceAndTheAnswerTakesTheShorterWay)
{
    ASSERT_TRUE(startTriangle());
    ASSERT_TRUE(nodes["b"].run("home.count = 0"));

    // With no route yet, "a" sends over every gate: one copy comes straight,
    // one through the hub with a hop more.
    unsigned int id = send("a", {"b", "", "{home.count = home.count + 1; me.result = home.count;}",
                                 "{home.answer = me.result;}"});
    ASSERT_TRUE(nodes["b"].waitFor("log Allready processed this Message(" + std::to_string(id)
                                   + ") from test.mesh.a,dropping"))
        << story();
    ASSERT_TRUE(nodes["a"].waitForMessage(id)) << story();
    EXPECT_EQ(value("a", "home.answer"), "1");
    EXPECT_EQ(value("b", "home.count"), "1");

    // "b" has learned both ways to "a" and keeps the one with fewer hops.
    unsigned int back = send("b", {"a", "", "{me.result = 1;}", "{home.back = me.result;}"});
    ASSERT_TRUE(nodes["b"].waitForMessage(back)) << story();
    EXPECT_EQ(sendLines("b", "test.mesh.a"), std::vector<std::string>{"Sending to test.mesh.a over testgate:to_a"});
}

TEST_F(Mesh, ARouteOverADisabledGateGivesWayToEveryGate)
{
    ASSERT_TRUE(startTriangle());

    // "a" hears "b" both ways and keeps the direct route.
    unsigned int hello = send("b", {"a", "", "{home.hello = 1;}", ""});
    ASSERT_TRUE(nodes["a"].waitFor("log Allready processed this Message(" + std::to_string(hello) + ")")) << story();
    unsigned int direct = send("a", {"b", "", "{home.n = 1;}", ""});
    std::optional<NodeMessage> first = nodes["b"].waitForMessage(direct);
    ASSERT_TRUE(first) << story();
    EXPECT_EQ(first->hops, 0);
    EXPECT_EQ(sendLines("a", "test.mesh.b"), std::vector<std::string>{"Sending to test.mesh.b over testgate:to_b"});

    // With that gate off, the route stays but every gate that is up is used.
    std::optional<std::string> off = nodes["a"].run("{return(drv.to_b.enabled(false));}");
    ASSERT_EQ(off, "OK") << story();
    unsigned int around = send("a", {"b", "", "{home.n = 2;}", ""});
    std::optional<NodeMessage> second = nodes["b"].waitForMessage(around);
    ASSERT_TRUE(second) << story();
    EXPECT_EQ(second->hops, 1);
    EXPECT_EQ(sendLines("a", "test.mesh.b"), std::vector<std::string>{"Sending to test.mesh.b over testgate:to_h"});
    EXPECT_EQ(valueOnce("b", "home.n", "2"), "2");
}

TEST_F(Mesh, AScanOfDevicesIsAnsweredByEveryEngineAndEachAnswerFillsTheMirror)
{
    NodeOptions desk = options("test");
    desk.smsg = true;
    add("desk", desk);
    add("b", options("test"));
    add("c", options("test"));
    nodes.link("desk", "b");
    nodes.link("desk", "c");
    ASSERT_TRUE(nodes.start());
    ASSERT_TRUE(nodes["desk"].run("dev.stale = 1"));

    // Its onSend empties the mirror before it leaves; its receiver is "*"
    // throughout, and every engine answers the one request.
    std::optional<std::string> id = nodes["desk"].run("{return(drv.sys.sendMessage(home.smsg.ScanDevices));}");
    ASSERT_TRUE(id && std::isdigit(static_cast<unsigned char>((*id)[0]))) << id.value_or("<none>");
    std::set<std::string> answered;
    for (int i = 0; i < 2; ++i) {
        std::optional<NodeMessage> answer = nodes["desk"].waitForMessage();
        ASSERT_TRUE(answer) << story();
        EXPECT_TRUE(answer->response);
        EXPECT_EQ(answer->kind, 1) << "the stored response script ran for " << answer->sender;
        answered.insert(answer->sender);
    }
    EXPECT_EQ(answered, (std::set<std::string>{"test.mesh.b", "test.mesh.c"}));
    for (std::string device : {"b", "c"}) {
        std::string mirror = "dev.mesh_" + device + ".drv.sys.cfg.";
        EXPECT_EQ(value("desk", mirror + "device"), device);
        EXPECT_EQ(value("desk", mirror + "project"), "mesh");
        EXPECT_EQ(value("desk", mirror + "user"), "test");
    }
    EXPECT_EQ(value("desk", "dev.stale"), "NIL");
}

TEST_F(Mesh, FramingResumesThroughOneBytePiecesAndDelays)
{
    add("a");
    add("b");
    nodes.link("a", "b");
    ASSERT_TRUE(nodes.start());
    // A payload of several packets each way: the response carries it back.
    std::string payload = "{t = \"0123456789abcdef\"; t = t + t; t = t + t; t = t + t; t = t + t; t = t + t; "
                          "t = t + t; t = t + t; t = t + t; t = t + t; home.payload = t + \"!\"}";
    ASSERT_TRUE(nodes["a"].run(payload));
    std::string expected = value("a", "home.payload");
    ASSERT_EQ(expected.size(), 8193u);

    struct Impairment {
        char const* kind;
        unsigned long long amount;
    };
    for (std::vector<Impairment> const& faults : std::vector<std::vector<Impairment>>{
             {{"chunk", 1}}, {{"chunk", 700}, {"delay", 30}}}) {
        std::string what;
        for (Impairment const& fault : faults) {
            ASSERT_TRUE(nodes["a"].fault("to_b", fault.kind, fault.amount));
            ASSERT_TRUE(nodes["b"].fault("to_a", fault.kind, fault.amount));
            what += std::string(fault.kind) + " " + std::to_string(fault.amount) + " ";
        }
        ASSERT_TRUE(nodes["a"].run("home.echo = 0"));
        unsigned int id = send("a", {"b", "m.payload = home.payload;", "{me.result = me.payload;}",
                                     "{home.echo = me.result;}"});
        std::optional<NodeMessage> response = nodes["a"].waitForMessage(id, 20s);
        ASSERT_TRUE(response) << what << "\n" << story();
        EXPECT_EQ(value("a", "home.echo"), expected) << what;
    }
}

} // namespace

#include "tests/support/EngineNodes.h"
#include "tests/support/Eventually.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace qvtest;

namespace {

// Two engines in processes of their own, linked by their test gates; what
// "a" sends reaches "b" through the I/O handler framing on both sides.
class GateLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        nodes.add("a");
        nodes.add("b");
        nodes.link("a", "b");
        ASSERT_TRUE(nodes.start());
    }

    // Values of every size class: one packet, a few, many, nested.
    std::vector<std::string> values()
    {
        return {"var.out = \"short\"",
                "{t = \"0123456789abcdef\"; t = t + t; t = t + t; t = t + t; t = t + t; t = t + t; t = t + t; "
                "var.out = t + \"!\"}",
                "{t = \"0123456789abcdef\"; t = t + t; t = t + t; t = t + t; t = t + t; t = t + t; t = t + t; "
                "t = t + t; t = t + t; t = t + t; t = t + t; t = t + t; t = t + t; var.out = t}",
                "var.out = [1, \"two\", 3.5, [true, \"nested\"]]"};
    }

    // The text form of a value as the sending engine sees it.
    std::string expected(std::string const& script)
    {
        nodes["a"].run(script);
        return nodes["a"].get("var.out").value_or("<none>");
    }

    // Sends each value and checks that "b" reports it whole, in order.
    void sendAndExpectAll(std::string const& what)
    {
        std::vector<std::string> texts;
        for (std::string const& script : values()) {
            texts.push_back(expected(script));
            ASSERT_TRUE(nodes["a"].send("to_b", "var.out")) << what;
        }
        for (std::string const& text : texts) {
            std::optional<std::string> line = nodes["b"].waitFor("object to_a 0 ");
            ASSERT_TRUE(line) << what << ": nothing arrived for " << text.substr(0, 40) << "\n" << lastLines("b");
            EXPECT_EQ(line->substr(14), text) << what;
        }
    }

    // The last event lines of a node, for failure messages.
    std::string lastLines(std::string const& node)
    {
        std::vector<std::string> lines = nodes[node].lines();
        std::string text;
        for (std::size_t i = lines.size() > 20 ? lines.size() - 20 : 0; i < lines.size(); ++i)
            text += lines[i].substr(0, 200) + "\n";
        return text;
    }

    EngineNodes nodes;
};

TEST_F(GateLink, ObjectsArriveWholeThroughCutsAndDelays)
{
    sendAndExpectAll("plain link");
    ASSERT_TRUE(nodes["b"].fault("to_a", "chunk", 1));
    sendAndExpectAll("one byte at a time");
    ASSERT_TRUE(nodes["b"].fault("to_a", "chunk", 700));
    ASSERT_TRUE(nodes["b"].fault("to_a", "delay", 30));
    sendAndExpectAll("random cuts, delayed");
}

TEST_F(GateLink, ACorruptObjectIsDroppedAndReportedAndTheLinkRecovers)
{
    std::string big = expected(values()[1]);
    ASSERT_GT(big.size(), 1016u); // two packets
    // The closing chain word of the first packet of the next object.
    ASSERT_TRUE(nodes["b"].fault("to_a", "corrupt", 1021));
    ASSERT_TRUE(nodes["a"].send("to_b", "var.out"));
    expected("var.out = \"after\"");
    ASSERT_TRUE(nodes["a"].send("to_b", "var.out"));
    std::optional<std::string> line = nodes["b"].waitFor("object to_a 0 ");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->substr(14), "after");
    EXPECT_TRUE(nodes["b"].waitFor("error transfer test fail,reset"));
    sendAndExpectAll("after the corruption");
}

// Both engines send a large message to each other at the same time and
// each answer carries it back: far more than a socket holds moves both
// ways at once, while the main loops that read the links also write to them.
TEST_F(GateLink, LargeMessagesCrossBothWaysAtOnce)
{
    // 2^19 bytes, well beyond what a socket holds (and sent within the time
    // a response script is kept, even in a sanitizer build).
    std::string const build = "t = \"0123456789abcdef\"; i = 0; while (i < 15) {t = t + t; i += 1};";
    for (char const* from : {"a", "b"}) {
        std::string const to = from == std::string("a") ? "b" : "a";
        ASSERT_EQ(nodes[from].run("{" + build + " home.payload = t; return(1);}"), "1");
        nodes[from].command("run go_" + std::string(from) + " {m = lib.newMessage(); m.receiver.device = \"" + to
                            + "\"; m.payload = home.payload; m.onReceive = lib.val.toExec(\"me.result = me.payload\");"
                              " m.onResponse = lib.val.toExec(\"home.back = lib.str.length(me.result)\");"
                              " return(drv.sys.sendMessage(m));}");
    }
    for (char const* node : {"a", "b"}) {
        std::optional<std::string> sent = nodes[node].waitFor(std::string("result go_") + node + " ");
        ASSERT_TRUE(sent) << node << "\n" << lastLines(node);
        EXPECT_NE(sent->substr(sent->rfind(' ') + 1), "0") << node;
    }
    for (char const* node : {"a", "b"}) {
        std::optional<std::string> back;
        EXPECT_TRUE(eventually([&] { return (back = nodes[node].get("home.back")) != "NIL"; }, 30s))
            << node << "\n" << lastLines(node);
        EXPECT_EQ(back, std::to_string(1 << 19)) << node;
    }
}

} // namespace

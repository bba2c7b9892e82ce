// The node program's event lines: a script's log line comes (held until its run
// is over), and "quiet on" drops log lines while every other line still comes.
#include "tests/support/EngineNodes.h"

#include <gtest/gtest.h>

#include <string>

using qvtest::EngineNodes;

TEST(EngineNodeLines, LogLinesComeAfterTheRunAndNotWhileQuiet)
{
    EngineNodes nodes;
    nodes.add("a");
    ASSERT_TRUE(nodes.start());
    nodes["a"].command("debug on");

    // A run's answer and its log line both come, in the order they were made.
    ASSERT_TRUE(nodes["a"].run("lib.log(\"first line\")"));
    EXPECT_TRUE(nodes["a"].waitFor("log first line"));

    nodes["a"].command("quiet on");
    std::optional<std::string> const answered = nodes["a"].run("{lib.log(\"hushed line\"); return(7);}");
    ASSERT_TRUE(answered);
    EXPECT_EQ(*answered, "7");
    nodes["a"].command("quiet off");

    ASSERT_TRUE(nodes["a"].run("lib.log(\"last line\")"));
    EXPECT_TRUE(nodes["a"].waitFor("log last line"));
    EXPECT_FALSE(nodes["a"].saw("hushed line"));
}

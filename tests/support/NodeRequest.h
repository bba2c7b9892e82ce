#pragma once

#include "tests/support/EngineNodes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <thread>

namespace qvtest {

// A request and its response as the two nodes reported them.
struct NodeExchange {
    std::optional<NodeMessage> request;
    std::optional<NodeMessage> response;
};

// Node `from` sends node `to` a request whose onReceive doubles 21 and whose
// onResponse stores the result in home.answer of `from`. Until the gates are
// up a message may find no way or leave before the other engine listens, so
// it is sent again a few times.
inline NodeExchange exchangeDoublingRequest(EngineNodes& nodes, std::string const& from, std::string const& to)
{
    using namespace std::chrono_literals;
    NodeExchange seen;
    for (int attempt = 0; attempt < 50 && !seen.response; ++attempt) {
        std::optional<std::string> id =
            nodes[from].run("{m = lib.newMessage(); m.receiver.device = \"" + to + "\"; m.n = 21;"
                            " m.onReceive = lib.val.toExec(\"{me.result = me.n * 2;}\");"
                            " m.onResponse = lib.val.toExec(\"{home.answer = me.result;}\");"
                            " return(drv.sys.sendMessage(m));}");
        if (!id || id->empty() || !std::isdigit(static_cast<unsigned char>((*id)[0]))) {
            std::this_thread::sleep_for(100ms);
            continue;
        }
        seen.request = nodes[to].waitForMessage(std::stoul(*id), 3s);
        if (seen.request)
            seen.response = nodes[from].waitForMessage(std::stoul(*id), 5s);
    }
    return seen;
}

// Checks that `from` asked `to` and got the doubled answer back.
inline void expectDoublingExchange(EngineNodes& nodes, std::string const& from, std::string const& to)
{
    auto [request, response] = exchangeDoublingRequest(nodes, from, to);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->sender, "test.mesh." + from);
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->response);
    EXPECT_EQ(nodes[from].get(":home.answer"), "42");
}

} // namespace qvtest

// The state a link's variables give after the state it had.

#include "designer/mainwindow/LinkStates.h"

#include <gtest/gtest.h>

#include <optional>

using State = LinkStates::State;

namespace {

qv2core::PNewValue linkVariables(std::optional<bool> enabled, std::optional<bool> connected)
{
    qv2core::PNewValue var(qv2core::V_MAP);
    if (enabled)
        var["enabled"] = *enabled;
    if (connected)
        var["connected"] = *connected;
    return var;
}

} // namespace

TEST(LinkStates, TheNextStateFollowsTheFlagsAndRemembersALinkThatWasUp)
{
    struct Case {
        State before;
        std::optional<bool> enabled;
        std::optional<bool> connected;
        State now;
    };
    Case const cases[] = {
        // No flag "connected", or one that is no Boolean: no link.
        {State::Connected, true, std::nullopt, State::NotALink},
        {State::NotALink, true, false, State::Connecting},
        {State::Connecting, true, false, State::Connecting},
        {State::Connecting, true, true, State::Connected},
        {State::Connected, true, false, State::Lost},
        {State::Lost, true, false, State::Lost},
        {State::Lost, true, true, State::Connected},
        // Switched off, it starts anew when switched on.
        {State::Lost, false, false, State::Off},
        {State::Off, true, false, State::Connecting},
        // A gate that does not say whether it is enabled counts as enabled.
        {State::NotALink, std::nullopt, true, State::Connected},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(LinkStates::Text(c.before).toStdString() + " -> " + LinkStates::Text(c.now).toStdString());
        EXPECT_EQ(LinkStates::Next(c.before, linkVariables(c.enabled, c.connected)), c.now);
    }
    qv2core::PNewValue listed(qv2core::V_MAP);
    listed["connected"] = qv2core::PNewValue(qv2core::V_LIST);
    EXPECT_EQ(LinkStates::Next(State::Connected, listed), State::NotALink);
}

TEST(LinkStates, UpdateReportsOnlyChangesAndKeysDriversWithoutLetterCase)
{
    LinkStates links;
    auto const change = links.Update("tcpClient", linkVariables(true, false));
    ASSERT_TRUE(change);
    EXPECT_EQ(change->before, State::NotALink);
    EXPECT_EQ(change->now, State::Connecting);
    EXPECT_FALSE(links.Update("TCPCLIENT", linkVariables(true, false)));
    auto const up = links.Update("tcpclient", linkVariables(true, true));
    ASSERT_TRUE(up);
    EXPECT_EQ(up->before, State::Connecting);
    EXPECT_EQ(links.Of("tcpClient"), State::Connected);
    EXPECT_EQ(links.Of("other"), State::NotALink);
}

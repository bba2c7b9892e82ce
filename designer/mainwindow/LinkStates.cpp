/*
 * Derives the state of a link from two flags in a driver's variables and the state it had before.
 * Next holds the rules and keeps nothing; Update applies them to the state remembered for a driver
 * and reports a change only when there is one.
 */
#include "designer/mainwindow/LinkStates.h"

#include "designer/app/Commands.h"

namespace {

// A flag of the variables, when it is one.
std::optional<bool> linkFlag(qv2core::PNewValue const& var, char const* key)
{
    qv2core::PNewValue from = var;
    qv2core::PNewValue const flag = Commands::EntryAt(from, {key});
    if (flag.Type() != qv2core::V_BOOLEAN)
        return std::nullopt;
    return static_cast<bool>(flag);
}

} // namespace

LinkStates::State LinkStates::Next(State before, qv2core::PNewValue const& var)
{
    std::optional<bool> const connected = linkFlag(var, "connected");
    if (!connected)
        return State::NotALink;
    // A missing "enabled" flag is an empty optional, which does not equal false, so such a link
    // counts as enabled.
    if (linkFlag(var, "enabled") == false)
        return State::Off;
    if (*connected)
        return State::Connected;
    // Only a link that was up can be lost. One disabled while connected passes through Off, so
    // enabling it again starts at Connecting.
    return before == State::Connected || before == State::Lost ? State::Lost : State::Connecting;
}

QString LinkStates::Text(State state)
{
    switch (state) {
    case State::NotALink:
        return {};
    case State::Off:
        return QStringLiteral("off");
    case State::Connecting:
        return QStringLiteral("connecting");
    case State::Connected:
        return QStringLiteral("connected");
    case State::Lost:
        return QStringLiteral("lost");
    }
    return {};
}

std::optional<LinkStates::Change> LinkStates::Update(QString const& driver, qv2core::PNewValue const& var)
{
    // Of folds the name the same way; both must agree or the state would not be found.
    QString const key = driver.toCaseFolded();
    State const before = states_.value(key, State::NotALink);
    State const now = Next(before, var);
    if (now == before)
        return std::nullopt;
    // NotALink is also what a lookup gives for an unknown driver, so the entry can go.
    if (now == State::NotALink)
        states_.remove(key);
    else
        states_.insert(key, now);
    return Change{before, now};
}

LinkStates::State LinkStates::Of(QString const& driver) const
{
    return states_.value(driver.toCaseFolded(), State::NotALink);
}

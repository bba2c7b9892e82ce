#pragma once

#include "engine/value/PNewValue.h"

#include <QHash>
#include <QString>

#include <optional>

// The live state of the links of the desktop's engine: gates whose
// variables hold a flag "connected" (a TCP client, an MQTT broker link).
// A link is off while its gate is disabled; enabled, it is connecting until
// it is first up, connected while it is, and lost once it went down and
// tries again.
class LinkStates {
public:
    enum class State { NotALink, Off, Connecting, Connected, Lost };

    struct Change {
        State before;
        State now;
    };

    // The state a driver's variables give, after the state it had.
    static State Next(State before, qv2core::PNewValue const& var);
    // "off", "connecting", "connected", "lost"; empty for no link.
    static QString Text(State state);

    // Takes the driver's variables as they are now; the change when its
    // state changed. Driver names compare ignoring letter case.
    std::optional<Change> Update(QString const& driver, qv2core::PNewValue const& var);
    State Of(QString const& driver) const;

private:
    QHash<QString, State> states_;
};

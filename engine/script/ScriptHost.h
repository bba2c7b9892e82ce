#pragma once

namespace qv2core {

class PNewValue;

// What the script layer asks of the engine it runs in, which lives above it:
// the system implements this and the engine's assembly installs it when the
// library loads. Without one, no code run is reported and no value holds a
// system object.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    // The machine is about to run code (a slice or a direct run).
    virtual void codeExecuted() = 0;

    // The kinds of system object lib.val tells apart.
    enum class Kind { Message, Event, Driver, Gate };
    // Whether the value holds an object of that kind.
    virtual bool holds(PNewValue const& value, Kind kind) const = 0;

    static void install(ScriptHost& host);
    // The installed host, or null.
    static ScriptHost* installed();
};

} // namespace qv2core

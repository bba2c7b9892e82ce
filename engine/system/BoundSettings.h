#pragma once

#include "engine/script/MarkedCodeWatch.h"
#include "engine/value/PNewValue.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace qv2core {

class Driver;

// The settings of the system driver that bound code from messages: the time
// bounds of critical blocks, whether strangers are let in and messages for
// others forwarded, and the identity, which such code changes only through
// setUserData (it checks the password). Code from a message reads them but
// does not change them: what it writes into "cfg" is put back as the
// engine's own code left it when its stretch ends (MarkedCodeWatch), and
// before the system reads or saves its settings while it runs.
//
// Every write into the system's settings passes through the system object,
// which tells this watch when a script reaches it (reached): a stretch of
// marked code that reaches the system, or whose run reached it before (and
// may hold references into its settings), is armed. Arming takes the
// settings as they stand for the owner's, since nothing marked could have
// changed them before; an armed stretch puts them back when it ends.
class BoundSettings final : public MarkedCodeWatch {
public:
    // In the order of the settings map (entriesIn walks it in that order).
    static constexpr std::array<std::string_view, 7> Keys{"allowStranger", "criticalLimit", "device",
                                                          "msgCriticalLimit", "project", "qvHub", "user"};
    static_assert(std::ranges::is_sorted(Keys));

    // Where each key stands in the settings map, null where it is missing.
    using Entries = std::array<Register*, Keys.size()>;
    static constexpr std::size_t indexOf(std::string_view key)
    {
        std::size_t i = 0;
        while (i < Keys.size() && Keys[i] != key)
            ++i;
        return i;
    }

    explicit BoundSettings(Driver& system) : system(system) {}

    void markedCodeBegins(bool reachedGuarded) override;
    void markedCodeEnds() override;
    // A script reached the system object.
    void reached();
    // Inside marked code: puts back what it wrote (once armed). Outside: the
    // settings as they stand are the owner's. Before the system reads or
    // saves its settings. Gives the entries it found where it took the
    // settings as they stand (outside marked code), valid until the
    // settings next change; nothing otherwise.
    std::optional<Entries> settle();
    // After a change made on the owner's authority (setUserData after its
    // password check): the settings as they stand are the owner's, also
    // inside marked code. Settle first, so that nothing else marked code
    // wrote is taken with them. Gives the entries it found.
    Entries takeOwn();
    // Whether `settings`, about to become the system's settings, hold the
    // bound ones as the owner left them (missing where they are missing).
    bool keepsOwn(PNewValue const& settings);
    // The entries of the bound settings in the system's settings as they
    // stand, and in `settings`.
    Entries entries();
    static Entries entriesIn(Register& settings);
    // Whether code from a message runs on this thread now.
    static bool inMarkedCode();

private:
    // Puts the owner's settings back where they differ, with a log line for
    // each.
    void putBack();

    Driver& system;
    // The owner's value of each key, nothing where the key is missing.
    std::array<std::optional<PNewValue>, Keys.size()> own;
};

} // namespace qv2core

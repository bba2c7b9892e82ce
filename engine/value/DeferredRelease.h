#pragma once

#include "engine/value/Register.h"

#include <cstddef>

namespace qv2core {

// The script machine keeps references into variables and containers on its
// stacks (the left side of an assignment, a parameter by reference, the
// iterators of a foreach), and nothing keeps that storage alive: the script
// can overwrite or remove the variable, or grow an array, while such a
// reference waits. So while the machine runs on a thread, storage let go of
// on that thread is parked here instead of freed: containers and shares that
// a register releases, entries removed from maps and lists, and the buffers
// an array leaves behind when it grows. Everything parked is marked detached
// (TagDetachedBit on every register inside it), so a reference into it keeps
// working on a detached copy of what was there. The machine frees the parked
// storage between turns, after it has turned every reference it holds into
// parked storage into a copy of its own.
class DeferredRelease {
public:
    // Releases on this thread are deferred while a scope is open; scopes
    // nest, and only the outermost one may free parked storage.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(Scope const&) = delete;
        Scope& operator=(Scope const&) = delete;
    };

    // Frees at once while it lasts: for storage that no reference can reach
    // once it goes, such as the scopes of a run and what they hold.
    class Pause {
    public:
        Pause();
        ~Pause();
        Pause(Pause const&) = delete;
        Pause& operator=(Pause const&) = delete;

    private:
        int depth;
    };

    static bool active();
    static bool outermost();

    // Takes over the container or share that `r` owns when releases are
    // deferred; `r` then owns nothing. False for other kinds, or when
    // releases are not deferred.
    static bool park(Register& r);
    // Removes an entry from its map or list, parking it while deferred.
    static void erase(StrMap& map, StrMap::iterator at);
    static void erase(ConstMap& map, ConstMap::iterator at);
    static void erase(RegList& list, RegList::iterator at);
    // An array buffer given up by its array (its elements already vacated).
    static void parkBuffer(Register* buffer, std::size_t n);

    // Number of parked items on this thread; the reference stays valid for
    // the thread's life.
    static std::size_t const& pending();

    // Frees all parked storage. First every register that dies with it is
    // marked detached (also inside shares that are the last ones), then
    // `letGo` runs so that references into it can be replaced, then the
    // storage goes. Nothing is deferred while it is freed.
    template <class LetGo>
    static void flush(LetGo&& letGo)
    {
        if (pending() == 0)
            return;
        markForFlush();
        letGo();
        freeParked();
    }

    // Whether a container pointer belongs to parked storage; valid between
    // the marking of a flush and the freeing, for iterators at their end.
    static bool isParkedContainer(void const* container);

private:
    static void markForFlush();
    static void freeParked();
};

// Marks `r` and everything it owns as detached (a share only when it is the
// last one and `enterLastShares` is set).
void markDetached(Register& r, bool enterLastShares);

// How many scopes defer releases on this thread (0 while paused). Read on
// every release of a container: the initial-exec model makes that one load.
extern thread_local int deferDepth __attribute__((tls_model("initial-exec")));

inline bool isGone(Register const& r) { return (r.tag & TagGoneBits) != 0; }

} // namespace qv2core

#include "engine/script/IString2.h"
#include "engine/script/MacroStatement.h"
#include "engine/value/PNewValue.h"

#include <array>
#include <mutex>
#include <string>

namespace qv2core {
namespace {

// Statement trees parsed lately, by their exact text. A text that is parsed
// again (a handler made from the same script text for every message) gives
// a copy of the tree kept for it, and so shares the tree's compiled program
// (KeptProgram). Small texts only, as handlers are.
class RecentTrees {
public:
    static constexpr std::size_t Capacity = 16;
    static constexpr std::size_t MaxTextBytes = 4096;

    // A copy of the tree parsed from `source`, or the empty value when none
    // is kept.
    PNewValue find(std::string const& source)
    {
        std::lock_guard guard(lock_);
        for (Entry const& entry : entries_)
            if (entry.tree.kind() == K_EXEC && entry.source == source)
                return entry.tree.clone();
        return PNewValue();
    }

    void keep(std::string const& source, PNewValue const& tree)
    {
        PNewValue copy = tree.clone();
        std::lock_guard guard(lock_);
        Entry& entry = entries_[next_];
        entry.source = source;
        entry.tree = std::move(copy);
        next_ = (next_ + 1) % Capacity;
    }

private:
    struct Entry {
        std::string source;
        PNewValue tree;
    };
    std::mutex lock_;
    std::array<Entry, Capacity> entries_;
    std::size_t next_ = 0;
};

bool isStatementTree(PNewValue const& value)
{
    Register const& held = static_cast<Register const&>(value);
    return held.kind() == K_EXEC && dynamic_cast<MacroStatement const*>(held.data.exec);
}

} // namespace

PNewValue interpretScript(std::string const& source)
{
    // Never destroyed: the trees' nodes come from pools that may be gone
    // when the statics of the library are.
    static RecentTrees& recent = *new RecentTrees;
    bool const keepable = source.size() <= RecentTrees::MaxTextBytes;
    if (keepable) {
        PNewValue found = recent.find(source);
        if (found.kind() == K_EXEC)
            return found;
    }
    IString2 root(source, true);
    PNewValue tree = root.interpret(nullptr);
    if (keepable && isStatementTree(tree))
        recent.keep(source, tree);
    return tree;
}

} // namespace qv2core

#pragma once

#include "engine/value/NodePool.h"
#include "engine/value/PNewValue.h"
#include "engine/value/Value2.h"

#include <atomic>
#include <cstddef>
#include <list>
#include <ostream>
#include <string>
#include <vector>

namespace qv2core {

class KeptProgram;

// What every statement element of the script language shares: it is
// executable, takes and gives no raw values, and emits byte code into the
// literal pool of the program being built. In value position an element's
// code leaves exactly one value on the stack; in statement position
// (`discard`) it leaves the stack as it found it.
class MacroStatement : public Value2 {
public:
    MacroStatement() = default;
    MacroStatement(MacroStatement const&) = delete;
    MacroStatement& operator=(MacroStatement const&) = delete;
    ~MacroStatement() override;

    // A tree holds an element for about every statement and call, and a
    // generated script is made and let go of in thousands of them: an
    // element's own memory is a node-pool block where it fits one. delete
    // passes the size of the element's own class, so every element goes
    // back where it came from.
    static void* operator new(std::size_t bytes) { return nodepool::allocate(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { nodepool::deallocate(p, bytes); }

    bool isExecutable() const override { return true; }
    bool set(void* in, vtype const& type) override;
    bool getAs(void* out, vtype const& type) const override;
    // Called without a literal pool the element makes its own and puts it
    // in front of its code.
    std::string toExecCode(std::list<std::string>* literals, bool const& discard) const final;
    void appendExecCode(std::string& code, std::list<std::string>& literals, bool discard) const final
    {
        appendCode(code, literals, discard);
    }

    // The children printed bare in the statement's text (bodies, branches),
    // not inside a bracket or brace of the statement's own. Read back inside
    // a formula, each of them is read as one term.
    virtual std::vector<Register const*> bareChildren() const { return {}; }

    // The programs kept for this tree as a whole (see KeptProgram), made on
    // first need and shared by the copies made of it later.
    KeptProgram& keptPrograms() const;
    // The programs kept for this tree where any were made, else null.
    KeptProgram* keptProgramsIfMade() const { return kept_.load(std::memory_order_acquire); }
    // The byte code of a child inside the program being built (valueCode),
    // noting what it reads for KeptProgram.
    static std::string childCode(Register const& child, std::list<std::string>& literals, bool discard);
    static void appendChildCode(std::string& code, Register const& child, std::list<std::string>& literals,
                                bool discard);

protected:
    // Makes `copy`, a clone of this element, share its kept programs; every
    // clone() calls it.
    void shareKeptPrograms(MacroStatement& copy) const;
    // Lets the kept programs go: for every change made to an element after
    // it was built, which its copies do not share.
    void forgetKeptPrograms();

    virtual std::string emitCode(std::list<std::string>& literals, bool discard) const = 0;
    // The code of emitCode appended to `code`; elements that are compiled
    // in great numbers write theirs and their children's in directly.
    virtual void appendCode(std::string& code, std::list<std::string>& literals, bool discard) const
    {
        code += emitCode(literals, discard);
    }

    // Prints a child so that compiling the text gives the same code again:
    // texts in quotes, doubles exactly, lists in brackets, elements as their
    // script text.
    static void printTerm(std::ostream& stream, Register const& term, unsigned short level);
    // The list a field holds (references followed), or null.
    static RegList const* listOf(Register const& field);

    // Direct runs over the tree: a child that can run is called with the
    // arguments as a queued run (the value call with immediate off), which
    // compiles it first; any other child gives a copy of itself.
    static PNewValue runChild(Register const& child, PNewValue& args);
    // Makes `target` hold what `source` holds, without writing through a
    // reference that `target` may be.
    static void rebind(PNewValue& target, PNewValue&& source);

private:
    mutable std::atomic<KeptProgram*> kept_{nullptr};
};

} // namespace qv2core

#pragma once

#include "engine/script/IExec.h"
#include "engine/value/PNewValue.h"

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

namespace qv2core {

class MacroStatement;

// The programs compiled from one statement tree as a whole, kept for the
// next compile of the same tree, so that a handler a message carries is
// compiled once and not at every send. Copies of a tree share them with the
// tree they were copied from: a tree does not change once it is built (an
// element changed after all lets go of them), so every copy compiles to the
// same code. A compile that read anything the tree does not own (a
// reference, a shared object: what they hold may change while the tree
// stays) keeps nothing. A large program is kept from its tree's second
// compile on: most large trees are a message's script sent once, whose
// verified form the sender would build for nothing.
class KeptProgram {
public:
    KeptProgram() = default;
    KeptProgram(KeptProgram const&) = delete;
    KeptProgram& operator=(KeptProgram const&) = delete;

    // The compiled program of a script value: byte code as it is, a
    // statement tree's kept program (compiled and verified on first need),
    // anything else compiled. Every call gives a program of its own sharing
    // the kept code and its verified form, so what one use sets on its
    // program (the message code mark, a run) stays with that use.
    static PNewValue compile(PNewValue const& code, bool discard);
    // What a use that makes its programs later (IExec::onCode) keeps of a
    // script value: a statement tree's kept program (compiled and kept on
    // first need) as its code alone, without a program of its own; anything
    // else as the program compile gives.
    struct Compiled {
        std::optional<IExec::CodeShare> code;
        PNewValue program;
    };
    static Compiled keptCode(PNewValue const& code, bool discard);

    // The statement tree an element is, told by its type byte: every
    // statement class has type bytes no other element class uses, where a
    // search of the class tree costs a few hundred instructions for every
    // handler of every send.
    static MacroStatement const* statementOf(Value2 const* element);

    // Called for every value the code being emitted reads from a tree: a
    // value the tree does not own wholly keeps the compile from being kept.
    static void noteOperand(Register const& value);

    // The body the whole-value writer wrote for the tree (a block's
    // writeWholeBody) at a nesting of `depth` or deeper, or null. The bytes
    // of a tree's body do not depend on its nesting; only whether they may
    // be written does, and a write that went at one nesting goes at every
    // shallower one.
    std::string const* wholeBody(unsigned depth) const;
    // Notes that the tree's body was written as `body` at nesting `depth`.
    // It is kept from the tree's second write on, so that a tree written
    // once (a generated block sent once) costs no copy, and only once a
    // compile of the tree was kept, which found that the tree holds nothing
    // it does not own: what a reference or a share holds may change while
    // the tree stays.
    void noteWholeBody(std::string_view body, unsigned depth);

    // Shares of the elements that hold it; the last release deletes it.
    void acquire() { holders_.fetch_add(1, std::memory_order_relaxed); }
    void release();

private:
    ~KeptProgram();

    // A kept program with its code as keptCode hands it out, taken once.
    struct Kept {
        IExec* program;
        std::optional<IExec::CodeShare> code;
        // A program of its own on the kept code. The share, taken once when
        // the program was kept, needs no lock: nothing runs the kept program,
        // so its code and unit never change.
        IExec* copy() const { return code ? IExec::onCode(*code) : program->onSameCode(); }
    };
    // What `tree` keeps already; null before its first compile.
    static Kept const* keptAlready(MacroStatement const& tree, bool discard);
    // What `tree`, the tree `held` holds, keeps, compiled on first need;
    // null when the compile is not kept, `made` then holding what it gave.
    static Kept const* keptFor(MacroStatement const& tree, Register const& held, bool discard, PNewValue& made);

    struct WholeBody {
        std::string bytes;
        unsigned depth;
    };

    std::atomic<int> holders_{1};
    // By `discard` of the compile: the value's code, then the statement's.
    std::atomic<Kept*> programs_[2] = {nullptr, nullptr};
    // Whether a compile too large to keep at once was given out, by
    // `discard` as above.
    std::atomic<bool> givenOnce_[2] = {false, false};
    // Set once; a tree does not change while it holds this share.
    std::atomic<WholeBody*> wholeBody_{nullptr};
    std::atomic<bool> writtenOnce_{false};
};

} // namespace qv2core

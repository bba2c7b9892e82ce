#pragma once

// The script machine's own view of a program: shared by IExec.cpp, the pure
// call tier (PureCall.cpp) and the machine's files (MachineShared.h), not part
// of the engine's interface.

#include "engine/script/ByteCodeVerifier.h"
#include "engine/script/IExec.h"
#include "engine/script/PureFunction.h"
#include "engine/value/ByteCode.h"

#include <memory>

namespace qv2core {

// An operator on two variables, or on a variable and a numeric constant,
// with the conditional jump after a test or the POP after a compound
// assignment, decoded once from the instructions that follow the PUSH of the
// first name: the machine runs it in place when both operands are numbers of
// one kind, without pushing them.
struct FusedOperation {
    char const* first = nullptr;
    char const* second = nullptr; // null: `constant` is the right operand
    Register constant;
    std::uint8_t op = 0; // what fastArith or fastCompare computes
    bool compound = false;
    bool test = false;
    bool joined = false;
    bool jumpWhenTrue = false;
    // No joined operation follows it (it is not joined, or neither way leads
    // to one): the instruction loop runs it on its own, not as a chain.
    bool lone = false;
    // Instructions it stands for after the PUSH of the first name.
    int count = 0;
    // Its index in the unit's list.
    std::int32_t index = 0;
    // Where its PUSH of the first name is.
    std::uint64_t start = 0;
    // Where the machine goes on; for a test joined with its jump, `target`
    // when the jump is taken.
    std::uint64_t end = 0;
    std::uint64_t target = 0;
    // For a joined operation: the fused operation that begins where the
    // machine goes on (at `end`; at `target` for a test whose jump is taken),
    // or -1, and whether a JMP stands before it (run as one instruction
    // more). The machine runs such a chain without dispatching each one.
    std::int32_t after[2] = {-1, -1};
    FusedOperation const* afterOp[2] = {nullptr, nullptr}; // the same, in the unit's list
    bool afterJump[2] = {false, false};
    // The instructions to the next one (its PUSH and a JMP before it), and
    // the window the next one needs (those and the instructions it stands
    // for).
    int afterSteps[2] = {0, 0};
    int afterNeeds[2] = {0, 0};
    // Counted from its own VAR: the instructions through the next one's PUSH
    // (`count` and `afterSteps`), and the window that going on to the next
    // one needs (`count` and `afterNeeds`; more than any window where no
    // joined operation follows).
    int chainSteps[2] = {0, 0};
    int chainNeeds[2] = {0, 0};
    // How it runs on two numbers of a kind (FusedForm, by K_UINT, K_INT,
    // K_DOUBLE).
    std::uint8_t forms[3] = {0, 0, 0};
    // A compound assignment of a library call's result to a variable,
    // `s += lib.math.sqrt(i)`: the call's index in the unit's member calls
    // (see MemberCall; -1 for any other operation), the first name of its
    // member chain and where the VAR after that name's PUSH is. `second`
    // names the call's one argument.
    std::int32_t memberCall = -1;
    char const* chainStart = nullptr;
    std::uint64_t chainSite = 0;
    // A text literal appended to a text variable, `t += "x"` (`second` is
    // null): the literal, borrowed from the unit's pool; null for any other
    // operation.
    char const* appended = nullptr;
    std::uint32_t appendedLength = 0;
    // For a test that closes a loop of joined operations, one or two
    // assignments and the test itself, each going on to the next (a `for`
    // loop's body and step and its test): the way of the test back to the
    // loop's first operation (-1 for none), the assignments in their order,
    // and the instructions one round of the loop counts from this test's
    // VAR to its VAR again. A chain that has found all of them in its pass
    // runs the rounds with their operands at hand, without following the
    // links from one operation to the next.
    std::int8_t loopWay = -1;
    std::uint8_t loopLength = 0;
    FusedOperation const* loop[2] = {nullptr, nullptr};
    int loopSteps = 0;
};

// How a chain runs a joined operation whose operands it has found (as numbers
// of one kind) in the current pass: tags never change while a chain runs, so
// the operands are followed and tested once per pass and the operation picked
// by their kind.
enum class FusedForm : std::uint8_t {
    Single, // not joined: made once, its value pushed
    AddInteger,
    SubInteger,
    AddDouble,
    Arith, // another compound assignment
    // Integer comparisons joined with their jump: true when it is taken.
    LessInteger,
    LessEqualInteger,
    GreaterInteger,
    GreaterEqualInteger,
    EqualInteger,
    NotEqualInteger,
    Compare, // a comparison of unsigned numbers or doubles
    // A function of one number called with a number, its result added to
    // (or, by the operator, combined with) a double variable.
    AddNumberCall,
    NumberCall,
    AppendText, // a text literal appended to a text
};

// A call of a library function through a member chain, `lib.math.sqrt(...)`:
// the look-up of the first name, its members and the ARGS, found at the VAR
// after the PUSH of the first name. With one variable as the argument, the
// PUSH and VAR of that variable and the CALL follow. The machine resolves the
// chain once per thread and run while no closed map is released, and calls a
// function of one number with a number directly.
struct MemberCall {
    static constexpr int MaxLinks = 4;
    std::uint16_t keys[MaxLinks] = {}; // the members' literals
    int links = 0;
    // Instructions after the VAR up to and with the ARGS, and where the
    // machine goes on after the ARGS.
    int argsSteps = 0;
    std::uint64_t args = 0;
    // The literal of the one argument variable, or -1; the instructions it
    // adds (PUSH, VAR, CALL) and where the machine goes on after the CALL.
    std::int32_t argument = -1;
    int callSteps = 0;
    std::uint64_t call = 0;
    // All the instructions after the PUSH of the first name.
    int steps = 0;
};

// The verified form of a program's code, shared by a program and its
// siblings. A unit that failed verification keeps the reason and never runs.
struct IExec::Unit {
    // The fused operations point at one another: a unit stays where it was
    // built.
    Unit() = default;
    Unit(Unit const&) = delete;
    Unit& operator=(Unit const&) = delete;

    std::string fault;
    UnitLayout layout;
    std::vector<FusedOperation> fused;
    std::vector<MemberCall> memberCalls;
    // Per byte of the code, what the VAR at that position begins: the index
    // into `fused` of an operation (0 and up), a call of `memberCalls` (as
    // memberCallEntry makes it), or -1, as at every other instruction. No
    // VAR begins both: a call's VAR is followed by a MEMBER where a fused
    // operation has its operator or VAR. Bytes where no instruction begins
    // hold UnitLayout::NoInstruction and are never read.
    std::vector<std::int32_t> stepAt;
    static constexpr std::int32_t memberCallEntry(std::int32_t call) { return -2 - call; }
    // The index into `memberCalls` of an entry of stepAt, or -1.
    static constexpr std::int32_t memberCallOf(std::int32_t entry) { return entry <= -2 ? -2 - entry : -1; }

    // The root scope of a run keeps the variables of the unit's names in an
    // array: one variable per distinct name of the literal table ("me",
    // "self" and "super" first, at their literal indexes). Any other name a
    // run makes there (reached by computed text, or a foreach's own keys)
    // stays in the root scope's map.
    std::vector<std::string_view> slotNames;
    // Per literal of the table: its variable (every literal has one).
    std::vector<std::uint32_t> literalSlots;
    // Per byte of the pool: the variable of the literal that begins there.
    char const* poolBegin = nullptr;
    std::vector<std::uint32_t> slotAtPoolByte;
    // The variables by their names' text, in text order.
    std::vector<std::pair<std::string_view, std::uint32_t>> slotsByText;
    // The variables that look for a global when a run begins, in their
    // names' text order, each with its name's text (read at every start).
    // The built-in names and the parameters that the first instructions bind
    // need none: no look-up can come before them.
    struct GlobalSearch {
        std::string_view name;
        std::uint32_t slot;
    };
    std::vector<GlobalSearch> globalSlots;
    // The parameters bound by value (PARAM) that open the body, up to the
    // first other instruction: each one's name (the literal its PUSH
    // pushes) and variable. A call binds them as the run starts. Each takes
    // PrologueStep bytes: the PUSH of its name, then the PARAM.
    struct PlainParameter {
        char const* name;
        std::uint32_t slot;
        std::uint32_t cacheIndex; // its entry of the name cache
    };
    std::vector<PlainParameter> plainParameters;
    static constexpr std::uint64_t PrologueStep = 5;
    // Tells this unit from every other built in the process, so that a
    // thread knows whether its root variables were last laid out for it.
    std::uint64_t serial = 0;
    // Fills the fields above from the verified code's literal table and
    // prologue: the built-in names keep their literal indexes, a pool literal
    // whose text came before shares that one's variable. `named` tells per
    // literal whether a run may look it up as a variable (as decode gives).
    void indexRootNames(std::string_view code, std::vector<bool> const& named);
    // The variable of a name: `pooled` a literal of this unit (or null),
    // `text` its text; -1 for a name that has none.
    int slotOf(char const* pooled, std::string_view text) const;
    // The same for a literal, its text read only when needed.
    __attribute__((always_inline)) int slotOf(char const* pooled) const
    {
        // Wraps around for an address below the pool.
        std::uintptr_t const offset = reinterpret_cast<std::uintptr_t>(pooled) - reinterpret_cast<std::uintptr_t>(poolBegin);
        if (offset < slotAtPoolByte.size() && slotAtPoolByte[offset] != NoSlot)
            return static_cast<int>(slotAtPoolByte[offset]);
        return slotOfLiteral(pooled);
    }
    // slotOf of a literal outside the pool.
    int slotOfLiteral(char const* pooled) const;
    static constexpr std::uint32_t NoSlot = 0xFFFFFFFF;
    // The unit's pure form (see PureFunction), or null when it has none.
    std::unique_ptr<PureFunction const> pure;
};

// Runs virtual threads: one turn of one thread, a time slice over the thread
// list, or a direct run. Uninterrupted mode belongs to one turn (a direct run
// is one turn that lasts until the thread ends).
class Machine {
public:
    // One slice: passes over the thread list while less than a slice length
    // has passed and some thread was ready. Slices never overlap: a slice asked for while another runs
    // returns at once. Whether threads are listed after it (as the last pass
    // found the list; true when it could not tell).
    static bool runSlice();
    // Runs a claimed program to its end on the calling thread.
    static PNewValue runDirect(IExec* claimed);
    // Marks a run as over: not active, counted off, deleted when its owner
    // gave it up. Needs execAccess.
    static void retire(IExec* thread);
    // Frees the storage released while the machine ran on this engine
    // thread, after every reference and iterator that a virtual thread keeps
    // into it has become a detached copy.
    static void releaseParked();
    // Decodes what the machine runs from a verified unit's instructions once,
    // before its first run: the fused operations and the library calls
    // through member chains (see MemberCall). Gives, per literal, whether a
    // run may look it up as the name of a variable (the name a PUSH hands to
    // the VAR right after it, or the name of EACH, NEXT or MORE), found in
    // the same walk. Every literal may when a VAR can take a name made at run
    // time (it follows another instruction, or a jump leads to it): a
    // computed text finds the variable of a literal of the same text. It
    // reads the instructions the verifier marked (UnitLayout::marked) and
    // lets them go.
    static std::vector<bool> decode(std::string_view code, IExec::Unit& unit);
    // Builds the unit's pure form, when it has one; after indexRootNames.
    static void decodePure(std::string_view code, IExec::Unit& unit);

    enum class Outcome { Yield, Ended };
    // How the end of a run goes on: with the caller, later (a lock was not
    // free), or not at all.
    enum class Next { Caller, Yield, Ended };
    struct Ending {
        Next next;
        IExec* thread; // the caller to go on with
    };

private:
    // How a call in pure form went: its result is there (Done); the program
    // has no pure form or the arguments are no pure values (NotPure); it
    // ran out of the turn's budget or was killed; or it met what the pure
    // form does not run (Refused), which the calls under it will meet again.
    enum class PureOutcome : std::uint8_t { Done, NotPure, OutOfBudget, Killed, Refused };
    // Runs the call of `program` by thread `x` with `count` arguments in
    // pure form, within `allowance` instructions of the budget: `used` and
    // `result` are set when Done. Anything else leaves no trace.
    static PureOutcome callPure(IExec* x, IExec* program, Register const* arguments, std::uint32_t count,
                                std::int64_t allowance, std::int64_t& used, Register& result);

    explicit Machine(bool direct);
    ~Machine() { endCriticalBound(); }
    Machine(Machine const&) = delete;
    Machine& operator=(Machine const&) = delete;

    // A critical block may hold the engine thread for a time bound only
    // (IExec::criticalLimit, or messageCriticalLimit for code from a
    // message). CRIT starts the bound unless one holds the thread already;
    // the machine that started it ends it when the block ends. While a bound
    // holds the thread, every window of an uninterrupted run goes through
    // the full check.
    void startCriticalBound(IExec const* x);
    void endCriticalBound();
    // At a full check while a bound holds the thread: once it has passed,
    // the run of `x` gets the fault that ends it. The clock is read only
    // every so many checks.
    static void criticalOverdue(IExec* x);

    // Runs `thread` (and what it calls, or returns to) until its turn is
    // over. `entry` is its place in the thread list, null in a direct run.
    Outcome turn(IExec*& thread, IExec** entry);
    // Ends the run of `x` with `value` (owned: the returned value, or empty
    // for END). `start` is the position of the ending instruction, where it
    // is tried again when a lock is not free.
    Ending endRun(IExec* x, IExec** entry, Register value, bool returned, std::uint64_t start);
    // Its parts for a thread without a caller and with one (`killed` read
    // already).
    Ending endRoot(IExec* x, Register value, bool returned, bool killed, std::uint64_t start);
    Ending endCall(IExec* x, IExec** entry, Register value, bool killed, std::uint64_t start);
    // One turn for every ready thread in list order; false when no thread
    // was ready (sleeping and waiting threads alone end the slice at once)
    // or none is left. `listed`: whether threads are left in the list (true
    // when the list was not free to look at). A turn of code from a message
    // that reaches `sliceEnd` stops the pass, which then returns false too:
    // the threads it did not reach come first in the next. With `localOnly`
    // only threads whose code did not come in a message have their turn.
    static bool pass(bool& listed, IExec::Clock::time_point sliceEnd, bool localOnly);
    // Whether a listed thread may have a turn now (sleeping and waiting
    // threads wait for their deadline or notification). Needs execAccess.
    static bool ready(IExec* thread);
    // A thread's own "self" register names the running program; writing over
    // it would delete the program under the machine.
    static bool isSelfRegister(Register const& r);
    // Resets a thread whose run ended, freeing its scopes at once.
    static void endScopes(IExec* thread);
    // Detaches what the stack, scopes, "me" and arguments of `thread` keep
    // into storage about to be freed.
    static void detachReferences(IExec* thread);
    // The variable a name designates in the thread's open scopes, searched
    // from the innermost outward. A pool name (`pooled`, the text a scope
    // key may borrow) is created in the innermost scope when absent and
    // remembered in the thread's name cache; any other name is only found
    // (and then an iterator it holds is stepped through).
    static Register* variable(IExec* x, std::string_view key, char const* pooled);
    // variable() of a pool name, out of line.
    static Register* namedVariable(IExec* x, char const* name);
    // The variable a pool name designates, through the name cache.
    static Register* cachedVariable(IExec* x, char const* name);
    // Runs the fused operation `at` and the joined ones after it (see the
    // definition): where the machine goes on and the instructions left in
    // its window; ran() false when the first did not run.
    // `renew`: a run that renews freely (renewFreely), whose window a chain
    // may renew (`added` instructions more) while fewer than a flush's worth
    // of items are parked (`parkedCount`, DeferredRelease::pending()).
    struct FusedRun {
        std::uint64_t pc;
        // -1 when the first did not run (a flag of its own would make the
        // result too large to come back in registers).
        int tick;
        int added;
        bool ran() const { return tick >= 0; }
    };
    // Whether a run that renews its own check window (an uninterrupted run
    // whose steps push and park nothing) may do so now: the full check would
    // find no kill, no fault, room on the stack and no storage to free.
    static bool windowRenewable(IExec const* x, std::size_t parkedCount);
    static FusedRun runFused(IExec* x, std::uint8_t const* code, FusedOperation const* fused, std::int32_t at,
                             int tick, std::uint64_t pc, bool renew, std::size_t const& parkedCount);
    // Finds the operands of `f` for the chain pass `pass`: false when they
    // are not numbers of one kind (or a compound's target was vacated).
    static bool resolveFused(IExec* x, FusedOperation const& f, IExec::FusedOperands& found, std::uint64_t epoch,
                             std::uint64_t pass);
    // resolveFused of a compound assignment of a library call's result
    // (FusedOperation::memberCall): false unless the target is a double,
    // the argument a number and the call's member chain ends at a function
    // with a number form.
    static bool resolveNumberCall(IExec* x, FusedOperation const& f, IExec::FusedOperands& found,
                                  std::uint64_t epoch, std::uint64_t pass);
    // resolveFused of a text literal appended (FusedOperation::appended):
    // false unless the target is a text of its own outside the library.
    static bool resolveAppendedText(IExec* x, FusedOperation const& f, IExec::FusedOperands& found,
                                    std::uint64_t epoch, std::uint64_t pass);
    // Whether the library call that `found` holds for the pass still calls
    // the same function (`site`: where the VAR after its first name is).
    static bool numberCallHolds(IExec const* x, IExec::FusedOperands const& found, std::uint8_t const* site);
    // One assignment and the test of a loop that a chain's pass runs with
    // the operands it found (see FusedOperation::loopWay).
    static bool assignInLoop(IExec const* x, std::uint8_t const* code, FusedOperation const* f,
                             IExec::FusedOperands* found);
    static bool takenInLoop(FusedOperation const* f, IExec::FusedOperands const* found);
    // Looks up the operands of `f` by their names and keeps them in `found`
    // for the scope epoch: false when a name designates no variable.
    static bool lookUpOperands(IExec* x, FusedOperation const& f, IExec::FusedOperands& found, std::uint64_t epoch);
    // The operands of `f`, kept in `found` for the scope epoch, followed to
    // their ends: false when they are not numbers of one kind (or a
    // compound's target was vacated).
    static bool fusedOperands(IExec* x, FusedOperation const& f, IExec::FusedOperands& found, std::uint64_t epoch,
                              Register*& left, Register const*& right);
    // Pushes the value of an operation that is not joined: false when it
    // cannot be made in place.
    static bool pushFused(IExec* x, FusedOperation const& f, Register* first, Register& left, Register const& right);
    // Whether the operands at `first` and `second` are numbers of one kind
    // that `f` may run on: their ends in `left` and `right`.
    static bool numericOperands(IExec* x, FusedOperation const& f, Register* first, Register const* second,
                                Register*& left, Register const*& right);
    // Runs a lone fused operation (FusedOperation::lone) as runFused would,
    // without a chain's pass; the window has room for it (`tick` at least
    // its count).
    static FusedRun runLone(IExec* x, FusedOperation const& f, int tick, std::uint64_t pc);
    // runLone when a name of it is missing from the name cache.
    static FusedRun runLoneLookingUp(IExec* x, FusedOperation const& f, int tick, std::uint64_t pc);
    // runLone with its operands found.
    static FusedRun loneWith(IExec* x, FusedOperation const& f, Register* first, Register const* second, int tick,
                             std::uint64_t pc);
    // An object MEMBER found and brought up to date (its helper run) when
    // the instruction after next, at `at` of thread `x`, is a MEMBER into it
    // by a name pushed in between (drv.strip.setLeds): nothing else runs
    // between the two, so that MEMBER needs no second run of the helper.
    struct Helped {
        IExec const* x = nullptr;
        std::uint64_t at = 0;
        SharedPtr const* share = nullptr;
    };
    // The MEMBER instructions of a member chain that leaves the library
    // (drv.strip.setLeds: an open map, an object, the object's own map),
    // each run as the instruction runs it, without the pushes of the names:
    // `slot` holds the reference the VAR after the PUSH at `var - 4` left
    // and gets each member in turn. Gives the links it ran; where one needs
    // a way of MEMBER's own (a closed map that is no object's, a value that
    // is no map, a missing member of a closed map), the instructions run
    // from that link's PUSH, with `helped` saying whether the object was
    // brought up to date already.
    // The links before `from` ran already, `slot` holding what the last of
    // them found. A chain run to its end is kept for keptMembers.
    static int runMembers(IExec* x, std::uint8_t const* code, std::uint64_t var, MemberCall const& call,
                          std::string_view const* literals, Register& slot, Helped& helped, int from);
    // runMembers for the chain at a site of the unit numbered `serial`, each
    // link taking the entry runMembers found last for a chain of the same
    // unit and names while that entry still holds.
    static int keptMembers(IExec* x, std::uint64_t serial, std::uint8_t const* code, std::uint64_t var,
                           MemberCall const& call, std::string_view const* literals, Register& slot,
                           Helped& helped);
    // A native function called with the numbers and truth values pushed
    // from `at` up to the CALL they end at, as CALL calls one (on the
    // argument list kept for native calls), when the pushes and the CALL
    // are at most `room` instructions: how many there were, with `after`
    // where the machine goes on after the CALL and the result in `result`
    // (owned). -1 when anything else comes before the CALL, or one number
    // alone (which CALL may give to the function's number form): then
    // nothing was called.
    static int callWithConstants(IExec* x, Value2* function, std::uint8_t const* code, std::uint64_t at, int room,
                                 std::uint64_t& after, Register& result);
    // The register a library call's member chain ends at, from the map its
    // first name holds, found and kept in `kept`; null when the chain leaves
    // the library's maps or a member is missing (the instructions then run
    // one by one).
    static Register* memberChainEnd(IExec* x, Register& first, MemberCall const& site, char const* siteKey,
                                    IExec::MemberChainEntry& kept);
    // Whether `kept` holds the chain of the call at `siteKey` from `first`.
    static bool memberChainKept(IExec const* x, IExec::MemberChainEntry const& kept, Register const& first,
                                char const* siteKey)
    {
        if (kept.site != siteKey || first.kind() != K_CMAP || kept.map != first.data.cmap || kept.run != x->run_ ||
            kept.releases != closedMapReleases.load(std::memory_order_relaxed))
            return false;
        // The entry between may have been given another map without the one
        // it held being released.
        if (Register const* held = kept.between) {
            while (held->kind() == K_REF)
                held = held->data.ref;
            if (held->kind() != K_CMAP || held->data.cmap != kept.betweenMap)
                return false;
        }
        return true;
    }
    // The root scope's variable `slot` (see IExec::Unit::slotNames), bound
    // to what its name stood for when the run began ("me", "self", "super",
    // a global) on its first use; null when it is neither.
    static Register* rootVariable(IExec* x, std::uint32_t slot);
    // The same while the root scope is the only one open: the variable is
    // made (empty) when its name stands for nothing.
    static Register& rootOnlyVariable(IExec* x, std::uint32_t slot);
    // The map of the scope in stack slot `slot`, made when the scope has
    // none yet (a scope holds no map until a name is entered into it).
    static ConstMap& scopeMap(IExec* x, std::int32_t slot);
    // Binds the parameter named on top of the stack (PARAM and its kinds);
    // false when an argument was too large to copy.
    static bool bindParameter(IExec* x, bytecode::Op op);
    // Closes the innermost scope's bookkeeping (not its slots).
    static void popScope(IExec* x);

    bool const direct;
    bool uninterrupted;
    // Uninterrupted and held by no critical block's time bound: the run
    // renews its check windows (and a call in pure form runs) without
    // bounds.
    bool renewFreely;
    int critDepth = -1;
    bool ownsCriticalBound = false;
    // A direct run's result, owned until runDirect hands it on.
    Register result;
};

} // namespace qv2core

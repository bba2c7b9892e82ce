#pragma once

#include "engine/value/NodePool.h"
#include "engine/value/PNewValue.h"
#include "engine/value/TimedMutex.h"
#include "engine/value/Value2.h"

#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace qv2core {

class Macro2;
class ProgramSupport;
struct UnitLayout;

// A compiled program: one byte-code unit. The same object is also one
// virtual thread of the script machine, holding that run's registers,
// program counter, scopes and call and loop bookkeeping. A second run of a
// program that is already running gets a sibling: a new object sharing the
// unit, its literal table and the run counter.
class IExec : public Value2 {
public:
    using Clock = std::chrono::steady_clock;

    IExec();
    explicit IExec(std::string code);
    ~IExec() override;

    // The program `element` is, or null. An object of this class is told by
    // its exact type, without a search of the class tree: a handler's
    // program is asked for with every message.
    static IExec* programOf(Value2* element)
    {
        if (element && typeid(*element) == typeid(IExec))
            return static_cast<IExec*>(element);
        return dynamic_cast<IExec*>(element);
    }
    static IExec const* programOf(Value2 const* element) { return programOf(const_cast<Value2*>(element)); }

    // A new program: an object of a program that ended lately on this engine
    // thread, renewed, or else a new one. Each message brings its handlers as
    // new programs, and a new object with its stack and variables costs more
    // than the run of a short handler.
    static IExec* make();
    static IExec* make(std::string code);

    // The pool part of a unit: the number of strings as two little-endian
    // bytes (0 for a null list), then every string followed by one 0x00.
    static std::string finishStringLits(std::list<std::string> const* literals);

    std::string const& getCode() const;
    // The parameter texts of the unit's prologue: "x", "*" "x", "x" "...".
    std::list<std::string> getParams() const;

    void ostrOpHelper(std::ostream& stream, unsigned short const& level) const override;
    // With V_STRING: `in` points at a text holding a pool part and a body;
    // the code becomes 0xF0, that text and 0xFF. A running program keeps its
    // code and the call fails.
    bool set(void* in, vtype const& type) override;
    vtype getvtype() const override { return V_BINEXEC; }
    bool isExecutable() const override { return true; }
    Value2* clone() const override;
    // A new program, unmarked and not running, on this program's code text
    // and its verified form: the text never changes in place (a new text
    // replaces it), so both may share it.
    IExec* onSameCode() const;
    // The verified layout of a program's code (defined with the machine).
    struct Unit;
    // What onSameCode takes from a program, held apart from it: a program
    // kept only to make others on its code later need not stay whole.
    struct CodeShare {
        std::shared_ptr<std::string> code;
        std::shared_ptr<Unit const> unit;
    };
    // The code of the program `program` holds, when it belongs to no macro;
    // none for one that does, or for a value that holds no program.
    static std::optional<CodeShare> codeShare(PNewValue const& program);
    static IExec* onCode(CodeShare const& share);
    // A program whose value lets it go while it is queued or runs lives on
    // until the end of that run.
    void destroy() override;
    // Stored form: the unit as one text. A program that runs keeps its code;
    // what is read then goes nowhere.
    void toIOCon(IOCon& connection) const override;
    void fromIOCon(IOCon& connection, bool flag) override;
    BaseSerialize* getSerializer(bool const& flag) override;
    BaseSerialize* newElementReader(bool const& flag) override;
    // The code text as its serialiser writes a text that fits whole.
    std::optional<std::size_t> writeWholeBody(char* at, std::size_t room) const override;
    bool hasWholeBody() const override { return true; }
    // The code text read as the element reader reads a text that lies whole.
    std::optional<std::size_t> readWholeBody(char const* at, std::size_t room, bool& failed) override;
    // Queues a run with `params` (moved in) as its parameter list; returns
    // the run's result handle, or an error value when the thread list stays
    // locked.
    PNewValue execute(PNewValue& params) override;

    // A new program on the same unit, literal table and run counter, deleted
    // at the end of its run. Counts one more unfinished run unless `counted`
    // is false (a call by a run of the same program, which is counted).
    IExec* createSibling(bool counted = true);
    // The end of a run of an object its owner gave up: a sibling is kept
    // for the next sibling of its program (execAccess), anything else is
    // deleted.
    void dispose();
    // While one lives on this engine thread, the programs that the ends of
    // runs let go of are disposed of when it goes and not as each run ends:
    // the pump has the sends of a pass leave before it gives back what the
    // ended programs hold (their codes, units, macro links and spare chains).
    // Within another one it leaves that to the outer one.
    class DisposeAfter {
    public:
        DisposeAfter();
        ~DisposeAfter();
        DisposeAfter(DisposeAfter const&) = delete;
        DisposeAfter& operator=(DisposeAfter const&) = delete;

    private:
        bool outermost_;
    };
    // dispose() now, or where a DisposeAfter of this thread lets go of it.
    void disposeOnceEnded();

    // With null: one time slice over every virtual thread; returns the empty
    // value. With a program: runs it to its end on the calling thread (a
    // direct run) and returns its result; its parameter list must hold the
    // arguments.
    static PNewValue executeCode(IExec* exec);
    // executeCode(nullptr) for a caller that wants to know what it left:
    // whether virtual threads are listed after the slice, as its last look
    // at the list found them.
    static bool runThreads();
    // Whether virtual threads are listed, as the list's last change left it.
    static bool threadsListed();
    // Moves the result of a finished queued run into `result` and forgets
    // it; false while the run goes on (or the result map stays locked).
    static bool getResult(unsigned short& handle, PNewValue& result);
    // getResult for a caller that wants only the end of the run: its result
    // is released (a run queued for its end alone leaves none).
    static bool dropResult(std::uint16_t handle);
    // Stops this program's queued run, or the call chain it waits in; its
    // result is discarded. False only when the thread list stays locked.
    bool killCode();
    // Whether the machine still knows the queued run `handle`: not ended, or
    // its result not yet collected.
    static bool knowsRun(std::uint16_t handle);
    // Stops the queued run `handle` (killCode of its root thread): 1 done,
    // 0 no such run, -1 the thread list stayed locked.
    static int killRun(std::uint16_t handle);
    // Stops every queued run and forgets every result not yet collected (the
    // engine stops). A run that is in its turn on another thread is only
    // marked; its machine ends it.
    static void stopAllRuns();
    // Ends one run: counts it off the run counter. When that was the last
    // run of the program and its siblings, the macro the program belongs to
    // learns that it is idle.
    void finish();

    // Unfinished runs of this program and its siblings. A sibling that a run
    // of its own program called is part of that run, not counted apart.
    int runCount() const { return runCounter_->load(); }
    // Links the program to the macro whose code it is; siblings made later
    // share the link.
    void setMacro(std::weak_ptr<Macro2> macro) { macro_ = std::move(macro); }
    // Whether the code passed verification, so that the machine will run it.
    bool isSound() const;
    // Why the code must not run (what the verifier found), or the empty
    // text. The verified form is built for the run to come, or taken from a
    // program of the same text verified lately: a handler that every
    // message brings is not verified again for each. The text lives with
    // the program's verified form: for a program that no other thread
    // changes meanwhile (the run about to begin, or one given up by its
    // value).
    std::string const& verifiedFault();
    // As verifiedFault, for a program no value holds any more and no thread
    // runs, handed to this thread: a unit it holds already is read without
    // the lock.
    std::string const& givenUpFault();
    // What the caller of a queued run wants of it: its result (getResult),
    // only to know when it has ended (dropResult), or nothing.
    enum class Wanted : std::uint8_t { Result, End, Nothing };
    // Queues a run of `program`, which no value holds any more (it is
    // deleted at the end of its run), with the object `me` as its "me" and
    // no parameters, for what the caller `wanted`: how a message's handler
    // starts. The run is marked as code from a message when `fromMessage`
    // (or as execute() marks it). Its handle, or none when the thread list
    // stays locked.
    static std::optional<std::uint16_t> queueGivenUp(IExec* program, SharedPtr me, bool fromMessage, Wanted wanted);

    // Runs a program held by a value (running values goes through here):
    // `detach` when the value gave the program up, which is then deleted at
    // the end of its run. Immediate: runs at once with `args` moved in as
    // parameter list and returns the result. Otherwise queues it with `me`
    // and returns the handle.
    static PNewValue runProgram(IExec* program, bool detach, bool immediate, PNewValue const& me, PNewValue& args);
    // How values make, read and run programs (see ProgramSupport).
    static ProgramSupport const& programSupport();

    // Statics of the machine. Every queued run enters the thread list and
    // leaves its result in the result map: their nodes come from the node
    // pool, not the heap.
    using ThreadList = std::list<IExec*, PoolAllocator<IExec*>>;
    using ResultMap =
        std::map<std::uint32_t, PNewValue, std::less<std::uint32_t>, PoolAllocator<std::pair<std::uint32_t const, PNewValue>>>;
    static ThreadList virtThreads;
    // How many threads virtThreads lists, set with every change of it (under
    // execAccess), so that threadsListed needs no lock.
    static std::atomic<std::size_t> listedThreads;
    static void noteListChanged() { listedThreads.store(virtThreads.size(), std::memory_order_release); }
    static RecursiveTimedMutex execAccess;
    static ResultMap results;
    static TimedMutex resultAccess;
    static std::map<std::string, Register> notifyMap;
    static std::mutex notifyAccess;
    static std::uint16_t curResultNum;
    // The "me" of the next queued run, handed from the value that runs it to
    // execute() on the same engine thread.
    static thread_local Register meHelper;
    // Marks the next run started on this engine thread as one whose code
    // arrived in a message (handed on like meHelper); cleared when taken. A
    // run that such code starts while it calls out is marked too.
    static thread_local constinit bool nextRunFromMessage __attribute__((tls_model("initial-exec")));
    // Whether the code that is now calling a native function or a shared
    // object on this engine thread arrived in a message: host functions
    // and framework objects refuse such callers.
    static thread_local constinit bool callerFromMessage __attribute__((tls_model("initial-exec")));
    bool fromMessage() const { return fromMessage_; }
    // Whether the run reached a guarded object (MarkedCodeWatch), it or a
    // caller of it.
    bool reachedGuarded() const { return reachedGuarded_; }
    void noteReachedGuarded() { reachedGuarded_ = true; }
    // Code that arrived in a message, or that code from a message installed
    // (a driver's event, macro or stored message): every run of it is
    // marked, whoever starts it, and copies of it keep the mark.
    void markAsMessageCode() { messageCode_ = true; }
    bool isMessageCode() const { return messageCode_; }
    // The same for the program a value holds; nothing for other values.
    static void markAsMessageCode(PNewValue const& program);
    static bool isMessageCode(PNewValue const& program);
    // Length of one time slice.
    static std::chrono::milliseconds sliceLength;
    // Longest time a delay or a timed wait may hold the engine thread that
    // runs the machine (inside a critical block or a direct run, where the
    // thread sleeps instead of parking): the pump and every other virtual
    // thread stand still meanwhile. A longer time is cut to this.
    static std::chrono::milliseconds maxBlockingWait;
    // Longest time a critical block may hold the engine thread that runs the
    // machine (every other virtual thread and the pump wait meanwhile), for
    // code from a message and for the engine's own code: past it the run
    // ends with an error value. The system sets them from its settings.
    static constexpr std::chrono::milliseconds DefaultMessageCriticalLimit{1000};
    // The setting for code from a message is cut to this, and to the bound
    // of the engine's own code.
    static constexpr std::chrono::milliseconds MaxMessageCriticalLimit{5000};
    static constexpr std::chrono::milliseconds DefaultCriticalLimit{10000};
    static std::atomic<std::chrono::milliseconds> messageCriticalLimit;
    static std::atomic<std::chrono::milliseconds> criticalLimit;
    // Whether calls of pure functions may run in their pure form (the
    // default). Off, every call of a compiled function runs as a thread of
    // its own; the two give the same results.
    static std::atomic<bool> pureCalls;

private:
    friend class Machine;

    struct SparePool;
    // The verified layout of the code; built on first need and shared by
    // siblings.
    std::shared_ptr<Unit const> unit() const;
    // The unit for a run about to begin: a unit built lately for the same
    // text is taken with the text it was built on, so the handlers that
    // every message brings as new programs are verified and decoded once.
    // For the thread that runs the program, before its first instruction,
    // or for one that holds the program alone: the unit stays with the
    // program meanwhile.
    Unit const* unitForRun();
    // The serialiser of the code (see getSerializer).
    class CodeSerializer;
    // The text a serialiser read becomes the program's code, unless the
    // program runs: what is read then goes nowhere. A program `unreached`
    // by other threads (just made by a reader) is neither queued nor read
    // by them: it takes the text without the thread list's lock. A text
    // the serialiser gathered itself (`gathered`, which `text` views) is
    // moved in rather than copied.
    void takeReadCode(std::string_view text, bool unreached, std::string* gathered = nullptr);
    bool claim();
    // Queues this program's run (or a sibling's, when it runs already) with
    // `params` and `me` adopted; needs execAccess. The thread queued.
    IExec* queue(Register params, Register me, bool fromMessage);
    static std::uint16_t nextHandle();
    // make() for a program on `share`: an object kept with that code and
    // unit (keptCode_) is preferred.
    static IExec* make(CodeShare const& share);
    // The end of a program object that nobody holds any more: kept for
    // make() on this engine thread, or deleted.
    static void recycle(IExec* program);
    // Makes an ended program object one that make() may hand out: as a new
    // object, with the room of its stack, variables and spare scopes kept.
    // False (nothing changed) for one that is not worth keeping.
    bool renew();
    // Empties what a program is given before a run (its code and unit, its
    // marks, its macro link, me, super and the parameters); renew() of a
    // program that never ran does only this.
    void clearWhatIsGiven();
    void resetRun();
    // Scopes of this thread come and go with every block and every call of
    // a compiled function: closed scope maps and their entries are kept
    // (up to a few) for the next scopes instead of being freed and made
    // again.
    ConstMap* newScope() { return spareScopeCount_ > 0 ? spareScopes_[--spareScopeCount_] : new ConstMap; }
    // The entry of `name` in `scope`, made empty when absent.
    Register& scopeEntry(ConstMap& scope, std::string_view name);
    // Closes the scope map held by `slot`: its values are released in order,
    // the map and its entries kept for later scopes; the slot is left empty.
    void closeScope(Register& slot)
    {
        ConstMap* const scope = slot.data.cmap;
        slot.tag = 0;
        if (!scope->empty())
            emptyScope(*scope);
        if (spareScopeCount_ < MaxSpareScopes)
            spareScopes_[spareScopeCount_++] = scope;
        else
            delete scope;
    }
    // Releases the values of a closed scope; its entries are kept.
    void emptyScope(ConstMap& scope);

    mutable std::shared_ptr<Unit const> unit_;
    std::vector<std::int32_t> scopes_;
    // The innermost scope's slot (scopes_.back()), -1 without scopes: the
    // floor below which no instruction takes an operand.
    std::int32_t floor_ = -1;
    std::vector<std::uint64_t> breakTargets_;
    std::vector<std::uint64_t> continueTargets_;
    std::vector<std::int32_t> loopBases_;
    std::vector<bool> loopOwnScope_;
    std::vector<std::int32_t> argMarks_;
    Register me_;
    // The holder of an object "me" was, emptied, for the next object this
    // thread's "me" holds: a handler's "me" is its message, which would
    // otherwise take a holder from the heap with every run.
    SharedPtr* spareHolder_ = nullptr;
    // "me" becomes `object`; me_ holds nothing before.
    void holdMe(SharedPtr object)
    {
        SharedPtr* holder = spareHolder_ ? std::exchange(spareHolder_, nullptr) : new SharedPtr;
        *holder = std::move(object);
        me_.data.shared = holder;
        me_.tag = K_SHARED;
    }
    // Empties "me", keeping the holder of an object; with releases paused
    // (the object may go at once).
    void letGoOfMe()
    {
        if (me_.kind() == K_SHARED && !spareHolder_) {
            SharedPtr* holder = me_.data.shared;
            me_.tag = 0;
            spareHolder_ = holder;
            holder->reset();
        } else if (holdsStorage(me_)) {
            CleanReg(me_);
        } else {
            me_.setKind(K_EMPTY);
        }
    }
    Register self_;
    Register super_;
    IExec* caller_ = nullptr;
    std::vector<Register> stack_;
    // On a program that other threads may reach, the code and the unit are
    // replaced only under both execAccess and unitBuild (the unit also
    // under unitBuild alone, where it had none): either lock reads the
    // code, unitBuild reads both.
    std::shared_ptr<std::string> code_;
    // The code and unit a renewed object last held, for the next program of
    // the same code made on it (onCode, a reader's takeReadCode): they are
    // moved back rather than let go of and shared again. Only the engine
    // thread that holds the object touches them; nothing reads them as the
    // program's own.
    std::shared_ptr<std::string> keptCode_;
    std::shared_ptr<Unit const> keptUnit_;
    // Takes the kept code and unit back as the program's own when they are
    // `code` and `unit`; false (nothing changed) otherwise.
    bool takeKeptCode(std::shared_ptr<std::string> const& code, std::shared_ptr<Unit const> const& unit)
    {
        if (keptCode_ != code || keptUnit_ != unit)
            return false;
        code_ = std::move(keptCode_);
        unit_ = std::move(keptUnit_);
        return true;
    }
    std::optional<Clock::time_point> deadline_;
    std::uint64_t pc_ = 0;
    std::int32_t top_ = -1;
    std::uint16_t argIndex_ = 0;
    std::string awaited_;
    std::shared_ptr<std::atomic<int>> runCounter_;
    // Ended siblings kept for the next sibling of the same program, shared by
    // the program and its running siblings (execAccess). A kept one holds no
    // share of it.
    std::shared_ptr<SparePool> spares_;
    // The sibling that this thread's last call of a program gave back, reset,
    // kept for its next call of the same program (recursion above all)
    // without the shared pool. It may keep one of its own, and so on:
    // spareChain_ counts them, at most MaxSpareChain. A kept one keeps its
    // share of the pool; one that enters the pool gives up its chain, so no
    // pool holds a share of itself. Touched by the engine thread that runs
    // this thread, or under execAccess.
    static constexpr std::uint16_t MaxSpareChain = 64;
    IExec* spareCallee_ = nullptr;
    std::uint16_t spareChain_ = 0;
    // The sibling kept from this thread's last call of `program`, taken for
    // this call and counted as a run when `counted`; null when none of that
    // program's code is kept.
    __attribute__((always_inline)) IExec* takeSpareCallee(IExec const* program, bool counted)
    {
        IExec* spare = spareCallee_;
        if (!spare || spare->runCounter_ != program->runCounter_ || spare->code_ != program->code_ || !spare->unit_)
            return nullptr;
        spareCallee_ = nullptr;
        spareChain_ = 0;
        if (counted)
            spare->runCounter_->fetch_add(1);
        return spare;
    }
    // Hands the kept siblings to their pool, or deletes them. Needs
    // execAccess.
    void releaseSpareChain();
    // The program whose code this thread runs, when that program is this
    // thread or one of its callers, so that it stays active while this
    // thread runs; null otherwise. A sibling with one is not counted as a
    // run of its own.
    IExec* runsProgram_ = nullptr;
    // A call that this thread's caller tried in pure form met what that form
    // does not run: the calls this thread makes (and theirs) run as threads.
    bool pureCallsOff_ = false;
    std::uint16_t handle_ = 0;
    std::weak_ptr<Macro2> macro_;
    // The run's code arrived in a message; functions it calls inherit it.
    bool fromMessage_ = false;
    // The run (or the caller that called it) reached a guarded object
    // (MarkedCodeWatch) and may hold references into it.
    bool reachedGuarded_ = false;
    PNewValue params_;
    // The name of a rest parameter bound by reference: its array holds
    // references into the caller's variables.
    char const* restByReference_ = nullptr;
    // The slot the last look-up of a foreach variable over an array or a list
    // filled (a reference to the element the variable stands on), and the
    // variable's name; -1 when none. Assigning to that slot replaces the
    // variable itself, as it does for a map.
    std::int32_t loopElementSlot_ = -1;
    char const* loopElementName_ = nullptr;
    int depth_ = 0;
    // Names looked up lately: a name's literal (its pool address) to the
    // scope entry it found. An entry is good while the epoch is unchanged.
    // The epoch moves when a scope closes (its entries go) and when an entry
    // may hide one found before (a loop variable). A name entered where it
    // was found nowhere, or into the outermost scope, hides nothing.
    struct NameCacheEntry {
        char const* name = nullptr;
        Register* element = nullptr;
        std::uint64_t epoch = 0;
    };
    static constexpr std::size_t NameCacheSize = 32;
    static std::size_t nameCacheIndex(char const* name)
    {
        auto address = reinterpret_cast<std::uintptr_t>(name);
        return (address ^ (address >> 5)) % NameCacheSize;
    }
    std::array<NameCacheEntry, NameCacheSize> nameCache_{};
    NameCacheEntry& cacheSlot(char const* name) { return nameCache_[nameCacheIndex(name)]; }
    std::uint64_t scopeEpoch_ = 1;
    // The operands a fused operation of the running unit found (by its
    // index), good while the epoch is unchanged: the epoch moves at the
    // start of every run, so an entry never outlives the run that made it.
    struct MemberChainEntry;
    struct alignas(64) FusedOperands {
        std::uint64_t epoch = 0;
        Register* first = nullptr;
        Register const* second = nullptr;
        // The ends of their references and how the operation runs, good in
        // the chain pass `pass` only (see fusedPass_).
        std::uint64_t pass = 0;
        Register* left = nullptr;
        Register const* right = nullptr;
        std::uint8_t form = 0;
        void* code = nullptr; // where the machine runs that form
        // For a library call's result (FusedOperation::memberCall): the
        // variable of its chain's first name (kept for the epoch), and for
        // the pass the kept chain (see memberChains_) and the function's
        // number form.
        Register* chainStart = nullptr;
        MemberChainEntry* chain = nullptr;
        double (*number)(double) = nullptr;
    };
    std::vector<FusedOperands> fusedOperands_;
    // Counts the chains of fused operations this thread has run; never reset,
    // so a pass number is never seen twice.
    std::uint64_t fusedPass_ = 0;
    // Members of the script library found lately by a MEMBER instruction
    // (hashed by its position): the closed map (the library tree or one of
    // its libraries) and the key's literal to the entry, or to null for any
    // other closed map. An entry is good in
    // the run that made it (`run_`; the literal belongs to that run's unit)
    // while no closed map was released since.
    struct MemberCacheEntry {
        ConstMap const* map = nullptr;
        char const* key = nullptr;
        Register* element = nullptr;
        std::uint64_t run = 0;
        std::uint64_t releases = 0;
    };
    std::array<MemberCacheEntry, 16> memberCache_{};
    // The same for the member chains of library calls (Machine's MemberCall),
    // by the call's index in its unit: the call's position in the code, the
    // map the first name holds, the entry between (a library in the library
    // tree) with the map it holds, and the entry the chain ends at.
    struct MemberChainEntry {
        char const* site = nullptr;
        ConstMap const* map = nullptr;
        std::uint64_t run = 0;
        std::uint64_t releases = 0;
        Register* element = nullptr;
        Register const* between = nullptr;
        ConstMap const* betweenMap = nullptr;
        // The function at `element` when it was last called from the site,
        // and its number form (null for none).
        Value2 const* numberCallee = nullptr;
        double (*numberForm)(double) = nullptr;
    };
    std::array<MemberChainEntry, 8> memberChains_{};
    std::uint64_t run_ = 1;
    // The root scope's variables of the unit's names (Unit::slotNames),
    // while the root scope (in slot rootSlot_) is open. Until a run makes a
    // name a variable of its own, the name stands for what it was bound to
    // when the run began: "me", "self", "super" and the globals the unit
    // names; its first use makes the variable a reference to that. A call
    // that touches only a few names binds no others.
    struct RootVariable {
        Register value;
        Register* late = nullptr;
        bool bound = false;
    };
    std::vector<RootVariable> rootVars_;
    // The variables bound while the root scope is open, in the order they
    // were: the first rootUsedCount_ (each at most once, so the list sized
    // to the unit's names has room).
    std::vector<std::uint32_t> rootUsed_;
    std::size_t rootUsedCount_ = 0;
    // The variable `slot` of the open root scope, made (empty) when unbound.
    __attribute__((always_inline)) Register& rootVariable(std::uint32_t slot)
    {
        RootVariable& variable = rootVars_[slot];
        if (!variable.bound) {
            variable.bound = true;
            rootUsed_[rootUsedCount_++] = slot;
        }
        return variable.value;
    }
    // The unit (Unit::serial) the root variables were laid out for, 0 for
    // none: the variables of its names that look for no global are left
    // unbound (no late binding) by every start of one of its runs.
    std::uint64_t rootVarsUnit_ = 0;
    // Sizes the root variables (and the fused operations' kept operands)
    // for `unit` and clears every late binding.
    void layOutRootVariables(Unit const& unit);
    // Releases the root scope's variables and unbinds them; the second
    // with releases paused already.
    void releaseRootVariables();
    __attribute__((always_inline)) void unbindRootVariables()
    {
        RootVariable* const variables = rootVars_.data();
        for (std::size_t i = 0; i < rootUsedCount_; ++i) {
            RootVariable& variable = variables[rootUsed_[i]];
            if (holdsStorage(variable.value))
                CleanReg(variable.value);
            variable.value.tag = 0;
            variable.bound = false;
        }
        rootUsedCount_ = 0;
    }
    std::int32_t rootSlot_ = -1;
    // Closed scope maps, empty, owned by the thread.
    static constexpr std::size_t MaxSpareScopes = 8;
    std::array<ConstMap*, MaxSpareScopes> spareScopes_{};
    std::size_t spareScopeCount_ = 0;
    std::vector<ConstMap::node_type> spareEntries_;
    // Why the run must end with an error value (a fault of the unit or of a
    // bound), or null.
    char const* fault_ = nullptr;
    std::atomic<bool> kill_{false};
    // Guarded by execAccess: running or queued; being run by the machine
    // right now; kept by its owner after the run; result not wanted.
    bool active_ = false;
    bool inTurn_ = false;
    bool sibling_ = false;
    bool keep_ = true;
    // See markAsMessageCode; a run reads it from the program it runs, not
    // from a sibling.
    bool messageCode_ = false;
    bool discardResult_ = false;
    // Claimed for a run since it was made or renewed (execAccess): the
    // siblings, spares and run state that renew clears come only with one.
    bool claimed_ = false;
    // The run ends into endsNoted instead of the result map.
    bool noteEnd_ = false;
    // The queued run's unit was in place when it was queued, on a program
    // that no other thread can reach (see queueGivenUp): the machine starts
    // it without asking for the unit again. Cleared when the run ends.
    bool unitReady_ = false;

    // Handles of queued runs whose root thread has not ended (execAccess).
    static std::bitset<65536> liveHandles;
    // Handles of ended runs whose caller wants only their end, until
    // dropResult takes it (resultAccess): such a run leaves no result, and
    // its handle stays in use until then, as one with a result does.
    static std::bitset<65536> endsNoted;
};

} // namespace qv2core

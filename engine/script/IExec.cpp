// Compiled programs as values and as virtual threads: queueing runs, their
// result handles, stopping them, and the program's stored form.
#include "engine/script/IExec.h"

#include "engine/script/Machine.h"
#include "engine/script/Macro2.h"
#include "engine/script/ScriptHost.h"
#include "engine/value/ByteCode.h"
#include "engine/value/ClassStruct2.h"
#include "engine/value/DebugLog.h"
#include "engine/value/DeferredRelease.h"
#include "engine/value/Error.h"
#include "engine/value/IOCon.h"
#include "engine/value/NodePool.h"
#include "engine/value/ProgramSupport.h"
#include "engine/value/WholeValue.h"

#include <utility>
#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>

namespace qv2core {

using namespace std::chrono_literals;

IExec::ThreadList IExec::virtThreads;
std::atomic<std::size_t> IExec::listedThreads{0};
RecursiveTimedMutex IExec::execAccess;
IExec::ResultMap IExec::results;
TimedMutex IExec::resultAccess;
std::map<std::string, Register> IExec::notifyMap;
std::mutex IExec::notifyAccess;
std::uint16_t IExec::curResultNum = 1;
thread_local Register IExec::meHelper;
thread_local constinit bool IExec::nextRunFromMessage __attribute__((tls_model("initial-exec"))) = false;
thread_local constinit bool IExec::callerFromMessage __attribute__((tls_model("initial-exec"))) = false;
std::chrono::milliseconds IExec::sliceLength{40};
std::chrono::milliseconds IExec::maxBlockingWait{5000};
std::atomic<std::chrono::milliseconds> IExec::messageCriticalLimit{IExec::DefaultMessageCriticalLimit};
std::atomic<std::chrono::milliseconds> IExec::criticalLimit{IExec::DefaultCriticalLimit};
std::atomic<bool> IExec::pureCalls{true};
std::bitset<65536> IExec::liveHandles;
std::bitset<65536> IExec::endsNoted;

namespace {

// Guards building the verified form of a program's code.
std::mutex unitBuild;

// What values ask of programs, answered by IExec.
class Programs final : public ProgramSupport {
public:
    bool isProgram(Value2 const& element) const override { return IExec::programOf(&element) != nullptr; }
    Value2* makeProgram(std::string code) const override { return IExec::make(std::move(code)); }
    bool isSound(Value2 const& program) const override { return static_cast<IExec const&>(program).isSound(); }
    std::string const& codeOf(Value2 const& program) const override
    {
        return static_cast<IExec const&>(program).getCode();
    }
    std::string poolPart(std::list<std::string> const* literals) const override
    {
        return IExec::finishStringLits(literals);
    }
    PNewValue run(Value2& program, bool detach, bool immediate, PNewValue const& me, PNewValue& args) const override
    {
        return IExec::runProgram(&static_cast<IExec&>(program), detach, immediate, me, args);
    }
};

} // namespace

ProgramSupport const& IExec::programSupport()
{
    static Programs const programs;
    return programs;
}

void IExec::Unit::indexRootNames(std::string_view code, std::vector<bool> const& named)
{
    Unit& unit = *this;
    auto const& literals = unit.layout.literals;
    std::vector<std::uint32_t>& slotOfLiteral = unit.literalSlots;
    slotOfLiteral.assign(literals.size(), 0);
    for (std::size_t i = 0; i < literals.size(); ++i) {
        auto same = std::lower_bound(unit.slotsByText.begin(), unit.slotsByText.end(), literals[i],
                                     [](auto const& entry, std::string_view text) { return entry.first < text; });
        if (same != unit.slotsByText.end() && same->first == literals[i]) {
            slotOfLiteral[i] = same->second;
            continue;
        }
        auto slot = static_cast<std::uint32_t>(unit.slotNames.size());
        unit.slotNames.push_back(literals[i]);
        unit.slotsByText.insert(same, {literals[i], slot});
        slotOfLiteral[i] = slot;
    }
    std::vector<std::uint8_t> searchesGlobal(unit.slotNames.size(), 1);
    for (std::size_t builtin = 0; builtin < bytecode::FirstPoolLiteral && builtin < unit.slotNames.size(); ++builtin)
        searchesGlobal[builtin] = 0;
    // The prologue of the verified body: the PUSH of a name (four bytes),
    // then its parameter instruction.
    bool plain = true;
    for (std::size_t pc = unit.layout.bodyStart; pc + 4 < code.size(); pc += PrologueStep) {
        auto const param = static_cast<bytecode::Op>(static_cast<std::uint8_t>(code[pc + 4]));
        if (static_cast<std::uint8_t>(code[pc]) != bytecode::byteOf(bytecode::Op::PUSH) ||
            static_cast<std::uint8_t>(code[pc + 1]) != V_STRING ||
            (param != bytecode::Op::PARAM && param != bytecode::Op::PARAMREF && param != bytecode::Op::PARAMS &&
             param != bytecode::Op::PARAMSREF))
            break;
        std::size_t const literal = static_cast<std::uint8_t>(code[pc + 2]) | static_cast<std::uint8_t>(code[pc + 3]) << 8;
        searchesGlobal[slotOfLiteral[literal]] = 0;
        plain = plain && param == bytecode::Op::PARAM;
        if (plain)
            unit.plainParameters.push_back({literals[literal].data(), slotOfLiteral[literal],
                                            static_cast<std::uint32_t>(nameCacheIndex(literals[literal].data()))});
    }
    // A name only ever used as a member's key (me.result) stands for no
    // global: no run looks it up as a variable.
    std::vector<std::uint8_t> namesVariable(unit.slotNames.size(), 0);
    for (std::size_t i = 0; i < literals.size(); ++i)
        if (named[i])
            namesVariable[slotOfLiteral[i]] = 1;
    for (auto const& [text, slot] : unit.slotsByText)
        if (searchesGlobal[slot] && namesVariable[slot])
            unit.globalSlots.push_back({text, slot});
    static std::atomic<std::uint64_t> units{0};
    unit.serial = units.fetch_add(1, std::memory_order_relaxed) + 1;
    if (literals.size() <= bytecode::FirstPoolLiteral)
        return;
    // Pool literals lie one after the other, each followed by its 0x00.
    unit.poolBegin = literals[bytecode::FirstPoolLiteral].data();
    char const* poolEnd = literals.back().data() + literals.back().size() + 1;
    unit.slotAtPoolByte.assign(static_cast<std::size_t>(poolEnd - unit.poolBegin), IExec::Unit::NoSlot);
    for (std::size_t i = bytecode::FirstPoolLiteral; i < literals.size(); ++i)
        unit.slotAtPoolByte[static_cast<std::size_t>(literals[i].data() - unit.poolBegin)] = slotOfLiteral[i];
}

int IExec::Unit::slotOf(char const* pooled, std::string_view text) const
{
    if (pooled) {
        std::uintptr_t const offset = reinterpret_cast<std::uintptr_t>(pooled) - reinterpret_cast<std::uintptr_t>(poolBegin);
        if (offset < slotAtPoolByte.size() && slotAtPoolByte[offset] != NoSlot)
            return static_cast<int>(slotAtPoolByte[offset]);
        for (std::uint32_t builtin = 0; builtin < bytecode::FirstPoolLiteral && builtin < slotNames.size(); ++builtin)
            if (slotNames[builtin].data() == pooled)
                return static_cast<int>(builtin);
    }
    auto found = std::lower_bound(slotsByText.begin(), slotsByText.end(), text,
                                  [](auto const& entry, std::string_view name) { return entry.first < name; });
    return found != slotsByText.end() && found->first == text ? static_cast<int>(found->second) : -1;
}

int IExec::Unit::slotOfLiteral(char const* pooled) const
{
    // A built-in name ("me" above all) is told by its address, without
    // reading its text.
    for (std::uint32_t builtin = 0; builtin < bytecode::FirstPoolLiteral && builtin < slotNames.size(); ++builtin)
        if (slotNames[builtin].data() == pooled)
            return static_cast<int>(builtin);
    return slotOf(nullptr, pooled);
}

IExec::IExec() : runCounter_(std::make_shared<std::atomic<int>>(0)) {}

IExec::IExec(std::string code) : IExec()
{
    code_ = std::make_shared<std::string>(std::move(code));
}

namespace {

// Program objects kept for make() on one engine thread. Zero-initialised and
// trivially destructible, so reaching it costs no guard; the end of the
// thread deletes what it holds (RecycledProgramsEnd), and nothing is kept
// after that.
struct RecycledPrograms {
    static constexpr std::uint32_t Capacity = 4;
    IExec* items[Capacity];
    std::uint32_t count;
    bool armed;
    bool closed;
};
thread_local RecycledPrograms recycledPrograms __attribute__((tls_model("initial-exec")));

struct RecycledProgramsEnd {
    ~RecycledProgramsEnd()
    {
        RecycledPrograms& kept = recycledPrograms;
        kept.closed = true;
        while (kept.count > 0)
            delete kept.items[--kept.count];
    }
};

// Objects kept for reuse would hide uses after free from the address
// sanitiser, so its builds keep none (as the node pool keeps no blocks).
constexpr bool RecyclesPrograms = nodepool::KeepsBlocks;
// A kept object keeps the room its last run used; one that grew beyond an
// ordinary handler's needs (a deep stack, a unit of many names) is deleted.
constexpr std::size_t MaxRecycledStack = 80;
constexpr std::size_t MaxRecycledNames = 64;

} // namespace

IExec* IExec::make()
{
    RecycledPrograms& kept = recycledPrograms;
    if (kept.count > 0)
        return kept.items[--kept.count];
    return new IExec;
}

IExec* IExec::make(CodeShare const& share)
{
    // The programs of a few codes alternate (a node's handlers, the copies
    // its sends carry): the object that last held this one is taken first.
    RecycledPrograms& kept = recycledPrograms;
    for (std::uint32_t i = kept.count; i-- > 0;) {
        IExec* program = kept.items[i];
        if (program->takeKeptCode(share.code, share.unit)) {
            kept.items[i] = kept.items[--kept.count];
            return program;
        }
    }
    IExec* made = make();
    made->code_ = share.code;
    made->unit_ = share.unit;
    return made;
}

IExec* IExec::make(std::string code)
{
    IExec* program = make();
    program->code_ = std::make_shared<std::string>(std::move(code));
    return program;
}

void IExec::recycle(IExec* program)
{
    RecycledPrograms& kept = recycledPrograms;
    if (!RecyclesPrograms || kept.closed || kept.count == RecycledPrograms::Capacity || !program->renew()) {
        delete program;
        return;
    }
    if (!kept.armed) {
        kept.armed = true;
        thread_local RecycledProgramsEnd end;
        (void)end;
    }
    kept.items[kept.count++] = program;
}

void IExec::clearWhatIsGiven()
{
    auto empty = [](Register& held) {
        if (holdsStorage(held))
            CleanReg(held);
        held.tag = 0;
    };
    empty(me_);
    empty(super_);
    empty(params_);
    self_.tag = 0;
    keptCode_ = std::move(code_);
    keptUnit_ = std::move(unit_);
    macro_.reset();
    unitReady_ = false;
    kill_.store(false, std::memory_order_relaxed);
    keep_ = true;
    messageCode_ = false;
    fromMessage_ = false;
    reachedGuarded_ = false;
    discardResult_ = false;
    noteEnd_ = false;
}

bool IExec::renew()
{
    // A program that never ran (the copy of a handler that a message takes
    // onto the wire, above all) holds only what it is given before a run:
    // its code, its marks, its macro link, and what a caller put in. A
    // sibling is never claimed, yet it ran: it is reset as a run's thread,
    // or the program made on it would still count as a sibling and, at its
    // end, enter its own pool of spares, which deletes it while its value
    // still holds it.
    if (!claimed_ && !sibling_) {
        clearWhatIsGiven();
        return true;
    }
    // An ended run has emptied its stack and scopes (Machine::endScopes); a
    // program that never ran has none.
    if (top_ >= 0 || !scopes_.empty() || rootUsedCount_ > 0 || stack_.size() > MaxRecycledStack ||
        rootVars_.size() > MaxRecycledNames || fusedOperands_.size() > MaxRecycledNames)
        return false;
    if (spareCallee_) {
        for (IExec* spare = std::exchange(spareCallee_, nullptr); spare;) {
            IExec* next = std::exchange(spare->spareCallee_, nullptr);
            delete spare;
            spare = next;
        }
    }
    spareChain_ = 0;
    // The stack is left as a new run finds it: the slots above the top (all
    // of them, with no run) are empty.
    clearWhatIsGiven();
    caller_ = nullptr;
    deadline_.reset();
    awaited_.clear();
    pc_ = 0;
    argIndex_ = 0;
    floor_ = -1;
    // A loop's four entries come and go together.
    if (!loopBases_.empty()) {
        breakTargets_.clear();
        continueTargets_.clear();
        loopBases_.clear();
        loopOwnScope_.clear();
    }
    argMarks_.clear();
    // Siblings of the old program share its counter; nobody else reaches
    // this one's.
    if (runCounter_.use_count() == 1)
        runCounter_->store(0, std::memory_order_relaxed);
    else
        runCounter_ = std::make_shared<std::atomic<int>>(0);
    spares_.reset();
    runsProgram_ = nullptr;
    pureCallsOff_ = false;
    handle_ = 0;
    restByReference_ = nullptr;
    loopElementSlot_ = -1;
    loopElementName_ = nullptr;
    depth_ = 0;
    // The name, member and fused-operand caches are good only for the epoch,
    // run and pass that made them; these only grow, so nothing the old
    // program kept there is taken for the new one's. The root variables
    // stay laid out for the last unit (rootVarsUnit_): a run of that unit
    // binds every variable that looks for a global, and "me", "self" and
    // "super", anew before it reads one, and no other has a late binding.
    ++scopeEpoch_;
    ++run_;
    rootSlot_ = -1;
    fault_ = nullptr;
    active_ = false;
    inTurn_ = false;
    sibling_ = false;
    claimed_ = false;
    return true;
}

IExec::~IExec()
{
    // One by one: a chain of kept siblings can be as long as the calls were deep.
    for (IExec* spare = spareCallee_; spare;) {
        IExec* next = std::exchange(spare->spareCallee_, nullptr);
        delete spare;
        spare = next;
    }
    for (Register& slot : stack_)
        if (holdsStorage(slot))
            CleanReg(slot);
    for (RootVariable& variable : rootVars_)
        if (holdsStorage(variable.value))
            CleanReg(variable.value);
    for (std::size_t i = 0; i < spareScopeCount_; ++i)
        delete spareScopes_[i];
    CleanReg(me_);
    CleanReg(super_);
    delete spareHolder_;
}

std::string IExec::finishStringLits(std::list<std::string> const* literals)
{
    std::size_t count = literals ? literals->size() : 0;
    std::string pool;
    pool += static_cast<char>(count & 0xFF);
    pool += static_cast<char>((count >> 8) & 0xFF);
    if (literals) {
        for (auto const& literal : *literals) {
            pool += literal;
            pool += '\0';
        }
    }
    return pool;
}

std::string const& IExec::getCode() const
{
    static std::string const none;
    return code_ ? *code_ : none;
}

std::shared_ptr<IExec::Unit const> IExec::unit() const
{
    {
        std::lock_guard lock(unitBuild);
        if (unit_)
            return unit_;
    }
    // Verifying reads value literals, which may make programs: it runs
    // outside the lock.
    auto built = std::make_shared<Unit>();
    built->fault = code_ ? ByteCodeVerifier::verify(*code_, built->layout) : "no code";
    if (built->fault.empty()) {
        built->indexRootNames(*code_, Machine::decode(*code_, *built));
        Machine::decodePure(*code_, *built);
    }
    std::lock_guard lock(unitBuild);
    if (!unit_)
        unit_ = std::move(built);
    return unit_;
}

namespace {

// Units built lately, each with the text it was built on (its literals and
// names point into that text), the newest first. Small texts only: message
// handlers are, and a unit takes several bytes per byte of its code.
// Guarded by unitBuild.
class RecentUnits {
public:
    static constexpr std::size_t Capacity = 16;
    static constexpr std::size_t MaxCodeBytes = 4096;
    struct Entry {
        std::shared_ptr<std::string> code;
        std::shared_ptr<IExec::Unit const> unit;
    };

    static bool keeps(std::string_view code) { return !code.empty() && code.size() <= MaxCodeBytes; }

    Entry const* find(std::string_view code) const
    {
        for (std::size_t i = 1; i <= Capacity; ++i) {
            Entry const& entry = entries_[(next_ + Capacity - i) % Capacity];
            if (!entry.code)
                return nullptr;
            if (*entry.code == code)
                return &entry;
        }
        return nullptr;
    }

    void keep(Entry entry)
    {
        entries_[next_] = std::move(entry);
        next_ = (next_ + 1) % Capacity;
    }

private:
    std::array<Entry, Capacity> entries_;
    std::size_t next_ = 0;
};

RecentUnits& recentUnits()
{
    static RecentUnits recent;
    return recent;
}

} // namespace

IExec::Unit const* IExec::unitForRun()
{
    {
        std::lock_guard build(unitBuild);
        if (unit_)
            return unit_.get();
    }
    RecentUnits& recent = recentUnits();
    // The text a unit found here replaces goes after the locks.
    std::shared_ptr<std::string> replaced;
    std::shared_ptr<std::string> code;
    {
        std::lock_guard lock(execAccess);
        std::lock_guard build(unitBuild);
        if (unit_)
            return unit_.get();
        if (code_ && RecentUnits::keeps(*code_)) {
            if (RecentUnits::Entry const* found = recent.find(*code_)) {
                // The same text: the program holds the one the unit was built on.
                replaced = std::exchange(code_, found->code);
                unit_ = found->unit;
                return unit_.get();
            }
            code = code_;
        }
    }
    std::shared_ptr<Unit const> built = unit();
    if (code && built->fault.empty()) {
        std::lock_guard lock(execAccess);
        std::lock_guard build(unitBuild);
        if (code_ == code && unit_ == built)
            recent.keep({std::move(code), built});
    }
    return built.get();
}

std::string const& IExec::verifiedFault() { return unitForRun()->fault; }

std::string const& IExec::givenUpFault() { return unit_ ? unit_->fault : verifiedFault(); }

std::list<std::string> IExec::getParams() const
{
    std::list<std::string> params;
    if (!code_ || code_->empty())
        return params;
    auto unit = this->unit();
    if (!unit->fault.empty())
        return params;
    using bytecode::Op;
    std::string_view code = *code_;
    std::string_view name;
    for (std::size_t pc = unit->layout.bodyStart; pc < code.size();) {
        auto op = static_cast<Op>(static_cast<std::uint8_t>(code[pc]));
        if (op == Op::PUSH && static_cast<std::uint8_t>(code[pc + 1]) == V_STRING) {
            std::size_t index = static_cast<std::uint8_t>(code[pc + 2]) | static_cast<std::uint8_t>(code[pc + 3]) << 8;
            name = unit->layout.literals[index];
            pc += 4;
            continue;
        }
        if (op == Op::PARAM)
            params.emplace_back(name);
        else if (op == Op::PARAMREF)
            params.push_back("*" + std::string(name));
        else if (op == Op::PARAMS)
            params.push_back(std::string(name) + "...");
        else if (op == Op::PARAMSREF)
            params.push_back("*" + std::string(name) + "...");
        else
            break;
        ++pc;
    }
    return params;
}

void IExec::ostrOpHelper(std::ostream& stream, unsigned short const&) const
{
    if (!code_ || code_->empty())
        return;
    stream << "(";
    bool first = true;
    for (auto const& param : getParams()) {
        stream << (first ? "" : ",") << param;
        first = false;
    }
    stream << ")";
}

bool IExec::set(void* in, vtype const& type)
{
    if (type != V_STRING)
        return false;
    std::lock_guard lock(execAccess);
    if (active_)
        return false;
    auto const& text = *static_cast<std::string const*>(in);
    auto code = std::make_shared<std::string>("\xF0" + text + "\xFF");
    std::lock_guard build(unitBuild);
    code_ = std::move(code);
    unit_.reset();
    return true;
}

Value2* IExec::clone() const
{
    IExec* copy = make(getCode());
    copy->messageCode_ = messageCode_;
    return copy;
}

IExec* IExec::onSameCode() const
{
    IExec* copy = make();
    std::lock_guard build(unitBuild);
    copy->code_ = code_;
    copy->unit_ = unit_;
    return copy;
}

IExec* IExec::onCode(CodeShare const& share)
{
    // A new object, or one this engine thread kept: no other thread reaches
    // it yet.
    return make(share);
}

namespace {

IExec* heldProgram(PNewValue const& value)
{
    Register const& held = value.Indirect(true);
    return held.kind() == K_EXEC ? IExec::programOf(held.data.exec) : nullptr;
}

} // namespace

void IExec::markAsMessageCode(PNewValue const& program)
{
    if (IExec* exec = heldProgram(program))
        exec->markAsMessageCode();
}

std::optional<IExec::CodeShare> IExec::codeShare(PNewValue const& program)
{
    IExec const* exec = heldProgram(program);
    // A program of a macro tells it when it is idle: that link stays with
    // the program itself.
    std::weak_ptr<Macro2> const none;
    if (!exec || exec->macro_.owner_before(none) || none.owner_before(exec->macro_))
        return std::nullopt;
    std::lock_guard build(unitBuild);
    return CodeShare{exec->code_, exec->unit_};
}

bool IExec::isMessageCode(PNewValue const& program)
{
    IExec const* exec = heldProgram(program);
    return exec && exec->isMessageCode();
}

void IExec::destroy()
{
    std::unique_lock lock(execAccess);
    if (active_) {
        keep_ = false;
        return;
    }
    lock.unlock();
    recycle(this);
}

void IExec::toIOCon(IOCon& connection) const
{
    // A serialiser on a sending thread may give the program a new text
    // meanwhile: the text written is the one held when the write began.
    std::shared_ptr<std::string const> code;
    {
        std::lock_guard lock(execAccess);
        code = code_;
    }
    connection.write(code ? *code : std::string());
}

void IExec::fromIOCon(IOCon& connection, bool)
{
    auto code = std::make_shared<std::string>();
    connection.read(*code);
    std::lock_guard lock(execAccess);
    if (active_)
        return;
    std::lock_guard build(unitBuild);
    code_ = std::move(code);
    unit_.reset();
}

namespace {

// The code text at `at` when its length and bytes lie whole in the `room`,
// with the checks of the field serialiser: a text beyond the limits
// consumes its length only and sets `failed` (the text stays empty).
[[gnu::always_inline]] inline std::optional<std::size_t> wholeCodeText(char const* at, std::size_t room, std::string_view& text, bool& failed)
{
    if (room < 4)
        return std::nullopt;
    std::uint32_t length;
    std::memcpy(&length, at, 4);
    if (length > MaxSerialText || room - 4 < length)
        return std::nullopt;
    if (!decodeFits(length, 1) || !decodeTake(length)) {
        failed = true;
        return 4;
    }
    text = std::string_view(at + 4, length);
    return 4 + std::size_t{length};
}

} // namespace

// The serialiser of a program's code text: its length as four bytes, then
// the text. Written, the text is the one the program held when the write
// began: a text is replaced, never changed, so one message sent on several
// gates at once shares it. Read, the text becomes the program's once it is
// complete. A text that lies whole in the buffer moves at once; one split
// over buffers goes through the field serialiser, which gives and takes
// the very same bytes.
class IExec::CodeSerializer final : public BaseSerialize {
public:
    CodeSerializer(bool const& flag, IExec& program, bool unreached)
        : BaseSerialize(flag), program(program), unreached(unreached)
    {
    }

    bool toBuffer(char* buffer, unsigned long size, unsigned long& used) override
    {
        static std::string const none;
        if (!fields) {
            if (used <= size) {
                if (std::optional<std::size_t> const whole = program.writeWholeBody(buffer + used, size - used)) {
                    used += *whole;
                    return false;
                }
            }
            {
                std::lock_guard lock(execAccess);
                code = program.code_;
            }
            fields.emplace(flag, const_cast<std::string&>(code ? *code : none));
        }
        bool more = fields->toBuffer(buffer, size, used);
        inheritFailure(*fields);
        return more;
    }
    bool fromBuffer(char const* buffer, unsigned long size, unsigned long& used) override
    {
        if (!fields) {
            std::string_view text;
            if (std::optional<std::size_t> const taken =
                    used <= size ? wholeCodeText(buffer + used, size - used, text, failed) : std::nullopt) {
                used += *taken;
                if (!failed)
                    program.takeReadCode(text, unreached);
                return false;
            }
            fields.emplace(flag, read);
        }
        bool more = fields->fromBuffer(buffer, size, used);
        inheritFailure(*fields);
        if (!more)
            program.takeReadCode(read, unreached, &read);
        return more;
    }

private:
    IExec& program;
    bool const unreached;
    std::shared_ptr<std::string const> code;
    std::string read;
    std::optional<ClassStruct2<IExec, std::string>> fields;
};

void IExec::takeReadCode(std::string_view text, bool unreached, std::string* gathered)
{
    std::shared_ptr<std::string> replaced; // freed after the locks
    // A text verified lately comes with its unit: the handler that every
    // message brings is verified once, and its text is not kept twice.
    bool const kept = RecentUnits::keeps(text);
    // The entry this reader found last, held by the reader alone: the code
    // and unit of an entry never change, so the next message's handler,
    // mostly the same text, takes them without the table's lock.
    thread_local RecentUnits::Entry lastFound __attribute__((tls_model("initial-exec")));
    if (unreached && kept && lastFound.code && *lastFound.code == text) {
        if (!code_ && takeKeptCode(lastFound.code, lastFound.unit))
            return;
        replaced = std::exchange(code_, lastFound.code);
        unit_ = lastFound.unit;
        return;
    }
    std::unique_lock lock(execAccess, std::defer_lock);
    if (!unreached) {
        lock.lock();
        if (active_)
            return;
    }
    std::lock_guard build(unitBuild);
    if (kept) {
        if (RecentUnits::Entry const* found = recentUnits().find(text)) {
            replaced = std::exchange(code_, found->code);
            unit_ = found->unit;
            if (unreached)
                lastFound = *found;
            return;
        }
    }
    replaced = std::exchange(code_, gathered ? std::make_shared<std::string>(std::move(*gathered))
                                             : std::make_shared<std::string>(text));
    unit_.reset();
}

std::optional<std::size_t> IExec::writeWholeBody(char* at, std::size_t room) const
{
    // Written under the lock that guards the text's replacement, the text
    // needs no reference of its own for the write.
    std::lock_guard lock(execAccess);
    char* const after = writeWholeText(code_ ? std::string_view(*code_) : std::string_view(), at, at + room);
    if (!after)
        return std::nullopt;
    return static_cast<std::size_t>(after - at);
}

std::optional<std::size_t> IExec::readWholeBody(char const* at, std::size_t room, bool& failed)
{
    // As the element reader would read it, with no reader made for it.
    std::string_view text;
    std::optional<std::size_t> const taken = wholeCodeText(at, room, text, failed);
    if (taken && !failed)
        takeReadCode(text, true);
    return taken;
}

BaseSerialize* IExec::getSerializer(bool const& flag)
{
    return new CodeSerializer(flag, *this, false);
}

BaseSerialize* IExec::newElementReader(bool const& flag)
{
    return new CodeSerializer(flag, *this, true);
}

// Siblings of one program come and go with every call of a running compiled
// function (recursion above all); ended ones wait here for the next.
struct IExec::SparePool {
    static constexpr std::size_t Capacity = 64;
    std::vector<IExec*> items;
    ~SparePool()
    {
        for (IExec* spare : items)
            delete spare;
    }
};

IExec* IExec::createSibling(bool counted)
{
    if (!spares_)
        spares_ = std::make_shared<SparePool>();
    IExec* sibling = nullptr;
    if (!spares_->items.empty()) {
        sibling = spares_->items.back();
        spares_->items.pop_back();
    } else {
        sibling = make();
    }
    sibling->sibling_ = true;
    sibling->spares_ = spares_;
    // A spare that ran this same code (the text is replaced, never changed)
    // still holds its verified unit.
    if (sibling->code_ != code_ || !sibling->unit_) {
        sibling->code_ = code_;
        std::lock_guard build(unitBuild);
        sibling->unit_ = unit_;
    }
    if (sibling->runCounter_ != runCounter_)
        sibling->runCounter_ = runCounter_;
    // A spare of this program already links to its macro: copying the link
    // again would only move the shared counts up and down.
    if (sibling->macro_.owner_before(macro_) || macro_.owner_before(sibling->macro_))
        sibling->macro_ = macro_;
    sibling->keep_ = false;
    if (counted)
        runCounter_->fetch_add(1);
    return sibling;
}

void IExec::dispose()
{
    if (spareCallee_)
        releaseSpareChain();
    std::shared_ptr<SparePool> pool = std::move(spares_);
    if (sibling_ && pool && pool->items.size() < SparePool::Capacity && top_ < 0)
        pool->items.push_back(this);
    else
        recycle(this);
}

namespace {

// The programs a DisposeAfter of this thread disposes of: as many as a pump
// pass ends in the ordinary case; those beyond go at once. Zero-initialised
// and trivially destructible, so reaching it costs no guard.
struct LaterDisposals {
    static constexpr std::uint32_t Capacity = 16;
    IExec* programs[Capacity];
    std::uint32_t count;
    bool on;
};
thread_local constinit LaterDisposals laterDisposals __attribute__((tls_model("initial-exec"))){};

} // namespace

IExec::DisposeAfter::DisposeAfter() : outermost_(!laterDisposals.on)
{
    laterDisposals.on = true;
}

IExec::DisposeAfter::~DisposeAfter()
{
    LaterDisposals& later = laterDisposals;
    if (!outermost_)
        return;
    later.on = false;
    if (later.count == 0)
        return;
    // Runs that a disposal ends (through a value it releases) are disposed
    // of at once: none is added to the list while it is read.
    std::lock_guard lock(execAccess);
    for (std::uint32_t i = 0; i < later.count; ++i)
        later.programs[i]->dispose();
    later.count = 0;
}

void IExec::disposeOnceEnded()
{
    LaterDisposals& later = laterDisposals;
    if (later.on && later.count < LaterDisposals::Capacity)
        later.programs[later.count++] = this;
    else
        dispose();
}

void IExec::releaseSpareChain()
{
    IExec* spare = std::exchange(spareCallee_, nullptr);
    spareChain_ = 0;
    while (spare) {
        IExec* next = std::exchange(spare->spareCallee_, nullptr);
        spare->spareChain_ = 0;
        spare->dispose();
        spare = next;
    }
}

bool IExec::claim()
{
    if (active_)
        return false;
    active_ = true;
    claimed_ = true;
    runCounter_->fetch_add(1);
    return true;
}

void IExec::finish()
{
    if (runCounter_->fetch_sub(1) != 1)
        return;
    if (std::shared_ptr<Macro2> macro = macro_.lock())
        macro->finishedAll();
}

bool IExec::isSound() const
{
    return unit()->fault.empty();
}

namespace {

constexpr std::size_t MaxSpareEntries = 32;

} // namespace

Register& IExec::scopeEntry(ConstMap& scope, std::string_view name)
{
    // A new scope's first name (a parameter of a call) needs no search.
    auto at = scope.empty() ? scope.end() : scope.lower_bound(name);
    if (at != scope.end() && at->first == name)
        return at->second;
    if (spareEntries_.empty())
        return scope.emplace_hint(at, name, Register())->second;
    ConstMap::node_type entry = std::move(spareEntries_.back());
    spareEntries_.pop_back();
    // Calls of one function close and open scopes with the same names, so
    // a spare entry often has its key already.
    if (entry.key() != name)
        entry.key() = name;
    entry.mapped() = Register();
    return scope.insert(at, std::move(entry))->second;
}

void IExec::emptyScope(ConstMap& scope)
{
    // Values go in key order, as the map's own release does.
    while (!scope.empty()) {
        Register& value = scope.begin()->second;
        if (holdsStorage(value))
            CleanReg(value);
        value.tag = 0;
        // The node may come back under another key or in another scope.
        mapEntriesGone.fetch_add(1, std::memory_order_relaxed);
        ConstMap::node_type entry = scope.extract(scope.begin());
        if (spareEntries_.size() < MaxSpareEntries)
            spareEntries_.push_back(std::move(entry));
    }
}

void IExec::layOutRootVariables(Unit const& unit)
{
    std::size_t const names = unit.slotNames.size();
    if (rootVars_.size() < names) {
        rootVars_.resize(names);
        rootUsed_.resize(names);
    }
    // A start binds only the variables that look for a global: the others
    // stay unbound from here on.
    for (RootVariable& variable : rootVars_)
        variable.late = nullptr;
    rootVarsUnit_ = unit.serial;
    // The fused operations' kept operands go by the unit's list.
    if (fusedOperands_.size() < unit.fused.size())
        fusedOperands_.resize(unit.fused.size());
}

void IExec::releaseRootVariables()
{
    // Storage that no reference can reach once the variables go, as with
    // the scope maps.
    DeferredRelease::Pause now;
    unbindRootVariables();
}

std::uint16_t IExec::nextHandle()
{
    // Skips handles still in use: a queued run that has not ended, or a
    // result nobody has collected yet.
    std::unique_lock lock(resultAccess, std::defer_lock);
    bool seeResults = lock.try_lock_for(10ms);
    std::uint16_t first = curResultNum;
    for (int tries = 0; tries < 65535; ++tries) {
        std::uint16_t handle = curResultNum;
        curResultNum = handle == 65535 ? 1 : static_cast<std::uint16_t>(handle + 1);
        if (!liveHandles[handle] && !(seeResults && (endsNoted[handle] || results.count(handle))))
            return handle;
    }
    return first;
}

IExec* IExec::queue(Register params, Register me, bool fromMessage)
{
    IExec* run = this;
    if (!claim()) {
        debugLine("Allready running...");
        run = createSibling();
        run->active_ = true;
    }
    run->handle_ = nextHandle();
    liveHandles.set(run->handle_);
    if (holdsStorage(run->params_))
        CleanReg(run->params_);
    run->params_.adopt(params);
    if (holdsStorage(run->me_))
        CleanReg(run->me_);
    run->me_ = me;
    run->fromMessage_ = fromMessage || callerFromMessage || messageCode_;
    virtThreads.push_back(run);
    noteListChanged();
    return run;
}

PNewValue IExec::execute(PNewValue& params)
{
    std::unique_lock lock(execAccess, std::defer_lock);
    if (!lock.try_lock_for(1000ms)) {
        CleanReg(meHelper);
        return errorValue("Could not lock IExecMap");
    }
    if (debugLog.load(std::memory_order_relaxed))
        debugLine("Params:" + static_cast<std::string>(params));
    Register const me = std::exchange(meHelper, Register());
    IExec* run = queue(params.invalidate(), me, std::exchange(nextRunFromMessage, false));
    return PNewValue(static_cast<unsigned short>(run->handle_));
}

std::optional<std::uint16_t> IExec::queueGivenUp(IExec* program, SharedPtr me, bool fromMessage, Wanted wanted)
{
    // As in runProgram: a program given up by its value reaches the thread
    // list under this lock, so the lock is waited for.
    std::lock_guard lock(execAccess);
    program->keep_ = false;
    IExec* run = program->queue(Register(), Register(), fromMessage);
    run->holdMe(std::move(me));
    // No value holds the program, so no other thread builds or replaces its
    // unit before its run ends.
    run->unitReady_ = run == program && program->unit_;
    run->noteEnd_ = wanted == Wanted::End;
    run->discardResult_ = wanted == Wanted::Nothing;
    return run->handle_;
}

bool IExec::getResult(unsigned short& handle, PNewValue& result)
{
    std::unique_lock lock(resultAccess, std::defer_lock);
    if (!lock.try_lock_for(10ms))
        return false;
    auto found = results.find(handle);
    if (found == results.end())
        return false;
    PNewValue taken(std::move(found->second));
    results.erase(found);
    lock.unlock();
    // What `result` held is released without the lock: releasing a program
    // takes the thread list's lock, which is never taken after this one.
    result = std::move(taken);
    return true;
}

bool IExec::dropResult(std::uint16_t handle)
{
    Register dropped;
    {
        std::unique_lock lock(resultAccess, std::defer_lock);
        if (!lock.try_lock_for(10ms))
            return false;
        if (endsNoted[handle]) {
            endsNoted.reset(handle);
            return true;
        }
        auto found = results.find(handle);
        if (found == results.end())
            return false;
        dropped = found->second.invalidate();
        results.erase(found);
    }
    // Released without the lock, as getResult does.
    if (holdsStorage(dropped))
        CleanReg(dropped);
    return true;
}

bool IExec::knowsRun(std::uint16_t handle)
{
    {
        std::unique_lock lock(execAccess, std::defer_lock);
        if (!lock.try_lock_for(1000ms) || liveHandles[handle])
            return true;
    }
    std::unique_lock results(resultAccess, std::defer_lock);
    return !results.try_lock_for(10ms) || endsNoted[handle] || IExec::results.count(handle) > 0;
}

int IExec::killRun(std::uint16_t handle)
{
    std::unique_lock lock(execAccess, std::defer_lock);
    if (!lock.try_lock_for(1000ms))
        return -1;
    for (IExec* listed : virtThreads)
        for (IExec* thread = listed; thread; thread = thread->caller_)
            if (thread->handle_ == handle && !thread->caller_)
                return thread->killCode() ? 1 : -1;
    return 0;
}

void IExec::stopAllRuns()
{
    for (;;) {
        IExec* left = nullptr;
        {
            std::unique_lock lock(execAccess, std::defer_lock);
            if (!lock.try_lock_for(1000ms) || virtThreads.empty())
                break;
            left = virtThreads.front();
        }
        if (!left->killCode())
            break;
        std::unique_lock lock(execAccess, std::defer_lock);
        if (!lock.try_lock_for(1000ms) || (!virtThreads.empty() && virtThreads.front() == left))
            break;
    }
    std::lock_guard lock(resultAccess);
    results.clear();
    endsNoted.reset();
}

bool IExec::killCode()
{
    std::unique_lock lock(execAccess, std::defer_lock);
    if (!lock.try_lock_for(1000ms))
        return false;
    // The list holds the innermost thread of a call chain: this program, or
    // a program it called and waits for.
    auto entry = std::find_if(virtThreads.begin(), virtThreads.end(), [this](IExec* listed) {
        for (IExec* thread = listed; thread; thread = thread->caller_)
            if (thread == this)
                return true;
        return false;
    });
    if (entry == virtThreads.end()) {
        debugLine("virt thread already erased");
        return true;
    }
    IExec* thread = *entry;
    std::uint16_t handle = thread->handle_;
    thread->kill_.store(true);
    {
        // The machine reads it under the result lock when it stores a result.
        std::lock_guard results(resultAccess);
        thread->discardResult_ = true;
    }
    if (!thread->inTurn_) {
        // Nobody runs it now: end it here. Otherwise the machine that runs
        // it ends it at its next instruction.
        virtThreads.erase(entry);
        noteListChanged();
        liveHandles.reset(handle);
        bool stays = keep_;
        Machine::runDirect(thread);
        if (stays)
            handle_ = 0;
    }
    if (handle != 0) {
        std::lock_guard results(resultAccess);
        IExec::results.erase(handle);
        endsNoted.reset(handle);
        debugLine("kill ok");
    }
    debugLine("erasing virt thread");
    return true;
}

PNewValue IExec::runProgram(IExec* program, bool detach, bool immediate, PNewValue const& me, PNewValue& args)
{
    if (immediate) {
        IExec* run;
        {
            std::lock_guard lock(execAccess);
            if (detach)
                program->keep_ = false;
            run = program;
            if (!program->claim()) {
                run = program->createSibling();
                run->active_ = true;
            }
        }
        CleanReg(run->params_);
        run->params_.adopt(args.invalidate());
        run->fromMessage_ = std::exchange(nextRunFromMessage, false) || callerFromMessage || program->messageCode_;
        return Machine::runDirect(run);
    }
    // A program given up by its value must reach the thread list (or the end
    // of its other run) under this lock, so the lock is waited for.
    std::unique_lock lock(execAccess, std::defer_lock);
    if (detach)
        lock.lock();
    else if (!lock.try_lock_for(1000ms))
        return errorValue("Could not lock IExecMap");
    CleanReg(meHelper);
    Register const& meValue = resolveRegister(me, false);
    if (meValue.kind() != K_EMPTY && me.Type() != V_NONE)
        RegisterCopy(meHelper, const_cast<Register&>(meValue));
    if (detach)
        program->keep_ = false;
    return program->execute(args);
}

bool IExec::runThreads()
{
    if (ScriptHost* host = ScriptHost::installed())
        host->codeExecuted();
    return Machine::runSlice();
}

bool IExec::threadsListed()
{
    return listedThreads.load(std::memory_order_acquire) != 0;
}

PNewValue IExec::executeCode(IExec* exec)
{
    if (!exec) {
        runThreads();
        return PNewValue();
    }
    if (ScriptHost* host = ScriptHost::installed())
        host->codeExecuted();
    IExec* run = exec;
    {
        std::lock_guard lock(execAccess);
        if (!exec->claim()) {
            run = exec->createSibling();
            run->active_ = true;
            run->params_.adopt(exec->params_.invalidate());
        }
    }
    run->fromMessage_ = std::exchange(nextRunFromMessage, false) || callerFromMessage || exec->messageCode_;
    return Machine::runDirect(run);
}

} // namespace qv2core

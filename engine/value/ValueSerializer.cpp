/*
 * Turns values into bytes and back in resumable steps: a toBuffer or fromBuffer call moves `used`
 * forward and returns true while it wants another buffer, false once it has ended, well or with
 * `failed` set. RegisterSer handles one value: it offers it to BulkWriter or BulkReader first, and
 * otherwise passes from the type byte to a number, a text or a child serialiser, whose elements
 * are RegisterSers again. Stages, cursors and iterators hold the place between calls, so a value
 * must stay alive and unchanged until its serialiser ends. The thread's `nesting` count limits the
 * depth, and failures climb from child to parent through inheritFailure.
 */
#include "engine/value/ValueSerializer.h"

// The value serialisers: registers, maps, arrays and objects read from and
// written to bytes piece by piece, and the entry points that first try a
// value whole (ValueBulkReader.h, ValueBulkWriter.h).
#include "engine/value/MapShapes.h"
#include "engine/value/PNewValue.h"
#include "engine/value/ShortBytes.h"
#include "engine/value/Value2.h"
#include "engine/value/ValueBulkReader.h"
#include "engine/value/ValueBulkWriter.h"
#include "engine/value/ValueSerialNesting.h"
#include "engine/value/WholeValue.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

namespace qv2core {

std::uint8_t binaryTypeOf(Register const& r)
{
    // The kinds whose type needs no look at the value, as typeOfRegister
    // gives them.
    switch (r.kind()) {
    case K_EMPTY:
        return V_NONE;
    case K_TEXT:
        return V_STRING;
    case K_MAP:
    case K_CMAP:
        return V_MAP;
    case K_ARRAY:
        return V_ARRAY;
    case K_LIST:
        return V_LIST;
    // A shared pointer without an object counts as V_NONE, so its value ends after the type byte.
    // Under an object type, ReconstStruct would write nothing for it, while the reading side would
    // wait for a four-byte UID.
    case K_SHARED:
        if (!*r.data.shared)
            return V_NONE;
        break;
    default:
        break;
    }
    return typeOfRegister(r);
}

// Fills the first numberWidth(type) bytes of `payload`; the caller provides room for the widest
// case, eight bytes. The register must hold a number that fits `type`, since the union is read
// without looking at its kind.
void numberPayload(Register const& r, std::uint8_t type, unsigned char* payload)
{
    switch (type) {
    case V_BOOLEAN:
        // Only the lowest bit counts: a stored 1 gives 1, a stored 2 would give 0.
        payload[0] = r.data.u & 1;
        break;
    // Registers hold floats as doubles, so the value is narrowed before its four bytes are copied;
    // copying from the double itself would take half of its eight bytes.
    case V_FLOAT: {
        auto narrowed = static_cast<float>(r.data.d);
        std::memcpy(payload, &narrowed, 4);
        break;
    }
    case V_DOUBLE:
        std::memcpy(payload, &r.data.d, 8);
        break;
    // memcpy takes the bytes that stand first in memory, which are the low ones on a little-endian
    // machine: 0x0102 with a width of 2 gives 02 01. Signed values share the same storage and go
    // out in two's complement.
    default: // integers: the low bytes of the stored 64 bits
        std::memcpy(payload, &r.data.u, numberWidth(type));
        break;
    }
}

// Returns the position behind the last byte written, or null when the value did not go whole.
// After a null the caller goes on from its old `at`, whatever the attempt may have left in the
// room.
char* writeWholeValue(Register const& value, char* at, char* end)
{
    // As RegisterSer::toBuffer starts: no room means more to come; a map
    // whose entries all go at once leaves no serialiser to continue them.
    if (at >= end)
        return nullptr;
    BulkWriter whole{at, end};
    static constexpr bool Flag = true;
    return whole.value(value, nesting, Flag) ? whole.p : nullptr;
}

// Takes the depth from the caller instead of the thread's `nesting`, for a value written while the
// serialisers that would enclose it are not running. The depth must be the real one, or the limit
// on nesting is counted from the wrong level.
char* writeWholeValueAt(Register const& value, unsigned depth, char* at, char* end)
{
    if (at >= end)
        return nullptr;
    BulkWriter whole{at, end};
    return whole.value(value, depth) ? whole.p : nullptr;
}

unsigned wholeValueNesting() { return nesting; }

char* writeWholeChainAndName(Register const& chain, std::string_view name, char* at, char* end)
{
    // Chain and name share one result: on null there is no position for a chain written alone, so
    // the caller has to write both again by other means.
    BulkWriter whole{at, end};
    return whole.chainAndName(chain, name, nesting) ? whole.p : nullptr;
}

char* writeWholeText(std::string_view text, char* at, char* end)
{
    BulkWriter whole{at, end};
    return whole.text(text) ? whole.p : nullptr;
}

// ----------------------------------------------------------------- RegisterSer

namespace {

// Finds the register that holds the value itself, so that references leave no trace in the bytes
// and reading through a reference fills its target. The chain must end in a register that is no
// reference; a circle of references would keep the loop running.
Register* followed(Register& r)
{
    Register* current = &r;
    while (current->kind() == K_REF)
        current = current->data.ref;
    return current;
}

} // namespace

// The parameter hides the member of the same name, so `this->target` is needed to take the type
// from the followed register and not from a reference to it. This also needs `target` to be
// declared before `type`, as members are initialised in order of declaration. For reading, the
// type found here is replaced by the one that arrives.
RegisterSer::RegisterSer(Register& target, bool const& flag)
    : BaseSerialize(flag), target(followed(target)), type(binaryTypeOf(*this->target))
{
}

RegisterSer::~RegisterSer()
{
    delete child;
}

// Lets a container use one RegisterSer for element after element instead of allocating one for
// each. `failed` is not cleared, which is enough because containers stop at the first element that
// fails. The number and text cursors are started afresh by beginWrite and beginRead.
void RegisterSer::reset(Register& next)
{
    delete child;
    child = nullptr;
    staging.reset();
    goesOn = false;
    holder.reset();
    target = followed(next);
    type = binaryTypeOf(*target);
    stage = Stage::TypeByte;
}

void RegisterSer::refuse()
{
    failed = true;
    stage = Stage::Done;
}

// The outermost value sees a nesting of 0, so containers and objects may stand at levels 0 to
// MaxSerialDepth - 1, and one at MaxSerialDepth is refused. The limit bounds the recursion of the
// serialisers. Numbers, texts and empty values need no child and are dealt with before this check,
// so they pass at any level.
bool RegisterSer::nestsTooDeep()
{
    if (nesting < MaxSerialDepth)
        return false;
    refuse();
    return true;
}

// Chooses how the value goes on after its type byte, which writeSome has put into the buffer
// already. A refusal here therefore leaves that byte in the output, and the caller must look at
// the failure, not only at the end of the writing.
void RegisterSer::beginWrite()
{
    Register& r = *target;
    if (std::uint8_t width = numberWidth(type)) {
        unsigned char payload[8];
        numberPayload(r, type, payload);
        number.start(payload, width);
        stage = Stage::Number;
        return;
    }
    switch (type) {
    case V_STRING:
        if (!text.startWrite(r.data.text->size()))
            refuse();
        else
            stage = Stage::Text;
        return;
    case V_NONE:
        stage = Stage::Done;
        return;
    default:
        break;
    }
    if (nestsTooDeep())
        return;
    switch (type) {
    // Both kinds of map go out under the same type, so a ConstMap is read back as a StrMap.
    case V_MAP:
        child = r.kind() == K_MAP ? static_cast<BaseSerialize*>(new MapStruct<StrMap>(*r.data.map, true))
                                  : new MapStruct<ConstMap>(*r.data.cmap, true);
        break;
    case V_ARRAY:
        child = new ColStruct<RegVector>(*r.data.array, true);
        break;
    case V_LIST:
        child = new ColStruct<RegList>(*r.data.list, true);
        break;
    case V_SHAREDPVAL:
    case V_SYSOBJECT:
        // The copy keeps the object alive between buffers even if the register lets go of it
        // meanwhile. ReconstStruct refers to `holder` itself, so `holder` may be released only
        // after the child is deleted, as runChild does.
        holder = *r.data.shared;
        child = new ReconstStruct<PNewValue>(holder, flag);
        break;
    case V_ITVAL:
        break;
    default:
        if (r.kind() == K_EXEC)
            child = r.data.exec->getSerializer(flag);
        break;
    }
    // Without a child there is nothing behind the type byte, and the value ends here; this is the
    // way of V_ITVAL and of an element that gives no serialiser.
    stage = child ? Stage::Child : Stage::Done;
}

// Prepares the register for the type just read. It must have been cleaned before, because the
// union is overwritten without releasing what it held. Storage is hung into the register before
// its contents arrive, so that a read broken off midway leaves the parts with their owner.
void RegisterSer::beginRead()
{
    Register& r = *target;
    if (std::uint8_t width = numberWidth(type)) {
        number.startRead(width);
        stage = Stage::Number;
        return;
    }
    // The budget is charged before anything is allocated, so that a long run of tiny texts,
    // containers or objects is stopped by its memory cost and not just by its bytes. Numbers and
    // empty values live in the register itself and cost nothing extra here.
    if (type != V_NONE && !decodeTake(DecodedObjectCost)) {
        failed = true;
        stage = Stage::Done;
        return;
    }
    switch (type) {
    case V_STRING:
        r.data.text = newText();
        r.setKind(K_TEXT);
        text.startRead();
        stage = Stage::Text;
        return;
    case V_NONE:
        stage = Stage::Done;
        return;
    default:
        break;
    }
    if (nestsTooDeep())
        return;
    switch (type) {
    case V_MAP:
        r.data.map = new StrMap;
        r.setKind(K_MAP);
        child = new MapStruct<StrMap>(*r.data.map, true);
        break;
    case V_ARRAY:
        r.data.array = new RegVector;
        r.setKind(K_ARRAY);
        child = new ColStruct<RegVector>(*r.data.array, true);
        break;
    case V_LIST:
        r.data.list = new RegList;
        r.setKind(K_LIST);
        child = new ColStruct<RegList>(*r.data.list, true);
        break;
    case V_SHAREDPVAL:
    case V_SYSOBJECT:
        // The register gets an empty shared pointer at first; the object grows in `holder` and is
        // moved in by runChild when the child has ended.
        r.data.shared = new SharedPtr;
        r.setKind(K_SHARED);
        child = new ReconstStruct<PNewValue>(holder, flag);
        break;
    default:
        if (Value2* element = Value2::createByvtype(static_cast<vtype>(type))) {
            r.data.exec = element;
            r.setKind(K_EXEC);
            child = element->newElementReader(flag);
        }
        break;
    }
    stage = child ? Stage::Child : Stage::Done;
}

// Passes one buffer to the child. True means the child wants another; on false the child is gone,
// its failure taken over, and this value is done.
bool RegisterSer::runChild(bool writing, char* out, char const* in, unsigned long size, unsigned long& used)
{
    bool more;
    {
        // The count is raised only while the child runs. It must be back at its old value when the
        // call returns, since the next item on this thread starts from the same counter.
        NestingScope scope;
        more = writing ? child->toBuffer(out, size, used) : child->fromBuffer(in, size, used);
    }
    if (more)
        return true;
    inheritFailure(*child);
    delete child;
    child = nullptr;
    // The object goes into its register even when its body failed, so the register holds what was
    // made of it; `failed` is what tells the two cases apart.
    if (!writing && (type == V_SHAREDPVAL || type == V_SYSOBJECT))
        *target->data.shared = std::move(holder);
    holder.reset();
    stage = Stage::Done;
    return false;
}

// A store of 65536 bytes between the serialiser and the caller's packets. The bytes from `at` up
// to `end` are written but not handed out yet, and `at` does not pass `end`.
struct RegisterSer::Staging {
    static constexpr unsigned long Size = 64 << 10;
    unsigned long at = 0;
    unsigned long end = 0;
    bool more = true; // bytes of the value not staged yet
    char bytes[Size];
};

thread_local RegisterSer::SpareStaging RegisterSer::spareStaging;

RegisterSer::SpareStaging::~SpareStaging()
{
    delete kept;
    kept = nullptr;
    ended = true;
}

// Taking the spare out of its slot keeps two serialisers of one thread from sharing it. Only the
// counters are reset: the old bytes can stay, because nothing outside `at` to `end` is read.
RegisterSer::Staging* RegisterSer::takeStaging()
{
    Staging* staging = std::exchange(spareStaging.kept, nullptr);
    if (!staging)
        return new Staging;
    staging->at = 0;
    staging->end = 0;
    staging->more = true;
    return staging;
}

// Keeps one staging for the thread that releases it and deletes any further one, so that a run of
// large values does not allocate 64 KiB each time while the idle memory stays at one block per
// thread.
void RegisterSer::StagingFree::operator()(Staging* staging) const noexcept
{
    if (!spareStaging.kept && !spareStaging.ended)
        spareStaging.kept = staging;
    else
        delete staging;
}

bool RegisterSer::toBuffer(char* buffer, unsigned long size, unsigned long& used)
{
    if (staging)
        return writeStaged(buffer, size, used);
    // A second call: the value is larger than a buffer. Inner serialisers
    // and whole attempts write into the room they are given; only the
    // outermost serialiser's caller sends packets. A caller that only
    // tries whether the value fits one buffer makes no staging.
    if (goesOn && nesting == 0 && !inWholeAttempt) {
        staging.reset(takeStaging());
        return writeStaged(buffer, size, used);
    }
    // The first call writes straight into the caller's buffer, so a value that fits there is not
    // copied twice. `goesOn` remembers that it did not fit, which is what sends the next call to
    // the staging.
    goesOn = writeSome(buffer, size, used);
    return goesOn;
}

// Fills the packet from the staging and refills the staging when it runs empty. With 65000 bytes
// staged and a packet of 1000, the call copies 1000 and leaves `at` at 1000 for the next one.
// `failed` may be set already while bytes staged before the failure are still waiting.
bool RegisterSer::writeStaged(char* buffer, unsigned long size, unsigned long& used)
{
    Staging& s = *staging;
    while (used < size) {
        if (s.at == s.end) {
            if (!s.more)
                break;
            s.at = 0;
            s.end = 0;
            s.more = writeSome(s.bytes, Staging::Size, s.end);
            // A round that yields no bytes ends the loop; trying again at once with the same empty
            // room would change nothing.
            if (s.end == 0)
                break;
        }
        unsigned long const n = std::min(size - used, s.end - s.at);
        std::memcpy(buffer + used, s.bytes + s.at, n);
        used += n;
        s.at += n;
    }
    // The value may be written to its end while part of it still waits here. With 500 bytes staged
    // last and room for 300, the answer is true although `more` is false; the next call hands out
    // the other 200 and answers false.
    return s.more || s.at < s.end;
}

// Runs the stages until the value ends or the room does. `used` moves only after a whole attempt
// succeeds, so bytes of a failed attempt lie beyond it and are overwritten.
bool RegisterSer::writeSome(char* buffer, unsigned long size, unsigned long& used)
{
    for (;;) {
        switch (stage) {
        case Stage::TypeByte: {
            if (used >= size)
                return true;
            BulkWriter whole{buffer + used, buffer + size};
            if (type == V_MAP && nesting < MaxSerialDepth) {
                // A map goes entry by entry, so that the entries before
                // one the serialisers must write (an object, a long text)
                // still go at once, and none is written twice.
                Register& r = *target;
                BaseSerialize* rest = nullptr;
                if (r.kind() == K_MAP ? whole.mapHead(*r.data.map, nesting, rest)
                                      : whole.mapHead(*r.data.cmap, nesting, rest)) {
                    // mapHead has written the type byte itself. `rest` is the serialiser for the
                    // entries left over, owned from here on; null means the whole map is out.
                    used = static_cast<unsigned long>(whole.p - buffer);
                    child = rest;
                    stage = child ? Stage::Child : Stage::Done;
                    if (!child)
                        return false;
                    break;
                }
            } else if (whole.value(*target, nesting, flag)) {
                used = static_cast<unsigned long>(whole.p - buffer);
                stage = Stage::Done;
                return false;
            }
            // True without moving `used` looks like a lack of room to the enclosing attempt, which
            // then gives up as a whole.
            if (inWholeAttempt)
                return true;
            buffer[used++] = static_cast<char>(type);
            beginWrite();
            break;
        }
        case Stage::Number:
            if (!number.write(buffer, size, used))
                return true;
            stage = Stage::Done;
            return false;
        case Stage::Text:
            if (!text.write(*target->data.text, buffer, size, used))
                return true;
            stage = Stage::Done;
            return false;
        case Stage::Child:
            return runChild(true, buffer, nullptr, size, used);
        case Stage::Done:
            return false;
        }
    }
}

// Reads one value into the target, in one go if BulkReader can and by stages otherwise. On true,
// all that can be used of this buffer has been taken and the next call must bring the bytes that
// follow.
bool RegisterSer::fromBuffer(char const* buffer, unsigned long size, unsigned long& used)
{
    for (;;) {
        switch (stage) {
        case Stage::TypeByte: {
            if (used >= size)
                return true;
            char const* p = buffer + used;
            BaseSerialize* resume = nullptr;
            // Kept apart because the reader moves `p`, and a partial read still needs the type
            // that stood at the start.
            auto first = static_cast<std::uint8_t>(*p);
            BulkReader::Got got = BulkReader().value(*target, p, buffer + size, nesting, resume, flag);
            if (got == BulkReader::Got::Done) {
                used = static_cast<unsigned long>(p - buffer);
                stage = Stage::Done;
                return false;
            }
            if (got == BulkReader::Got::Failed) {
                used = static_cast<unsigned long>(p - buffer);
                refuse();
                return false;
            }
            // The reader has begun the value and left a serialiser for the rest. `type` must be
            // set along with it, as runChild decides by the type whether `holder` goes into the
            // register.
            if (got == BulkReader::Got::Partial) {
                used = static_cast<unsigned long>(p - buffer);
                type = first;
                child = resume;
                stage = Stage::Child;
                break;
            }
            // The reader refused and took nothing, so the same type byte is read again here. The
            // old value is released before beginRead overwrites the union.
            type = static_cast<std::uint8_t>(buffer[used++]);
            CleanReg(*target);
            beginRead();
            break;
        }
        case Stage::Number:
            if (!number.read(buffer, size, used))
                return true;
            storeNumber(*target, type, number.bytes);
            stage = Stage::Done;
            return false;
        case Stage::Text:
            switch (text.read(*target->data.text, buffer, size, used)) {
            case TextCursor::More:
                return true;
            case TextCursor::Failed:
                failed = true;
                break;
            case TextCursor::Done:
                break;
            }
            stage = Stage::Done;
            return false;
        case Stage::Child:
            return runChild(false, nullptr, buffer, size, used);
        case Stage::Done:
            return false;
        }
    }
}

// ------------------------------------------------------------------ containers

bool ContainerStruct::writeCount(std::size_t entries, char* buffer, unsigned long size, unsigned long& used)
{
    TextCursor::Result result = count.write(entries, buffer, size, used);
    if (result == TextCursor::Failed)
        failed = true;
    return result == TextCursor::Done;
}

// Reads the count into `remaining` and refuses one that the bytes still to come cannot hold,
// before any element is made: 1000 entries of at least 5 bytes need 5000. False stands both for a
// cut count and for a failure, which is why callers answer with `!failed`.
bool ContainerStruct::readCount(char const* buffer, unsigned long size, unsigned long& used,
                               unsigned minElementBytes)
{
    TextCursor::Result result = count.read(remaining, buffer, size, used);
    if (result == TextCursor::Done && !decodeFits(remaining, minElementBytes))
        result = TextCursor::Failed;
    if (result == TextCursor::Failed)
        failed = true;
    return result == TextCursor::Done;
}

bool ContainerStruct::takeElement(std::uint64_t cost)
{
    if (!decodeTake(cost))
        failed = true;
    return !failed;
}

namespace {

// Bytes a reader kept from earlier buffers are read as a buffer that begins
// with them: the wire the object may still have is counted from their first
// byte, as every buffer's is from its own. The feeder counted them as taken
// when they were handed over; a count or length among them must not be held
// against the bytes that the later buffer brought.
class WireFromKept {
public:
    explicit WireFromKept(std::uint64_t kept) : budget(DecodeBudget::active())
    {
        // With 1000 bytes taken and 40 of them kept from before, the count stands at 960 while the
        // kept bytes are read, and the destructor puts it back to 1000. Without an active budget
        // there is nothing to adjust.
        if (budget) {
            taken = budget->wireTaken();
            budget->setWireUsed(taken >= kept ? taken - kept : 0);
        }
    }
    ~WireFromKept()
    {
        if (budget)
            budget->setWireUsed(taken);
    }
    WireFromKept(WireFromKept const&) = delete;
    WireFromKept& operator=(WireFromKept const&) = delete;

private:
    DecodeBudget* const budget;
    std::uint64_t taken = 0;
};

} // namespace

// Finishes an element cut at the end of an earlier buffer by joining its kept bytes with the next
// ones, then reads the rest of the buffer where it stands, without copying. `carried` must be
// shorter than CarryRoom on entry, because the room for new bytes is the difference of the two.
template <class Self>
bool ContainerStruct::readCarried(Self& self, char const* buffer, unsigned long size, unsigned long& used)
{
    // The kept bytes that came with earlier buffers (the first pass's).
    std::size_t earlier = carried.size();
    while (!carried.empty() && used < size) {
        // The kept bytes and the buffer's next ones behind them: an element
        // cut again at the end of these is kept again (`carried`).
        std::size_t const kept = carried.size();
        std::size_t const added = std::min<std::size_t>(size - used, BulkReader::CarryRoom - kept);
        // `joined` is empty at this point, so the swap empties `carried` as well; readSome may
        // then fill it anew if the end is cut again.
        joined.swap(carried);
        joined.append(buffer + used, added);
        unsigned long joinedUsed = 0;
        bool more;
        {
            WireFromKept wire(earlier);
            earlier = 0;
            more = self.readSome(joined.data(), static_cast<unsigned long>(joined.size()), joinedUsed, true);
            // A full room would leave space for 0 new bytes, and the loop would stop advancing. As
            // `joined` is no longer than the room, a leftover of that size is all of it: no
            // element was taken, and reading it again from the start repeats nothing.
            if (more && carried.size() == BulkReader::CarryRoom) {
                // The element at the front fills the room and is still cut:
                // it goes on the slow way from its first byte.
                carried.clear();
                joinedUsed = 0;
                more = self.readSome(joined.data(), static_cast<unsigned long>(joined.size()), joinedUsed, false);
            }
        }
        joined.clear();
        if (!more) {
            // Only bytes beyond the kept ones belong to this buffer. With 10 kept, 50 added and
            // the container ending after 45, `used` grows by 35. A failure inside the kept bytes
            // takes none of the new ones, and the test also prevents the subtraction from
            // wrapping.
            if (joinedUsed > kept)
                used += static_cast<unsigned long>(joinedUsed - kept);
            return false;
        }
        used += static_cast<unsigned long>(added);
    }
    if (!carried.empty())
        return true; // every byte of the buffer is kept
    return self.readSome(buffer, size, used, true);
}

template <class M>
MapStruct<M>::MapStruct(M& target, bool const& flag) : ContainerStruct(flag), target(target)
{
}

template <class M>
MapStruct<M>::~MapStruct()
{
    delete value;
}

template <class M>
bool MapStruct<M>::toBuffer(char* buffer, unsigned long size, unsigned long& used)
{
    for (;;) {
        switch (stage) {
        case Stage::Count:
            if (!writeCount(target.size(), buffer, size, used))
                return !failed;
            // The count is out by now and `position` stays valid between calls only while its
            // entry exists, so the map must not gain or lose entries until the writing ends.
            position = target.begin();
            stage = Stage::KeyStart;
            break;
        case Stage::KeyStart:
            // The entries that fit whole go at once, as the map's first ones
            // went (BulkWriter::mapHead): one this serialiser must write (an
            // object, an executable element) does not slow those after it.
            if (used < size) {
                BulkWriter whole{buffer + used, buffer + size};
                for (; position != target.end(); ++position) {
                    char* const start = whole.p;
                    // An entry goes whole or not at all: after a failed try the write position
                    // returns to the entry's start, so no half key is left for the stages below to
                    // follow.
                    if (!whole.entry(position->first, position->second, nesting)) {
                        whole.p = start;
                        break;
                    }
                }
                used = static_cast<unsigned long>(whole.p - buffer);
            }
            if (position == target.end()) {
                stage = Stage::Done;
                return false;
            }
            if (!keyCursor.startWrite(position->first.size())) {
                failed = true;
                stage = Stage::Done;
                return false;
            }
            stage = Stage::Key;
            [[fallthrough]];
        case Stage::Key:
            if (!keyCursor.write(position->first, buffer, size, used))
                return true;
            if (value)
                value->reset(position->second);
            else
                value = new RegisterSer(position->second, true);
            stage = Stage::Value;
            [[fallthrough]];
        case Stage::Value:
            if (value->toBuffer(buffer, size, used))
                return true;
            if (inheritFailure(*value)) {
                stage = Stage::Done;
                return false;
            }
            ++position;
            stage = Stage::KeyStart;
            break;
        case Stage::Done:
            return false;
        }
    }
}

template <class M>
bool MapStruct<M>::fromBuffer(char const* buffer, unsigned long size, unsigned long& used)
{
    if constexpr (!std::is_same_v<M, ConstMap>) {
        if (!carried.empty())
            return readCarried(*this, buffer, size, used);
    }
    return readSome(buffer, size, used, true);
}

template <class M>
bool MapStruct<M>::readSome(char const* buffer, unsigned long size, unsigned long& used, bool carry)
{
    if constexpr (std::is_same_v<M, ConstMap>) {
        failed = true; // a map closed to new keys is never read back; values read plain maps
        return false;
    } else {
        for (;;) {
            switch (stage) {
            case Stage::Count:
                // An entry is at least a key length and a type byte.
                if (!readCount(buffer, size, used, 5)) {
                    if (failed)
                        stage = Stage::Done;
                    return !failed;
                }
                stage = Stage::KeyStart;
                break;
            case Stage::KeyStart:
                if (remaining > 0 && used < size) {
                    char const* p = buffer + used;
                    BulkReader::Stop<StrMap::iterator> stop;
                    BulkReader reader;
                    // A cut element may be kept only when the caller allows it; on the second pass
                    // of readCarried this is off, so that the element is read by stages.
                    reader.carryDepth = carry ? nesting : BulkReader::NoCarry;
                    reader.elementBytes = elementBytes;
                    reader.mapEntries(target, remaining, p, buffer + size, nesting, stop);
                    elementBytes = static_cast<std::uint32_t>(reader.elementBytes);
                    used = static_cast<unsigned long>(p - buffer);
                    if (stop.failed) {
                        failed = true;
                        stage = Stage::Done;
                        return false;
                    }
                    // The entry's key is in the map and its value half read; resumeMap hands both
                    // to this serialiser, and the loop goes on from there instead of starting a
                    // new key.
                    if (stop.inValue) {
                        BulkReader::resumeMap(*this, remaining, stop);
                        break;
                    }
                    // The cut entry's bytes are copied because the caller's buffer may be gone by
                    // the next call. They count as used, so the caller does not send them again.
                    if (stop.cut) {
                        carried.assign(p, buffer + size);
                        used = size;
                        return true;
                    }
                }
                if (remaining == 0) {
                    stage = Stage::Done;
                    return false;
                }
                // A key is begun with its first byte, so that the next
                // buffer's entries are read whole from their start.
                if (used >= size)
                    return true;
                keyCursor.startRead();
                stage = Stage::Key;
                [[fallthrough]];
            case Stage::Key: {
                TextCursor::Result result = keyCursor.read(key, buffer, size, used);
                if (result == TextCursor::More)
                    return true;
                if (result == TextCursor::Failed || !takeElement(DecodedNodeCost)) {
                    failed = true;
                    stage = Stage::Done;
                    return false;
                }
                // Keys arrive in ascending order from any writer of this form,
                // so the entry normally goes at the end; a repeated key keeps
                // its entry and the later value.
                if (target.empty() || target.rbegin()->first < key) {
                    position = target.emplace_hint(target.end(), std::move(key), Register{});
                } else {
                    position = target.find(key);
                    if (position == target.end())
                        position = target.emplace(std::move(key), Register{}).first;
                }
                if (value)
                    value->reset(position->second);
                else
                    value = new RegisterSer(position->second, true);
                stage = Stage::Value;
                [[fallthrough]];
            }
            case Stage::Value:
                if (value->fromBuffer(buffer, size, used))
                    return true;
                if (inheritFailure(*value)) {
                    stage = Stage::Done;
                    return false;
                }
                --remaining;
                stage = Stage::KeyStart;
                break;
            case Stage::Done:
                return false;
            }
        }
    }
}

// ------------------------------------------------------------------- ColStruct

template <class C>
ColStruct<C>::ColStruct(C& target, bool const& flag) : ContainerStruct(flag), target(target)
{
}

template <class C>
ColStruct<C>::~ColStruct()
{
    if constexpr (!OfTexts)
        delete element;
}

// Moves to the next element and starts its cursor or serialiser. False means the end or a failure;
// callers finish in both cases and `failed` tells which.
template <class C>
bool ColStruct<C>::startElement(bool writing)
{
    if (!writing) {
        if (remaining == 0)
            return false;
        // Growing a vector may move its elements, so `position` is taken anew and the serialiser
        // is bound to the new place. This is possible only between elements, when no child holds a
        // reference into the vector.
        target.emplace_back();
        position = std::prev(target.end());
    } else if (position == target.end()) {
        return false;
    }
    if constexpr (OfTexts) {
        if (!writing) {
            element.startRead();
        } else if (!element.startWrite(position->size())) {
            failed = true;
            return false;
        }
    } else {
        if (element)
            element->reset(*position);
        else
            element = new RegisterSer(*position, true);
    }
    return true;
}

template <class C>
bool ColStruct<C>::toBuffer(char* buffer, unsigned long size, unsigned long& used)
{
    for (;;) {
        switch (stage) {
        case Stage::Count:
            if (!writeCount(target.size(), buffer, size, used))
                return !failed;
            position = target.begin();
            stage = Stage::ElementStart;
            break;
        case Stage::ElementStart:
            if (!startElement(true)) {
                stage = Stage::Done;
                return false;
            }
            stage = Stage::Element;
            [[fallthrough]];
        case Stage::Element:
            if constexpr (OfTexts) {
                if (!element.write(*position, buffer, size, used))
                    return true;
            } else {
                if (element->toBuffer(buffer, size, used))
                    return true;
                if (inheritFailure(*element)) {
                    stage = Stage::Done;
                    return false;
                }
            }
            ++position;
            stage = Stage::ElementStart;
            break;
        case Stage::Done:
            return false;
        }
    }
}

template <class C>
bool ColStruct<C>::fromBuffer(char const* buffer, unsigned long size, unsigned long& used)
{
    if constexpr (!OfTexts) {
        if (!carried.empty())
            return readCarried(*this, buffer, size, used);
    }
    return readSome(buffer, size, used, true);
}

template <class C>
bool ColStruct<C>::readSome(char const* buffer, unsigned long size, unsigned long& used, bool carry)
{
    for (;;) {
        switch (stage) {
        case Stage::Count:
            // A text takes at least its length, any other element its type
            // byte.
            if (!readCount(buffer, size, used, OfTexts ? 4 : 1)) {
                if (failed)
                    stage = Stage::Done;
                return !failed;
            }
            // A count of 5 reserves 5 places, a count of 1000000 only 1024; the rest comes with
            // the elements.
            if constexpr (std::is_same_v<C, RegVector>)
                target.reserve(std::min(remaining, MaxArrayReserve));
            stage = Stage::ElementStart;
            break;
        case Stage::ElementStart:
            if constexpr (!OfTexts) {
                if (remaining > 0 && used < size) {
                    char const* p = buffer + used;
                    BulkReader::Stop<typename C::iterator> stop;
                    BulkReader reader;
                    reader.carryDepth = carry ? nesting : BulkReader::NoCarry;
                    reader.elementBytes = elementBytes;
                    reader.elements(target, remaining, p, buffer + size, nesting, stop);
                    elementBytes = static_cast<std::uint32_t>(reader.elementBytes);
                    used = static_cast<unsigned long>(p - buffer);
                    if (stop.failed) {
                        failed = true;
                        stage = Stage::Done;
                        return false;
                    }
                    if (stop.inValue) {
                        BulkReader::resumeSequence(*this, remaining, stop);
                        break;
                    }
                    if (stop.cut) {
                        carried.assign(p, buffer + size);
                        used = size;
                        return true;
                    }
                }
            }
            if (remaining > 0 && used >= size)
                return true; // the element is added once its first byte is there
            // A vector may hold up to twice the room of its elements.
            if (remaining > 0 && !takeElement(std::is_same_v<C, RegVector> ? 2 * sizeof(Register) : DecodedNodeCost)) {
                stage = Stage::Done;
                return false;
            }
            if (!startElement(false)) {
                stage = Stage::Done;
                return false;
            }
            stage = Stage::Element;
            [[fallthrough]];
        case Stage::Element:
            if constexpr (OfTexts) {
                TextCursor::Result result = element.read(*position, buffer, size, used);
                if (result == TextCursor::More)
                    return true;
                if (result == TextCursor::Failed)
                    failed = true;
            } else {
                if (element->fromBuffer(buffer, size, used))
                    return true;
                // Failure is not answered at once but by the check below, which serves the text
                // branch too. `remaining` is lowered only after it, so it counts the elements not
                // read to their end.
                inheritFailure(*element);
            }
            if (failed) {
                stage = Stage::Done;
                return false;
            }
            --remaining;
            stage = Stage::ElementStart;
            break;
        case Stage::Done:
            return false;
        }
    }
}

// --------------------------------------------------------------- ReconstStruct

template <class T>
ReconstStruct<T>::ReconstStruct(std::shared_ptr<T>& target, bool const& flag) : BaseSerialize(flag), target(target)
{
}

template <class T>
ReconstStruct<T>::~ReconstStruct()
{
    delete child;
}

template <class T>
bool ReconstStruct<T>::toBuffer(char* buffer, unsigned long size, unsigned long& used)
{
    if (!started) {
        // An empty pointer ends without writing a byte, not even a UID.
        if (!target)
            return false;
        std::uint32_t id = target->getUID();
        uid.start(&id, 4);
        started = true;
    }
    // Once all four UID bytes are out, `moved` stays at 4 and this block is skipped, so the body's
    // serialiser is made once.
    if (uid.moved < 4) {
        if (!uid.write(buffer, size, used))
            return true;
        child = target->getSerializer(flag);
    }
    if (!child)
        return false;
    if (child->toBuffer(buffer, size, used))
        return true;
    inheritFailure(*child);
    delete child;
    child = nullptr;
    return false;
}

template <class T>
bool ReconstStruct<T>::fromBuffer(char const* buffer, unsigned long size, unsigned long& used)
{
    if (!started) {
        uid.startRead(4);
        started = true;
    }
    if (uid.moved < 4) {
        // Mostly the UID lies whole in the buffer.
        if (uid.moved == 0 && used <= size && size - used >= 4) {
            std::memcpy(uid.bytes, buffer + used, 4);
            uid.moved = 4;
            used += 4;
        } else if (!uid.read(buffer, size, used)) {
            return true;
        }
        made = objectForUID<T>(uid.u32());
        bool bodyFailed = false;
        // A null child means the body ended within this buffer, well or with `bodyFailed`; a child
        // means it needs more bytes, hence the true below. Until the end the object is kept in
        // `made`, so a read abandoned midway does not touch `target`.
        child = made->readFromBuffer(flag, buffer, size, used, bodyFailed);
        if (!child) {
            failed = failed || bodyFailed;
            target = std::move(made);
            return false;
        }
        return true;
    }
    if (!child)
        return false;
    if (child->fromBuffer(buffer, size, used))
        return true;
    inheritFailure(*child);
    delete child;
    child = nullptr;
    target = std::move(made);
    return false;
}

// The member templates are defined in this source file, so other files can link only against the
// types listed here; a new container or object type needs its own line.
template class MapStruct<StrMap>;
template class MapStruct<ConstMap>;
template class ColStruct<RegVector>;
template class ColStruct<RegList>;
template class ColStruct<std::list<std::string>>;
template class ReconstStruct<PNewValue>;
template class ReconstStruct<IOObject>;

// ------------------------------------------------------------ value entry points

BaseSerialize* readValueFrom(Register& target, bool flag, char const* buffer, unsigned long size,
                             unsigned long& used, bool& failed, bool inPlace)
{
    // Null returned means the value has ended, with `failed` telling how. Otherwise the caller
    // owns the serialiser returned and feeds it the following buffers. With an empty buffer the
    // bulk attempt is skipped and a serialiser waiting for its type byte comes back.
    if (used < size) {
        char const* p = buffer + used;
        BaseSerialize* resume = nullptr;
        auto const first = static_cast<std::uint8_t>(*p);
        BulkReader reader;
        reader.inPlace = inPlace;
        switch (reader.value(*followed(target), p, buffer + size, nesting, resume, flag)) {
        case BulkReader::Got::Done:
            used = static_cast<unsigned long>(p - buffer);
            return nullptr;
        case BulkReader::Got::Failed:
            used = static_cast<unsigned long>(p - buffer);
            failed = true;
            return nullptr;
        case BulkReader::Got::Partial: {
            used = static_cast<unsigned long>(p - buffer);
            // Where RegisterSer::fromBuffer stands after the same read.
            auto* serialiser = new RegisterSer(target, flag);
            serialiser->type = first;
            serialiser->child = resume;
            serialiser->stage = RegisterSer::Stage::Child;
            return serialiser;
        }
        case BulkReader::Got::Refused:
            break; // nothing taken: the serialiser reads it byte by byte
        }
    }
    auto* serialiser = new RegisterSer(target, flag);
    if (serialiser->fromBuffer(buffer, size, used))
        return serialiser;
    // The failure has to be fetched before the serialiser is deleted, as it is recorded nowhere
    // else.
    failed = serialiser->hasFailed();
    delete serialiser;
    return nullptr;
}

// The caller owns the serialiser, and the register must outlive it. References are followed at
// this moment: pointing the register elsewhere later does not change what is written.
BaseSerialize* Register::getSerializer(bool const& flag)
{
    return new RegisterSer(*this, flag);
}

BaseSerialize* PNewValue::getSerializer(bool const& flag)
{
    return new RegisterSer(*this, flag);
}

} // namespace qv2core

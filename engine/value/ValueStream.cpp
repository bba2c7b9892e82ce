// The stream form of values on a stream connection: the same bytes as the
// buffer form (ValueSerializer), written and read in one pass.
#include "engine/value/DecodeBudget.h"
#include "engine/value/IOCon.h"
#include "engine/value/PNewValue.h"
#include "engine/value/Value2.h"
#include "engine/value/ValueSerializer.h"

namespace qv2core {
namespace {

// How deep the value written on this thread into `connection` is nested, as
// the reader counts it (IOCon::enterNested), and whether the value was
// refused. Objects inside a value write their bodies through their own
// toIOCon, so this lives beside the calls; a write into another connection
// starts afresh.
struct WriteNesting {
    IOCon const* connection = nullptr;
    unsigned depth = 0;
    bool refused = false;
};
// Zero-initialised, so it is reached in place, not through a call per use.
thread_local WriteNesting writeNesting __attribute__((tls_model("initial-exec")));

// The writer keeps the reader's limits: a value the reader would refuse
// fails the writing (the connection reports writeFailed) and nothing more of
// it is written, instead of bytes that read back as a cut value.
void refuseWriting(IOCon& con)
{
    con.setstate(std::ios::badbit);
    if (writeNesting.connection == &con)
        writeNesting.refused = true;
}

bool writingRefused(IOCon const& con)
{
    return writeNesting.connection == &con && writeNesting.refused;
}

class NestedWrite {
public:
    explicit NestedWrite(IOCon& con) : saved_(writeNesting), connection_(&con)
    {
        if (writeNesting.connection != &con)
            writeNesting = {&con, 0, false};
        entered_ = writeNesting.depth < MaxSerialDepth;
        if (entered_)
            ++writeNesting.depth;
        else
            refuseWriting(con);
    }
    ~NestedWrite()
    {
        // A refusal reaches every level out to the whole value.
        bool refused = writeNesting.refused;
        writeNesting = saved_;
        if (refused && saved_.connection == connection_)
            writeNesting.refused = true;
    }
    NestedWrite(NestedWrite const&) = delete;
    NestedWrite& operator=(NestedWrite const&) = delete;

    explicit operator bool() const { return entered_; }

private:
    WriteNesting saved_;
    IOCon const* connection_;
    bool entered_ = false;
};

void writeRegister(IOCon& con, Register const& value);

bool writeCount(IOCon& con, std::size_t count)
{
    if (count > MaxSerialCount) {
        refuseWriting(con);
        return false;
    }
    con.write(static_cast<std::uint32_t>(count));
    return true;
}

template <class Map>
void writeMap(IOCon& con, Map const& map)
{
    if (!writeCount(con, map.size()))
        return;
    for (auto const& [key, element] : map) {
        if (writingRefused(con))
            return;
        con.write(std::string_view(key));
        writeRegister(con, element);
    }
}

template <class Sequence>
void writeSequence(IOCon& con, Sequence const& sequence)
{
    if (!writeCount(con, sequence.size()))
        return;
    for (Register const& element : sequence) {
        if (writingRefused(con))
            return;
        writeRegister(con, element);
    }
}

void writeRegister(IOCon& con, Register const& value)
{
    Register const& r = resolveRegister(value, false);
    std::uint8_t type = binaryTypeOf(r);
    con.write(type);
    if (std::uint8_t width = numberWidth(type)) {
        unsigned char payload[8];
        numberPayload(r, type, payload);
        con.writeBytes(payload, width);
        return;
    }
    switch (type) {
    case V_STRING:
        con.write(*r.data.text);
        return;
    case V_NONE:
        return;
    default:
        break;
    }

    NestedWrite nested(con);
    if (!nested)
        return;
    switch (type) {
    case V_MAP:
        if (r.kind() == K_MAP)
            writeMap(con, *r.data.map);
        else
            writeMap(con, *r.data.cmap);
        break;
    case V_ARRAY:
        writeSequence(con, *r.data.array);
        break;
    case V_LIST:
        writeSequence(con, *r.data.list);
        break;
    case V_SHAREDPVAL:
    case V_SYSOBJECT: {
        PNewValue const& object = **r.data.shared;
        con.write(static_cast<std::uint32_t>(object.getUID()));
        object.toIOCon(con);
        break;
    }
    case V_ITVAL:
        break;
    default:
        if (r.kind() == K_EXEC)
            r.data.exec->toIOCon(con);
        break;
    }
}

// What writeRegister refuses, found without writing: for a connection that
// only checks the limits (IOCon::limitsOnly). Numbers, texts and containers
// are walked here; objects and executable elements write their bodies into
// the connection, whose bytes go nowhere, as writeRegister does. The walk
// stops at the first refusal, which is all the caller asks.
void checkRegister(IOCon& con, Register const& value)
{
    Register const& r = resolveRegister(value, false);
    std::uint8_t type = binaryTypeOf(r);
    if (numberWidth(type))
        return;
    switch (type) {
    case V_STRING:
        if (r.data.text->size() > MaxSerialText)
            refuseWriting(con);
        return;
    case V_NONE:
        return;
    case V_MAP:
    case V_ARRAY:
    case V_LIST:
        break;
    default:
        writeRegister(con, r);
        return;
    }
    NestedWrite nested(con);
    if (!nested)
        return;
    auto entries = [&con](auto const& map) {
        if (map.size() > MaxSerialCount)
            return refuseWriting(con);
        for (auto const& [key, element] : map) {
            if (key.size() > MaxSerialText)
                return refuseWriting(con);
            checkRegister(con, element);
            if (con.writeFailed())
                return;
        }
    };
    auto elements = [&con](auto const& sequence) {
        if (sequence.size() > MaxSerialCount)
            return refuseWriting(con);
        for (Register const& element : sequence) {
            checkRegister(con, element);
            if (con.writeFailed())
                return;
        }
    };
    switch (type) {
    case V_MAP:
        if (r.kind() == K_MAP)
            entries(*r.data.map);
        else
            entries(*r.data.cmap);
        break;
    case V_ARRAY:
        elements(*r.data.array);
        break;
    default:
        elements(*r.data.list);
        break;
    }
}

void readRegister(IOCon& con, Register& target, bool flag);

// A count from the bytes, or nothing when it is beyond what a reader takes
// or more elements of at least `minElementBytes` bytes than the object's
// bytes can still hold (the connection's reading then ends).
bool readCount(IOCon& con, std::uint32_t& count, unsigned minElementBytes)
{
    count = 0;
    con.read(count);
    if (count > MaxSerialCount || !decodeFits(count, minElementBytes))
        con.refuseReading();
    return !con.readAborted;
}

// Takes the memory of something the reader creates; false (and reading
// ended) when the object's budget is spent.
bool take(IOCon& con, std::uint64_t cost)
{
    if (!decodeTake(cost))
        con.refuseReading();
    return !con.readAborted;
}

void readMap(IOCon& con, StrMap& map, bool flag)
{
    std::uint32_t count;
    // An entry is at least a key length and a type byte.
    if (!readCount(con, count, 5))
        return;
    std::string key;
    for (std::uint32_t i = 0; i < count && !con.readAborted; ++i) {
        con.read(key);
        if (con.readAborted || !take(con, DecodedNodeCost))
            break;
        auto entry = map.empty() || map.rbegin()->first < key ? map.emplace_hint(map.end(), key, Register{})
                                                               : map.try_emplace(key).first;
        readRegister(con, entry->second, flag);
    }
}

template <class Sequence>
void readSequence(IOCon& con, Sequence& sequence, bool flag)
{
    std::uint32_t count;
    if (!readCount(con, count, 1))
        return;
    // A vector may hold up to twice the room of its elements.
    constexpr std::uint64_t cost = std::is_same_v<Sequence, RegVector> ? 2 * sizeof(Register) : DecodedNodeCost;
    for (std::uint32_t i = 0; i < count && take(con, cost); ++i)
        readRegister(con, sequence.emplace_back(), flag);
}

void readRegister(IOCon& con, Register& target, bool flag)
{
    CleanReg(target);
    std::uint8_t type = V_NONE;
    con.read(type);
    if (con.readAborted)
        return;
    if (std::uint8_t width = numberWidth(type)) {
        unsigned char payload[8];
        if (con.readBytes(payload, width))
            storeNumber(target, type, payload);
        return;
    }
    if (type != V_NONE && !take(con, DecodedObjectCost))
        return;
    switch (type) {
    case V_STRING:
        target.data.text = newText();
        target.setKind(K_TEXT);
        con.read(*target.data.text);
        return;
    case V_NONE:
        return;
    default:
        break;
    }

    if (!con.enterNested())
        return;
    switch (type) {
    case V_MAP:
        target.data.map = new StrMap;
        target.setKind(K_MAP);
        readMap(con, *target.data.map, flag);
        break;
    case V_ARRAY:
        target.data.array = new RegVector;
        target.setKind(K_ARRAY);
        readSequence(con, *target.data.array, flag);
        break;
    case V_LIST:
        target.data.list = new RegList;
        target.setKind(K_LIST);
        readSequence(con, *target.data.list, flag);
        break;
    case V_SHAREDPVAL:
    case V_SYSOBJECT: {
        std::uint32_t uid = 0;
        con.read(uid);
        if (con.readAborted)
            break;
        SharedPtr object = std::dynamic_pointer_cast<PNewValue>(IOObject::sharedByUID(uid));
        if (!object)
            object = std::make_shared<PNewValue>();
        object->fromIOCon(con, flag);
        target.data.shared = new SharedPtr(std::move(object));
        target.setKind(K_SHARED);
        break;
    }
    default:
        if (Value2* element = Value2::createByvtype(static_cast<vtype>(type))) {
            target.data.exec = element;
            target.setKind(K_EXEC);
            element->fromIOCon(con, flag);
        }
        break;
    }
    con.leaveNested();
}

} // namespace

void PNewValue::toIOCon(IOCon& connection) const
{
    if (connection.limitsOnly)
        checkRegister(connection, *this);
    else
        writeRegister(connection, *this);
}

void PNewValue::fromIOCon(IOCon& connection, bool flag)
{
    readRegister(connection, Indirect(true), flag);
}

} // namespace qv2core

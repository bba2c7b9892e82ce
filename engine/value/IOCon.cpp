#include "engine/value/IOCon.h"

#include "engine/value/BaseSerialize.h"
#include "engine/value/DebugLog.h"
#include "engine/value/DecodeBudget.h"
#include "engine/value/GateBuffer.h"
#include "engine/value/GateWire.h"
#include "engine/value/IOObject.h"

#include <algorithm>
#include <chrono>

namespace qv2core {
namespace {

using namespace std::chrono_literals;

// Bytes kept back when no marker is found: room for a length word and three
// marker bytes, so a header cut between two arrivals is still found.
constexpr std::size_t KeptBytes = 7;
// How long appending waits for a running reader to make room.
constexpr auto RoomTimeout = 1500ms;
// How long a reader waits for the next bytes of its object.
constexpr unsigned NextBytesTimeoutMs = 7000;

} // namespace

IOCon::IOCon(std::basic_ios<char> const& stream) : std::iostream(stream.rdbuf()), Thread(false, 0)
{
}

IOCon::IOCon(std::shared_ptr<IOConGate> const& gate, std::size_t size, std::size_t extra)
    : std::iostream(nullptr), Thread(false, 0), buffer(std::make_unique<GateBuffer>(size, extra + 4, this)),
      gate(gate)
{
    rdbuf(buffer.get());
}

IOCon::~IOCon()
{
    // The reader thread reads through the buffer and delivers to the gate.
    stopAndWait();
}

void IOCon::writeBytes(void const* bytes, std::size_t size)
{
    std::streambuf* buffer = rdbuf();
    if (!buffer || buffer->sputn(static_cast<char const*>(bytes), static_cast<std::streamsize>(size)) !=
                       static_cast<std::streamsize>(size))
        setstate(std::ios::badbit);
}

bool IOCon::readBytes(void* bytes, std::size_t size)
{
    if (buffer) {
        objectBytes += size;
        if (DecodeBudget* budget = DecodeBudget::active())
            budget->setWireUsed(objectBytes);
        if (objectBytes > MaxWireObjectBytes) {
            if (!readAborted)
                std::cerr << "Received object exceeds " << MaxWireObjectBytes << " bytes, dropped\n";
            refuseReading();
        }
    }
    std::streambuf* source = rdbuf();
    // A buffer that runs dry serves the rest of the same request when it is
    // asked again, once performEOF has waited for more bytes.
    while (!readAborted) {
        if (source && source->sgetn(static_cast<char*>(bytes), static_cast<std::streamsize>(size)) ==
                          static_cast<std::streamsize>(size))
            return true;
        performEOF();
    }
    return false;
}

bool IOCon::onReaderThread() const
{
    return isRunning() && readerThread.load() == std::this_thread::get_id();
}

void IOCon::performEOF()
{
    if (!buffer || !onReaderThread()) {
        debugLine("EOF without thread");
        readAborted = true;
        return;
    }
    if (readAborted)
        return;
    if (notifyWait(NextBytesTimeoutMs)) {
        debugLine("Continue reading..");
        return;
    }
    if (state() != StopRequested)
        std::cerr << "Timeout on Object creation\n";
    buffer->resetIBuf();
    expectedLength = 0;
    readAborted = true;
}

// --------------------------------------------------------- gate connection

void IOCon::dataOut(std::string_view bytes)
{
    if (std::shared_ptr<IOConGate> owner = gate.lock())
        owner->dataOut(peerId, bytes);
}

void IOCon::resetBufferSync()
{
    if (buffer)
        buffer->resetSyncCount();
}

void IOCon::dataIn(std::string_view bytes)
{
    if (!buffer)
        return;
    debugLine("dat:" + std::to_string(bytes.size()));
    if (bytes.empty())
        return;
    std::string_view rest = buffer->dataIn(bytes);
    auto appended = std::chrono::steady_clock::now();
    for (;;) {
        {
            std::lock_guard guard(processLock);
            if (!readerActive) {
                // Every object whose bytes are all here is delivered now,
                // not when the next bytes arrive.
                Step step;
                while ((step = nextStep()) == Step::Progress) {
                }
                if (step == Step::LongObject) {
                    buffer->setThreadSafe();
                    readerActive = true;
                    debugLine("Wait for thread running...");
                    start();
                    debugLine("Thread is running!");
                } else {
                    if (rest.empty())
                        return;
                    std::size_t before = rest.size();
                    rest = buffer->dataIn(rest);
                    if (rest.size() == before) {
                        std::cerr << "Gate connection cannot take " << rest.size() << " bytes, dropped\n";
                        return;
                    }
                    continue;
                }
            }
        }
        // The reader takes the buffered bytes; the rest goes in as room
        // appears.
        debugLine("input thread runnning");
        if (rest.empty())
            return;
        if (buffer->getFreeIBuf() != 0)
            rest = buffer->dataIn(rest);
        if (rest.empty())
            return;
        if (std::chrono::steady_clock::now() - appended > RoomTimeout) {
            std::cerr << "No free buffer, stop thread (" << rest.size() << " bytes dropped)\n";
            stop();
            return;
        }
        std::this_thread::sleep_for(1ms);
    }
}

void IOCon::passOnStray(std::size_t count)
{
    std::string stray = buffer->peek(count);
    buffer->skip(count);
    if (std::shared_ptr<IOConGate> owner = gate.lock())
        owner->dataReceived(peerId, stray);
}

IOCon::Step IOCon::nextStep()
{
    auto unread = static_cast<std::size_t>(buffer->in_avail());
    if (!currentObject && expectedLength == 0) {
        readAborted = false;
        readRefused = false;
        long long at = buffer->find(gateMarkerBytes());
        if (at < 0) {
            // The last few bytes may begin a header; they are passed on
            // once they are known not to.
            if (unread <= KeptBytes)
                return Step::Wait;
            passOnStray(unread - KeptBytes);
            return Step::Progress;
        }
        auto position = static_cast<std::size_t>(at);
        if (position < 4) {
            std::cerr << "Object start without a length word, " << unread << " bytes dropped\n";
            buffer->resetIBuf();
            return Step::Wait;
        }
        if (position > 4)
            passOnStray(position - 4);
        read(expectedLength);
        announcedLength = expectedLength;
        if (expectedLength == 0 || expectedLength > buffer->getISize()) {
            expectedLength = 0;
            return Step::LongObject;
        }
        unread = static_cast<std::size_t>(buffer->in_avail());
    }
    if (expectedLength == 0 || unread < expectedLength)
        return Step::Wait;
    readObject();
    return Step::Progress;
}

void IOCon::run()
{
    readerThread.store(std::this_thread::get_id());
    readObject();
    // Objects that arrived meanwhile are read on this thread too; a long
    // one outside the lock, so that its bytes can still come in.
    for (;;) {
        std::unique_lock guard(processLock);
        Step step = Step::Wait;
        if (state() != StopRequested)
            while ((step = nextStep()) == Step::Progress) {
            }
        if (step == Step::Wait) {
            readerActive = false;
            buffer->setThreadUnsafe();
            break;
        }
        guard.unlock();
        readObject();
    }
    readerThread.store(std::thread::id());
}

void IOCon::readObject()
{
    // What the peer announced bounds what the object may hold; an object
    // of several chunks announces nothing.
    DecodeBudget budget(announcedLength ? std::min<std::uint64_t>(announcedLength, MaxWireObjectBytes)
                                        : MaxWireObjectBytes);
    announcedLength = 0;
    objectBytes = 0;
    std::uint32_t marker = 0;
    std::uint32_t uid = 0;
    read(marker).read(uid);
    currentObject = readAborted ? nullptr : IOObject::sharedByUID(uid);
    expectedLength = 0;
    if (!currentObject) {
        // What is left of the object is passed on as stray bytes.
        if (!readAborted)
            std::cerr << "Received an object of unknown class " << uid << "\n";
        readAborted = false;
        readRefused = false;
        return;
    }
    {
        DecodeBudget::Scope charging(budget);
        currentObject->fromIOCon(*this, stubUnknownDrivers);
    }
    if (readAborted) {
        currentObject.reset();
        readAborted = false;
        readRefused = false;
    }
    if (!currentObject) {
        std::cerr << "Read failed\n";
        return;
    }
    std::shared_ptr<IOObject> object = std::move(currentObject);
    if (std::shared_ptr<IOConGate> owner = gate.lock())
        owner->objectReceived(peerId, std::move(object));
}

IOCon& IOCon::write(std::string_view text)
{
    if (text.size() > MaxSerialText) {
        setstate(std::ios::badbit);
        return *this;
    }
    write(static_cast<std::uint32_t>(text.size()));
    writeBytes(text.data(), text.size());
    return *this;
}

IOCon& IOCon::read(std::string& text)
{
    std::uint32_t length = 0;
    text.clear();
    if (!readBytes(&length, 4))
        return *this;
    if (length > MaxSerialText || !decodeFits(length, 1) || !decodeTake(length)) {
        refuseReading();
        return *this;
    }
    // The text grows with the bytes that actually arrive, whatever length
    // the data announces.
    constexpr std::size_t Chunk = std::size_t(1) << 16;
    while (text.size() < length) {
        std::size_t part = std::min<std::size_t>(Chunk, length - text.size());
        std::size_t start = text.size();
        text.resize(start + part);
        if (!readBytes(text.data() + start, part)) {
            text.clear();
            break;
        }
    }
    return *this;
}

IOCon& IOCon::writeObj(IOObject const& object)
{
    object.toIOCon(*this);
    return *this;
}

IOCon& IOCon::writeObjPtr(std::shared_ptr<IOObject> const& object)
{
    if (!object)
        return *this;
    write(static_cast<std::uint32_t>(object->getUID()));
    object->toIOCon(*this);
    return *this;
}

IOCon& IOCon::readObjR(IOObject& object, bool flag)
{
    object.fromIOCon(*this, flag);
    return *this;
}

IOCon& IOCon::readObjPtr(std::shared_ptr<IOObject>& target, bool flag)
{
    target.reset();
    std::uint32_t uid = 0;
    if (!readBytes(&uid, 4))
        return *this;
    if (uid >= 4096 && stubUnknownDrivers)
        target = IOObject::driverStub(uid);
    else
        target = IOObject::sharedByUID(uid);
    if (target)
        target->fromIOCon(*this, flag);
    return *this;
}

bool IOCon::enterNested()
{
    if (nesting >= MaxSerialDepth) {
        refuseReading();
        return false;
    }
    ++nesting;
    return true;
}

} // namespace qv2core

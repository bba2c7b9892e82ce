#pragma once

#include "engine/value/IOConGate.h"
#include "engine/value/Thread.h"

#include <cstdint>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>

namespace qv2core {

class GateBuffer;
class IOObject;

// The engine's binary object stream: numbers as their raw little-endian
// bytes, texts as an unsigned 32-bit byte count and the bytes, objects as
// their stream-form bodies.
//
// A file connection reads and writes the stream buffer of an open standard
// stream, which stays with its owner. A read that finds the data at its end
// marks the connection aborted; from then on every read returns at once
// without reading (a number keeps its value, a text comes back empty).
// Readers of nested values stop there too.
//
// A gate connection owns a GateBuffer and belongs to a gate (IOConGate).
// Written objects leave as chunks through the gate's dataOut. Received bytes
// come in through dataIn: each object on the stream is [u32 length][marker]
// [u32 class UID][body], where the length counts the bytes after it when the
// object fits one chunk and is 0 when it spans several. Objects whose bytes
// are all there are read at once on the receiving thread, longer ones on the
// connection's own one-shot reader thread, which waits for more bytes while
// the object is incomplete; each goes to the gate's objectReceived. Bytes
// that cannot start an object go to the gate's dataReceived, each once.
class IOCon : public std::iostream, public Thread {
public:
    explicit IOCon(std::basic_ios<char> const& stream);
    // A gate connection with a buffer of `size` bytes (and a separate input
    // buffer of `extra` + 4 bytes when that is over 4).
    IOCon(std::shared_ptr<IOConGate> const& gate, std::size_t size, std::size_t extra);
    IOCon(IOCon const&) = delete;
    IOCon& operator=(IOCon const&) = delete;
    ~IOCon() override;

    template <class T>
        requires std::is_arithmetic_v<T>
    IOCon& write(T const& value)
    {
        if constexpr (std::is_same_v<T, bool>) {
            unsigned char byte = value ? 1 : 0;
            writeBytes(&byte, 1);
        } else {
            writeBytes(&value, sizeof(T));
        }
        return *this;
    }
    IOCon& write(std::string const& text) { return write(std::string_view(text)); }
    // A text longer than a reader takes fails the writing.
    IOCon& write(std::string_view text);

    template <class T>
        requires std::is_arithmetic_v<T>
    IOCon& read(T& value)
    {
        if constexpr (std::is_same_v<T, bool>) {
            unsigned char byte;
            if (readBytes(&byte, 1))
                value = byte != 0;
        } else {
            T read;
            if (readBytes(&read, sizeof(T)))
                value = read;
        }
        return *this;
    }
    IOCon& read(std::string& text);

    // Raw bytes; false when the data ended (reading is then aborted).
    void writeBytes(void const* bytes, std::size_t size);
    bool readBytes(void* bytes, std::size_t size);

    // The body only (toIOCon); the caller writes the class UID where the
    // format needs one.
    IOCon& writeObj(IOObject const& object);
    // The class UID, then the body.
    IOCon& writeObjPtr(std::shared_ptr<IOObject> const& object);
    // A body into an existing object.
    IOCon& readObjR(IOObject& object, bool flag);
    // A class UID and the body of a new object of that class. From UID 4096
    // on, with stubUnknownDrivers set, a driver stub standing for that UID
    // reads the body; an unregistered UID below gives an empty target and
    // nothing more is read.
    IOCon& readObjPtr(std::shared_ptr<IOObject>& target, bool flag);

    // Ends reading: later reads return without reading.
    void abortReading() { readAborted = true; }
    // Ends reading because the bytes announce more than a reader takes (a
    // text, a count, a nesting or an object beyond the limits).
    void refuseReading()
    {
        readRefused = true;
        abortReading();
    }
    bool writeFailed() const { return bad(); }

    // Readers of nested values enter each level here; false (and reading
    // aborted) when the bytes nest deeper than any writer of the engine does.
    bool enterNested();
    void leaveNested() { --nesting; }

    // Gate connection: bytes received from the peer.
    virtual void dataIn(std::string_view bytes);
    // Gate connection: a finished output chunk, for the gate's dataOut.
    virtual void dataOut(std::string_view bytes);
    // The next output chunk starts a new object (gets its length word).
    void resetBufferSync();
    GateBuffer* gateBuffer() const { return buffer.get(); }

    // Only whether readers would take what is written is wanted (the bytes
    // go nowhere): values skip writing what cannot fail, and writeFailed
    // tells the answer.
    bool limitsOnly = false;
    bool readAborted = false;
    // Reading ended at a limit, not at the end of the data.
    bool readRefused = false;
    bool stubUnknownDrivers = true;
    // The peer a reader connection serves.
    std::string peerId;

protected:
    // A read found no more bytes: a reader thread waits for them, any other
    // read ends.
    virtual void performEOF();
    // Reads one object and hands it to the gate.
    void run() override;

private:
    // What the buffered bytes allow next.
    enum class Step { Wait, Progress, LongObject };

    // One step on the bytes already buffered, with processLock held: stray
    // bytes passed on, a header taken, or a complete short object read.
    // LongObject: a header announced an object that must be read while its
    // bytes still arrive.
    Step nextStep();
    // Consumes `count` unread bytes and passes them on as stray data.
    void passOnStray(std::size_t count);
    void readObject();
    bool onReaderThread() const;

    std::unique_ptr<GateBuffer> buffer;
    std::shared_ptr<IOObject> currentObject;
    std::weak_ptr<IOConGate> gate;
    std::uint32_t expectedLength = 0;
    // The length word of the object about to be read (0: none given).
    std::uint32_t announcedLength = 0;
    unsigned nesting = 0;
    // Bytes the current object has taken from a gate connection.
    std::uint64_t objectBytes = 0;
    // Whoever holds processLock with readerActive clear works through the
    // buffered bytes; while the reader is active it does, and it clears
    // readerActive only when nothing it could take is left.
    std::mutex processLock;
    bool readerActive = false;
    std::atomic<std::thread::id> readerThread{};
};

} // namespace qv2core

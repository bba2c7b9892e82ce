#pragma once

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace qv2core {

class IOObject;

// The engine's binary object stream: numbers as their raw little-endian
// bytes, texts as an unsigned 32-bit byte count and the bytes, objects as
// their stream-form bodies. This is the file connection: it reads and writes
// the stream buffer of an open standard stream, which stays with its owner.
//
// A read that finds the data at its end marks the connection aborted; from
// then on every read returns at once without reading (a number keeps its
// value, a text comes back empty). Readers of nested values stop there too.
class IOCon : public std::iostream {
public:
    explicit IOCon(std::basic_ios<char> const& stream);
    IOCon(IOCon const&) = delete;
    IOCon& operator=(IOCon const&) = delete;
    ~IOCon() override = default;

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
    bool writeFailed() const { return bad(); }

    // Readers of nested values enter each level here; false (and reading
    // aborted) when the bytes nest deeper than any writer of the engine does.
    bool enterNested();
    void leaveNested() { --nesting; }

    bool readAborted = false;
    bool stubUnknownDrivers = true;

protected:
    // A read found no more bytes.
    virtual void performEOF();

private:
    unsigned nesting = 0;
};

} // namespace qv2core

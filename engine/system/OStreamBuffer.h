#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

namespace qv2core {

class Gate;
class IOObject;

// A buffer installed into an output stream (the engine's log stream) that
// sends what is written to it as stream data over a gate to one peer: each
// line at its end, every flush, and a long text in pieces of at most
// `maxSize` bytes. A buffer with `maxSize` 0 refuses every write (the
// stream fails), since no piece could be made. Writers on several threads
// take turns.
//
// Text that sending the log itself writes (the gate, the I/O handler and the
// gate's send thread log what they do) is dropped, not forwarded: forwarded
// in turn, each such line would cause the next and the log would feed
// itself for ever.
class OStreamBuffer : public std::streambuf {
public:
    OStreamBuffer(std::ostream& stream, std::shared_ptr<Gate> const& gate, std::string peer, std::uint32_t maxSize);
    ~OStreamBuffer() override;

    // Held by a thread while it sends `object`: when the object is a piece
    // of a forwarded log, what the thread writes to a forwarded stream
    // meanwhile is dropped.
    class SendingGuard {
    public:
        explicit SendingGuard(IOObject const* object);
        // The same for an object whose class UID the caller has found.
        SendingGuard(IOObject const* object, unsigned int uid);
        ~SendingGuard();
        SendingGuard(SendingGuard const&) = delete;
        SendingGuard& operator=(SendingGuard const&) = delete;

    private:
        bool held = false;
    };

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(char const* text, std::streamsize count) override;
    int sync() override;

private:
    // With the lock held.
    int send();
    // Puts the stream into its failure state.
    int_type refuse();

    std::weak_ptr<Gate> gate;
    std::string pending;
    std::uint32_t maxSize;
    std::string peer;
    std::ostream* stream;
    std::recursive_mutex lock;
};

} // namespace qv2core

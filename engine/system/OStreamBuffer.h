#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

namespace qv2core {

class Gate;

// A buffer installed into an output stream (the engine's log stream) that
// sends what is written to it as stream data over a gate to one peer: each
// line at its end, every flush, and a long text in pieces of at most
// `maxSize` bytes. A buffer with `maxSize` 0 refuses every write (the
// stream fails), since no piece could be made. Writers on several threads
// take turns.
class OStreamBuffer : public std::streambuf {
public:
    OStreamBuffer(std::ostream& stream, std::shared_ptr<Gate> const& gate, std::string peer, std::uint32_t maxSize);
    ~OStreamBuffer() override;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(char const* text, std::streamsize count) override;
    int sync() override;

private:
    // With the lock held. Text written while this thread sends (the gate
    // may log what it does) stays pending for the next send.
    int send();
    // Puts the stream into its failure state.
    int_type refuse();

    std::weak_ptr<Gate> gate;
    std::string pending;
    std::uint32_t maxSize;
    std::string peer;
    std::ostream* stream;
    std::recursive_mutex lock;
    bool sending = false;
};

} // namespace qv2core

#pragma once

#include "engine/system/Gate.h"
#include "engine/value/Thread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>
#include <thread>

namespace qvtest {

// A test-only gate over one connected file descriptor (a socket pair end):
// every peer shares that one byte stream. It uses the engine's I/O handler.
// When the host can watch descriptors, its main loop reads what arrives and
// runs the handler's pass on the spot, so a received message reaches the
// pump without a thread hand-over; otherwise a reader thread of its own
// collects what arrives and wakes the handler.
//
// Writes never wait, whichever thread makes them (the main loop reads this
// gate, and two engines that wrote to each other at once with blocking
// writes would both stop reading): what the socket does not take at once
// is kept, in order, and a writer thread of the gate sends it as the far end
// reads.
//
// On request it impairs what it receives: hands it out in small random
// pieces, holds it back for a while, or flips single bytes.
class TestGate : public qv2core::Gate {
public:
    using ObjectReport = std::function<void(std::string const& gate, std::shared_ptr<qv2core::IOObject> const&)>;

    // Takes ownership of `fd`.
    explicit TestGate(int fd);
    ~TestGate() override;

    // The gate's name is part of its type name, so that the engine's lines
    // about routes and sends tell the gates of one node apart.
    std::string Idf() const override { return "testgate:" + getName(); }
    void init(qv2core::IOCon* from) override;
    // Enabling also brings the link up; disabling takes it down.
    qv2core::PNewValue enable() override;
    qv2core::PNewValue disable() override;
    void performSend(Entry&) override {}
    std::size_t dataOut(std::string const& peer, std::string_view bytes) override;
    void dataIn(std::string const&, std::string_view) override {}
    bool getIncData(std::string& peer, std::string& bytes) override;
    // Objects that are neither messages nor stream data are reported (and
    // kept from the system); the rest goes on as on any gate.
    bool notifyReceived(std::string const& peer, std::shared_ptr<qv2core::IOObject>& object) override;
    std::string linkOf(std::string const&) const override { return {}; }
    bool movesOnAnyThread() const override { return true; }
    bool takesPacketRuns() const override { return true; }

    // Impairments of what is received from now on.
    // Hands out at most `bytes` at a time, cut at random (0: whole pieces).
    void setChunk(std::size_t bytes);
    // Holds every received piece back for `ms` milliseconds.
    void setDelay(unsigned int ms);
    // Flips the byte that arrives `offset` bytes after those received so far.
    void corruptAhead(std::uint64_t offset);

    ObjectReport onObject;

private:
    class Reader : public qv2core::Thread {
    public:
        explicit Reader(TestGate& gate) : Thread(true, 0), gate(gate) {}
        ~Reader() override { stopAndWait(); }

    protected:
        void run() override;

    private:
        TestGate& gate;
        bool closed = false;
    };

    struct Piece {
        std::chrono::steady_clock::time_point due;
        std::string bytes;
    };

    // Reads what the socket holds (one read) and hands it on; false once
    // the link is closed.
    bool readAvailable();
    void received(char* bytes, std::size_t size);
    // Sends what it can of `unsent` without waiting; writeLock held.
    // Sends without waiting; the count the socket took (all of it when the
    // link failed: those bytes are given up).
    std::size_t sendNow(std::string_view bytes);
    void sendUnsent();
    // The writer thread: sends what dataOut could not as the socket takes it.
    void writeUnsent();
    // Ends the reading (watch or reader thread) and the writer.
    void stopReadingAndWriting();

    int fd;
    std::unique_ptr<Reader> reader;
    // The host's watch of fd while its main loop reads the gate (0: none).
    std::uint64_t watch = 0;
    std::mutex lock;
    std::deque<Piece> incoming;
    // Buffers the handler gave back, reused for what is read next.
    std::vector<std::string> spare;
    std::unique_ptr<char[]> readBuffer;
    std::uint64_t receivedCount = 0;
    std::set<std::uint64_t> corruptAt;
    std::size_t chunk = 0;
    unsigned int delayMs = 0;
    std::mt19937 random{12345};
    std::mutex writeLock;
    std::condition_variable unsentChanged;
    std::string unsent;
    bool writerStops = false;
    std::thread writer;
};

} // namespace qvtest

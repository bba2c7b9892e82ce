#include "tests/support/TestGate.h"

#include "engine/system/GateRecords.h"
#include "engine/system/IOHandler.h"
#include "engine/system/System.h"
#include "engine/value/Error.h"
#include "ravik/rvk/Host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

namespace qvtest {

using namespace qv2core;

namespace {

// Unsent bytes that cannot move for this long are given up: the far end is
// stuck. The far end reads on its main loop, which may be busy with a long
// run for a while; waiting holds up nothing but this gate's writer.
constexpr int WriteTimeoutMs = 30000;
constexpr int ReadPollMs = 100;
// How long the writer waits for the socket at a time, so that a stop is
// seen soon.
constexpr int WriterSliceMs = 100;
// What a disabled gate still tries to send while the far end takes it.
constexpr int FinalFlushMs = 1000;
// More unsent bytes than this and the far end is not reading at all.
constexpr std::size_t MaxUnsentBytes = std::size_t(64) << 20;
// The most one read takes: a large object comes in a few reads and passes.
constexpr std::size_t ReadBytes = std::size_t(256) << 10;

} // namespace

TestGate::TestGate(int fd) : fd(fd) {}

TestGate::~TestGate()
{
    stopReadingAndWriting();
    if (fd >= 0)
        ::close(fd);
}

void TestGate::init(IOCon* from)
{
    Gate::init(from);
    ownSendThread = false;
}

PNewValue TestGate::enable()
{
    PNewValue result = Gate::enable();
    if (result != Error::OK)
        return result;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    {
        std::lock_guard guard(writeLock);
        writerStops = false;
    }
    if (!writer.joinable())
        writer = std::thread([this] { writeUnsent(); });
    rvk::Host* host = rvk::Host::current();
    if (host && !watch && !reader)
        watch = host->watchReadable(fd, [this] {
            if (!readAvailable() && watch) {
                rvk::Host::current()->unwatch(watch);
                watch = 0;
            }
        });
    if (!watch && !reader) {
        reader = std::make_unique<Reader>(*this);
        reader->start();
    }
    gateUp();
    return Error::OK;
}

PNewValue TestGate::disable()
{
    PNewValue result = Gate::disable();
    stopReadingAndWriting();
    return result;
}

void TestGate::stopReadingAndWriting()
{
    if (watch) {
        if (rvk::Host::current())
            rvk::Host::current()->unwatch(watch);
        watch = 0;
    }
    reader.reset();
    {
        std::lock_guard guard(writeLock);
        writerStops = true;
    }
    unsentChanged.notify_all();
    if (writer.joinable())
        writer.join();
}

std::size_t TestGate::dataOut(std::string const&, std::string_view bytes)
{
    std::lock_guard guard(writeLock);
    // Bytes go out in order: while some wait, the writer sends the rest.
    bool const waiting = !unsent.empty();
    if (!waiting)
        bytes.remove_prefix(sendNow(bytes));
    unsent.append(bytes);
    if (unsent.size() > MaxUnsentBytes) {
        std::cerr << "Test gate " << getName() << " could not write: the far end takes nothing\n";
        unsent.clear();
    } else if (!waiting && !unsent.empty()) {
        unsentChanged.notify_all();
    }
    return bytes.size();
}

std::size_t TestGate::sendNow(std::string_view bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        std::cerr << "Test gate " << getName() << " could not write: " << (n < 0 ? errno : 0) << "\n";
        written = bytes.size();
    }
    return written;
}

void TestGate::sendUnsent()
{
    unsent.erase(0, sendNow(unsent));
}

void TestGate::writeUnsent()
{
    std::unique_lock guard(writeLock);
    auto lastMove = std::chrono::steady_clock::now();
    for (;;) {
        if (unsent.empty()) {
            unsentChanged.wait(guard, [this] { return writerStops || !unsent.empty(); });
            if (unsent.empty())
                return;
            lastMove = std::chrono::steady_clock::now();
        }
        auto const now = std::chrono::steady_clock::now();
        auto const stuckFor = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastMove).count();
        if (stuckFor > (writerStops ? FinalFlushMs : WriteTimeoutMs)) {
            std::cerr << "Test gate " << getName() << " could not write: " << unsent.size()
                      << " bytes not taken\n";
            unsent.clear();
            continue;
        }
        guard.unlock();
        pollfd ready{fd, POLLOUT, 0};
        int const polled = ::poll(&ready, 1, WriterSliceMs);
        guard.lock();
        std::size_t const before = unsent.size();
        if (polled != 0)
            sendUnsent();
        if (unsent.size() != before)
            lastMove = std::chrono::steady_clock::now();
    }
}

void TestGate::Reader::run()
{
    if (closed) {
        Thread::wait(ReadPollMs); // nothing more will come
        return;
    }
    pollfd wait{gate.fd, POLLIN, 0};
    if (::poll(&wait, 1, ReadPollMs) > 0)
        closed = !gate.readAvailable();
}

bool TestGate::readAvailable()
{
    if (!readBuffer)
        readBuffer = std::make_unique<char[]>(ReadBytes);
    ssize_t n = ::read(fd, readBuffer.get(), ReadBytes);
    if (n > 0) {
        received(readBuffer.get(), static_cast<std::size_t>(n));
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        return true;
    std::cerr << "Test gate " << getName() << ": link closed\n";
    return false;
}

void TestGate::received(char* bytes, std::size_t size)
{
    {
        std::lock_guard guard(lock);
        while (!corruptAt.empty() && *corruptAt.begin() < receivedCount + size) {
            bytes[*corruptAt.begin() - receivedCount] ^= 0x5A;
            corruptAt.erase(corruptAt.begin());
        }
        receivedCount += size;
        std::string piece;
        if (!spare.empty()) {
            piece = std::move(spare.back());
            spare.pop_back();
        }
        piece.assign(bytes, size);
        incoming.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs), std::move(piece)});
    }
    // Read by the host's loop: this gate's bytes are framed here, and other
    // gates (whose writes may wait for this loop) are left to the handler.
    if (watch)
        System::ioHandler.passNowOver(selfGate());
    else
        System::ioHandler.passNow();
}

bool TestGate::getIncData(std::string& peer, std::string& bytes)
{
    std::lock_guard guard(lock);
    if (incoming.empty() || incoming.front().due > std::chrono::steady_clock::now())
        return false;
    Piece& piece = incoming.front();
    std::size_t take = piece.bytes.size();
    if (chunk > 0)
        take = std::min(take, 1 + random() % chunk);
    peer = getName();
    if (take == piece.bytes.size()) {
        // The handler's last buffer is kept for the next read.
        bytes.swap(piece.bytes);
        if (spare.size() < 4 && piece.bytes.capacity() > 0) {
            piece.bytes.clear();
            spare.push_back(std::move(piece.bytes));
        }
        incoming.pop_front();
    } else {
        bytes.assign(piece.bytes, 0, take);
        piece.bytes.erase(0, take);
    }
    return true;
}

bool TestGate::notifyReceived(std::string const& peer, std::shared_ptr<IOObject>& object)
{
    unsigned int uid = object ? object->getUID() : 0;
    if (uid == MESSAGE || uid == StreamDataUID || !onObject)
        return Gate::notifyReceived(peer, object);
    onObject(getName(), object);
    return true;
}

void TestGate::setChunk(std::size_t bytes)
{
    std::lock_guard guard(lock);
    chunk = bytes;
}

void TestGate::setDelay(unsigned int ms)
{
    std::lock_guard guard(lock);
    delayMs = ms;
}

void TestGate::corruptAhead(std::uint64_t offset)
{
    std::lock_guard guard(lock);
    corruptAt.insert(receivedCount + offset);
}

} // namespace qvtest

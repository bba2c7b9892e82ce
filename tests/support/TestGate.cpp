#include "tests/support/TestGate.h"

#include "engine/script/Error.h"
#include "engine/system/GateRecords.h"
#include "engine/system/IOHandler.h"
#include "engine/system/System.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

namespace qvtest {

using namespace qv2core;

namespace {

// A write that cannot go on for this long gives up: the far end is stuck.
constexpr int WriteTimeoutMs = 5000;
constexpr int ReadPollMs = 100;

} // namespace

TestGate::TestGate(int fd) : fd(fd) {}

TestGate::~TestGate()
{
    reader.reset();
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
    reader = std::make_unique<Reader>(*this);
    reader->start();
    gateUp();
    return Error::OK;
}

PNewValue TestGate::disable()
{
    PNewValue result = Gate::disable();
    reader.reset();
    return result;
}

std::size_t TestGate::dataOut(std::string const&, std::string_view bytes)
{
    std::lock_guard guard(writeLock);
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        pollfd wait{fd, POLLOUT, 0};
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && ::poll(&wait, 1, WriteTimeoutMs) > 0)
            continue;
        std::cerr << "Test gate " << getName() << " could not write: " << (n < 0 ? errno : 0) << "\n";
        break;
    }
    return written;
}

void TestGate::Reader::run()
{
    if (closed) {
        Thread::wait(ReadPollMs); // nothing more will come
        return;
    }
    pollfd wait{gate.fd, POLLIN, 0};
    if (::poll(&wait, 1, ReadPollMs) <= 0)
        return;
    char bytes[65536];
    ssize_t n = ::read(gate.fd, bytes, sizeof bytes);
    if (n > 0) {
        gate.received(bytes, static_cast<std::size_t>(n));
        return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    std::cerr << "Test gate " << gate.getName() << ": link closed\n";
    closed = true;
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
        incoming.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs),
                            std::string(bytes, size)});
    }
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
        bytes = std::move(piece.bytes);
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

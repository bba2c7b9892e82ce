/*
 * Turns a named kind of episode into settings on a relay, with a randomly drawn strength, and
 * takes them back afterwards. begin() returns a text with the drawn value, and end() must get the
 * same kind, since it decides what is undone and whether to wait for a reconnection. The proxy and
 * serial links share the stream faults; the datagram link has its own set.
 */
#include "bench/soak/FaultyLink.h"

#include <thread>

namespace qvsoak {

namespace {

unsigned draw(std::mt19937& random, unsigned low, unsigned high)
{
    // Both bounds are included.
    return std::uniform_int_distribution<unsigned>(low, high)(random);
}

// The stream faults both relays of bytes share.
std::string beginStreamFault(StreamFaults& faults, std::string const& kind, std::mt19937& random)
{
    if (kind == "cut") {
        faults.chunk = draw(random, 1, 64);
        return "pieces of at most " + std::to_string(faults.chunk.load()) + " bytes";
    }
    if (kind == "delay") {
        faults.delayMs = draw(random, 20, 400);
        return "held back " + std::to_string(faults.delayMs.load()) + " ms";
    }
    // Any kind not matched above ends up here, so a new stream kind needs its own branch before
    // this one.
    faults.corruptOneIn = draw(random, 1, 4);
    return "one in " + std::to_string(faults.corruptOneIn.load()) + " markers corrupted";
}

void endStreamFault(StreamFaults& faults)
{
    faults.chunk = 0;
    faults.delayMs = 0;
    faults.corruptOneIn = 0;
}

} // namespace

std::string ProxyLink::begin(std::string const& kind, std::mt19937& random)
{
    if (kind != "drop")
        return beginStreamFault(proxy_.faults(), kind, random);
    // end() measures against this count, so it is taken before the drop. With 6 connections so far
    // and 2 per link, end() waits until the proxy has counted 8.
    before_ = proxy_.connections();
    proxy_.drop();
    return "dropped";
}

bool ProxyLink::end(std::string const& kind, std::chrono::seconds limit)
{
    if (kind != "drop") {
        endStreamFault(proxy_.faults());
        return true;
    }
    proxy_.restore();
    // The fault lasts until every engine behind the link is connected again.
    auto until = std::chrono::steady_clock::now() + limit;
    while (proxy_.connections() < before_ + connections_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Read afresh, so a connection made during the last sleep still counts.
    return proxy_.connections() >= before_ + connections_;
}

std::string SerialLink::begin(std::string const& kind, std::mt19937& random)
{
    if (kind != "pull")
        return beginStreamFault(relay_.faults(), kind, random);
    // A failed pull shows only in the text; the episode goes on and end() still plugs in again.
    return relay_.pull() ? "pulled" : "pulled, but the port is still there";
}

bool SerialLink::end(std::string const& kind, std::chrono::seconds limit)
{
    if (kind != "pull") {
        endStreamFault(relay_.faults());
        return true;
    }
    if (!relay_.plug())
        return false;
    auto until = std::chrono::steady_clock::now() + limit;
    // The limit is checked only after a failed try, so `reconnect_` runs at least once even with a
    // limit of zero, and a slow try can overrun it.
    while (!reconnect_()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return true;
}

std::string DatagramLink::begin(std::string const& kind, std::mt19937& random)
{
    if (kind == "lose") {
        // Starts at 2, because one in 1 would lose every datagram and amount to a drop.
        unsigned oneIn = draw(random, 2, 20);
        relay_.setLoss(oneIn);
        return "one in " + std::to_string(oneIn) + " datagrams lost";
    }
    if (kind == "duplicate") {
        unsigned oneIn = draw(random, 1, 8);
        relay_.setDuplicate(oneIn);
        return "one in " + std::to_string(oneIn) + " datagrams twice";
    }
    if (kind == "delay") {
        unsigned ms = draw(random, 20, 400);
        relay_.setDelay(std::chrono::milliseconds(ms));
        return "held back " + std::to_string(ms) + " ms";
    }
    if (kind == "reorder") {
        unsigned oneIn = draw(random, 2, 8);
        relay_.setReorder(oneIn);
        return "one in " + std::to_string(oneIn) + " datagrams held back behind later ones";
    }
    relay_.drop();
    return "dropped";
}

bool DatagramLink::end(std::string const&, std::chrono::seconds)
{
    // Every setting is reset whatever the kind was, so no fault carries over into the next
    // episode. There is no connection to wait for, hence the unused limit.
    relay_.setLoss(0);
    relay_.setDuplicate(0);
    relay_.setDelay(std::chrono::milliseconds(0));
    relay_.setReorder(0);
    relay_.restore();
    return true;
}

} // namespace qvsoak

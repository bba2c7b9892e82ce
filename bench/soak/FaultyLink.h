#pragma once

// The links of a run that faults hit, one episode at a time: a TCP link
// through a fault proxy, a serial cable through the serial relay, a UDP
// link through a datagram relay. Each names the kinds of episode it takes
// and which of them may lose messages.

#include "bench/soak/DatagramRelay.h"
#include "bench/soak/FaultProxy.h"
#include "bench/soak/SerialRelay.h"

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace qvsoak {

class FaultyLink {
public:
    explicit FaultyLink(std::string part) : part_(std::move(part)) {}
    virtual ~FaultyLink() = default;

    // The ledger's name of the link ("link a").
    std::string const& part() const { return part_; }
    // The kinds of episode the link takes.
    virtual std::vector<std::string> kinds() const = 0;
    // Whether an episode of that kind may lose messages (a time-out on the
    // link's path is then explained).
    virtual bool lossy(std::string const& kind) const = 0;
    // Whether an episode of that kind delivers some messages twice (a
    // second response on the link's path is then explained).
    virtual bool repeats(std::string const&) const { return false; }
    // Puts the fault in force; what it is, for the verbose log.
    virtual std::string begin(std::string const& kind, std::mt19937& random) = 0;
    // Takes it back; false when the link did not carry again within the
    // limit (a dropped link that was not connected again).
    virtual bool end(std::string const& kind, std::chrono::seconds limit) = 0;

private:
    std::string part_;
};

// A TCP link through a fault proxy: its connections, `connectionsPerLink`
// of them (one per engine that connects through it), are made again after a
// drop.
class ProxyLink : public FaultyLink {
public:
    ProxyLink(std::string part, FaultProxy& proxy, unsigned connectionsPerLink)
        : FaultyLink(std::move(part)), proxy_(proxy), connections_(connectionsPerLink)
    {
    }
    std::vector<std::string> kinds() const override { return {"cut", "delay", "corrupt", "drop"}; }
    bool lossy(std::string const& kind) const override { return kind == "corrupt" || kind == "drop"; }
    std::string begin(std::string const& kind, std::mt19937& random) override;
    bool end(std::string const& kind, std::chrono::seconds limit) override;

private:
    FaultProxy& proxy_;
    unsigned connections_;
    std::uint64_t before_ = 0;
};

// A serial cable: after it was pulled and plugged in again, `reconnect`
// has the hub's USB gate hold the port again, as a user connects a board
// again after its reset.
class SerialLink : public FaultyLink {
public:
    SerialLink(std::string part, SerialRelay& relay, std::function<bool()> reconnect)
        : FaultyLink(std::move(part)), relay_(relay), reconnect_(std::move(reconnect))
    {
    }
    std::vector<std::string> kinds() const override { return {"cut", "delay", "corrupt", "pull"}; }
    bool lossy(std::string const& kind) const override { return kind == "corrupt" || kind == "pull"; }
    std::string begin(std::string const& kind, std::mt19937& random) override;
    bool end(std::string const& kind, std::chrono::seconds limit) override;

private:
    SerialRelay& relay_;
    std::function<bool()> reconnect_;
};

// A UDP link through a datagram relay, which promises nothing beyond each
// datagram arriving whole or not at all. An object whose datagrams do not
// arrive in order and once each is dropped whole, so lost, repeated and
// reordered datagrams may all lose messages; a repeated response datagram
// is a second response. Held back in order, datagrams must lose nothing.
class DatagramLink : public FaultyLink {
public:
    DatagramLink(std::string part, DatagramRelay& relay) : FaultyLink(std::move(part)), relay_(relay) {}
    std::vector<std::string> kinds() const override { return {"lose", "duplicate", "delay", "reorder", "drop"}; }
    bool lossy(std::string const& kind) const override { return kind != "delay"; }
    bool repeats(std::string const& kind) const override { return kind == "duplicate"; }
    std::string begin(std::string const& kind, std::mt19937& random) override;
    bool end(std::string const& kind, std::chrono::seconds limit) override;

private:
    DatagramRelay& relay_;
};

} // namespace qvsoak

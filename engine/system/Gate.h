#pragma once

#include "engine/system/Driver.h"
#include "engine/value/GateWire.h"
#include "engine/value/IOConGate.h"
#include "engine/value/SafeQueue.h"
#include "engine/value/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>

namespace qv2core {

class GateCommand;
class IOObject;

// A transport driver: it moves engine objects between this engine and peers
// over some byte channel. A peer is a text that names the far end within one
// gate; each gate class gives its form.
//
// A gate moves objects in one of two ways, fixed by its class in init:
// through its own send queue and thread (ownSendThread set; objects are
// written by the class's performSend and read back through stream
// connections), or through the engine's I/O handler (ownSendThread clear),
// which frames queued objects into packets for the gate's dataOut and
// rebuilds received ones from what getIncData returns. Either way a rebuilt
// object ends in notifyReceived and bytes outside any object in
// dataReceived. A gate takes part in the system only between gateUp and
// gateDown.
class Gate : public Driver, public Thread, public IOConGate {
public:
    using Entry = std::pair<std::string, std::shared_ptr<IOObject>>;

    // The start marker of every engine object on a gate byte stream, and
    // its four bytes as a text (the greeting of the TCP link).
    static constexpr std::uint32_t TID = GateMarker;
    static inline std::string const TIDS{reinterpret_cast<char const*>(&GateMarker), 4};

    Gate();
    ~Gate() override;

    // A fresh gate, or a stored one without it, gets cfg.qvEnable true;
    // binds logTo.
    void init(IOCon* from) override;
    // Takes cfg.qvEnable into the engine-transfer switch and starts the own
    // send thread when the gate has one. Going up is the class's business.
    PNewValue enable() override;
    // Stops the own send thread and takes the gate down.
    PNewValue disable() override;

    // Writes one queued object to the channel (own-send-thread way).
    virtual void performSend(Entry& entry) = 0;
    virtual std::atomic<bool>& IsReady() { return ready; }
    // Installs a buffer into `stream` that sends what is written to it, at
    // every flush or line end, as stream data to `peer` over this gate, in
    // pieces of at most `size` bytes. A previous buffer of this kind is
    // destroyed; any other stays with its owner. The result is the installed
    // buffer, or null when nothing was installed (a size of 0, or a peer the
    // gate class refuses).
    virtual std::streambuf* registerStream(std::string const& peer, std::ostream& stream, unsigned int size);
    // Sends bytes to the peer; the count sent.
    std::size_t dataOut(std::string const& peer, std::string_view bytes) override = 0;
    // Bytes received from the peer (own-send-thread way).
    virtual void dataIn(std::string const& peer, std::string_view bytes) = 0;
    virtual std::string calculateCheckSum(std::string_view) { return {}; }
    // Queues an object for the peer: on the own queue (never waiting), or
    // with the I/O handler when the gate is ready. False when not queued,
    // also for an object beyond what readers take.
    virtual bool sendObject(std::string const& peer, std::shared_ptr<IOObject> const& object);
    // As sendObject, but never waits for the I/O handler: for a caller that
    // holds a lock the handler may wait for while it holds its own (the log
    // stream's). What the busy handler cannot take at once it queues at its
    // next turn.
    bool handOverObject(std::string const& peer, std::shared_ptr<IOObject> const& object);
    // Puts an object at the front of the own queue, dropping the newest
    // entries when it is full.
    virtual bool sendPriorityObject(std::string const& peer, std::shared_ptr<IOObject> const& object);
    // One pass of the own send thread.
    void run() override;
    // True (and reported) for an object no reader would take; every way of
    // sending asks before any of the object leaves.
    bool refusedAsTooLarge(std::shared_ptr<IOObject> const& object) const;
    // A message goes to the system's acceptMessage, stream data (its idf
    // set to the peer, or for a peer without a name to the engine heard at
    // the far end of the gate) to the system's incoming queue; anything
    // else is refused (false).
    virtual bool notifyReceived(std::string const& peer, std::shared_ptr<IOObject>& object);
    // True when the gate consumed the command; otherwise it goes on to
    // notifyReceived. A probe is answered to the peer that sent it, and the
    // answer to one is consumed: what the prober needs is that bytes came.
    virtual bool commandReceived(std::string const& peer, std::shared_ptr<GateCommand> const& command);
    // An object a stream connection of the gate read: a gate command goes to
    // commandReceived, and on to notifyReceived unless that consumed it.
    void objectReceived(std::string const& peer, std::shared_ptr<IOObject> object) override;
    // Bytes outside any object.
    void dataReceived(std::string const& peer, std::string_view bytes) override;
    // Script method: sends the engine's log to "<device>/Log" over this gate;
    // error 2 when the gate refuses that target. A bufferSize of 0 ends any
    // forwarding of the log and answers OK.
    virtual PNewValue logTo(PNewValue& params);
    // Puts back the buffer the stream wrote to before registerStream first
    // replaced it; false when the stream was not forwarded.
    static bool endStreamForwarding(std::ostream& stream);
    // Bytes received since the last call, and the peer they came from;
    // false when nothing is waiting.
    virtual bool getIncData(std::string& peer, std::string& bytes) { return false; }
    // The byte stream that packets for `peer` travel on. Packets of two
    // objects never interleave on one stream, since a receiver could not
    // tell them apart; a gate whose peers share a channel names it here.
    virtual std::string linkOf(std::string const& peer) const { return peer; }
    // Whether the gate can take the first packet of a new object for `peer`
    // now. While it cannot, the I/O handler keeps the object queued and
    // goes on with its other peers and gates, so that a gate that waits for
    // room holds nobody else. A gate that answers true takes every packet
    // of the object that follows without waiting (or drops the object
    // whole).
    virtual bool readyForObject(std::string const&) { return true; }
    // True when dataOut and getIncData never wait for the host's main loop,
    // so that the thread that runs the pump may move the gate's packets
    // itself (IOHandler::SendHere) instead of handing them to the handler.
    virtual bool movesOnAnyThread() const { return false; }
    // True when the gate carries one byte stream per link, so that several
    // packets of an object may reach dataOut in one call (each call still
    // begins at a packet boundary). Gates that keep packets apart, as
    // datagrams or messages, get one packet per call.
    virtual bool takesPacketRuns() const { return false; }

    // Called by the gate class when its channel comes up and goes away.
    void gateUp();
    void gateDown();
    std::uint32_t& TransferSize() { return transferSize; }
    bool getQvEnabled() const { return qvEnable.load(); }

protected:
    // The owner's count with this gate's address: no cast to look up.
    std::shared_ptr<Gate> selfGate()
    {
        std::shared_ptr<Driver> owner = self();
        return owner ? std::shared_ptr<Gate>(std::move(owner), this) : nullptr;
    }

    std::atomic<bool> qvEnable{true};
    std::atomic<bool> ready{true};
    SafeQueue<Entry> sendQueue{100};
    std::uint32_t transferSize = 1024;
    bool ownSendThread = true;
};

} // namespace qv2core

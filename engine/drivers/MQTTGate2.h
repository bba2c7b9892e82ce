#pragma once

#include "engine/drivers/mqtt/MQTTPacketReader.h"
#include "engine/io/IOSocket.h"
#include "engine/io/LoopWatch.h"
#include "engine/io/StreamOutbox.h"
#include "engine/io/WakeFd.h"
#include "engine/system/MultiGate.h"
#include "engine/system/UserData.h"
#include "engine/value/TimedMutex.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace qv2core {

class MQTTDriver;
class MQTTPublish;
class MQTTSubscribe;

// The engine's MQTT client (MQTT 3.1.1): one broker connection that carries
// engine objects between engines of one user, custom topics (a payload on
// "<anything>/<word>" or "<word>" becomes var.<word>) and the topics of MQTT
// drivers.
//
// Engine data for the receiver R goes to the topic "R/<own address>"; every
// engine subscribes to the four forms of its own address with "*" parts, so
// that "*" receivers reach it.
//
// One thread of its own keeps the connection: it connects, and it waits in
// poll on a wake-up descriptor, never longer than the next deadline (resend,
// ping, connection acknowledgement), so an idle gate sleeps. Every pause can
// be cut short by disable. The host's loop reads a plain connection: it
// takes the broker's packets, answers them and frames engine data on its
// own thread, so that a message reaches the pump without a thread in
// between; until a loop takes the socket up (a host without one), and on a
// TLS connection, the gate's thread reads it. Writes to a plain connection
// never wait: what the socket does not take waits in an outbox that the
// gate's thread sends as room comes, so the pump's thread publishes engine
// data itself.
class MQTTGate2 : public MultiGate {
public:
    using Clock = std::chrono::steady_clock;

    // A packet waiting for its acknowledgement, when to send it again and how
    // often it was sent again already.
    struct TimedMQTT {
        std::shared_ptr<MQTTPacket> packet;
        Clock::time_point deadline;
        unsigned resends = 0;
    };

    // After a lost or refused connection the gate tries again soon, and
    // backs off while it keeps failing: the first pause is at most
    // ReconnectFirstMs, each next one at most twice the one before, up to
    // the retry interval, and each is drawn between half its bound and its
    // bound, so that the engines of a fleet do not all come back at once. A
    // connection that held StableConnectionMs starts the pauses afresh.
    static constexpr unsigned ReconnectFirstMs = 500;
    static constexpr unsigned StableConnectionMs = 10000;
    // How often an unacknowledged packet is sent again before it is given up.
    static constexpr unsigned MaxResends = 10;
    // A connection whose CONNACK has not come in this time is dropped.
    static constexpr unsigned ConnackTimeoutMs = 10000;
    // Chunks of engine data waiting for the I/O handler; beyond this the
    // oldest is dropped.
    static constexpr std::size_t MaxIncoming = 4096;
    // A sender's payloads that arrive one behind the other wait joined in
    // one chunk up to this many bytes (a single payload goes whole whatever
    // its size), which getIncData gives as it stands.
    static constexpr std::size_t MaxIncomingChunk = std::size_t(64) << 10;
    // The keep-alive the CONNECT announces (cfg.keepAlive, seconds; 0: none).
    // A PINGREQ goes out every keep-alive, and a broker that has not
    // answered one within the keep-alive counts as lost: the connection is
    // dropped and made anew, and publishing fails meanwhile.
    static constexpr unsigned DefaultKeepAliveS = 60;

    MQTTGate2();
    ~MQTTGate2() override;

    std::string Idf() const override { return "mqtt"; }
    void init(IOCon* from) override;
    PNewValue enable() override;
    PNewValue disable() override;
    PNewValue update(PNewValue& params) override;

    // Script methods.
    virtual PNewValue publish(PNewValue& params);
    virtual PNewValue subscribe(PNewValue& params);
    virtual PNewValue unsubscribe(PNewValue& params);
    virtual PNewValue disconnectScript(PNewValue& params);
    // Asks the connection thread to connect again; Error 2 when connected.
    virtual PNewValue connect(PNewValue& params);

    // Registers a topic whose payloads go to `driver` (replacing another
    // driver for it); subscribed at once when connected, and on every
    // connection.
    void addDriverTopic(std::string const& topic, std::shared_ptr<MQTTDriver> const& driver);
    // Queues a PUBLISH; false when the queue lock was not had.
    bool doPublish(std::string const& topic, std::string const& payload, std::uint8_t qos);

    void performSend(Entry& entry) override;
    std::size_t dataOut(std::string const& peer, std::string_view bytes) override;
    // Publishing never waits (it writes without waiting or queues for the
    // gate's thread), so the pump's thread frames its objects itself instead
    // of handing them to the I/O handler.
    bool movesOnAnyThread() const override { return true; }
    // The I/O handler gives the packets of an object in runs; each packet
    // still travels in a PUBLISH of its own, and a run's publishes leave
    // in one write.
    bool takesPacketRuns() const override { return true; }
    // A new object waits while the broker has not taken a backlog of ours.
    bool readyForObject(std::string const& peer) override;
    // A payload received on `topic` (decoded).
    void dataIn(std::string const& topic, std::string_view payload) override;
    bool getIncData(std::string& peer, std::string& bytes) override;
    bool notifyReceived(std::string const& peer, std::shared_ptr<IOObject>& object) override;

    // The topic engine data for `receiver` is published on, sent by `own`.
    static std::string engineTopic(std::string const& receiver, std::string const& own);
    // The part of a received topic that names the sender: after the first
    // "/", or the whole topic.
    static std::string senderOf(std::string_view topic);
    // Whether a custom topic word may become a var entry: a plain key, not
    // one of the entries every driver keeps for itself.
    static bool plainVarKey(std::string const& key);
    // A text value holding exactly `text`: outside data that begins with
    // ":" stays text and is never compiled.
    static PNewValue storedText(std::string const& text);

    int connectionState() const { return state.load(); }
    // Whether the host's loop reads the broker's socket now.
    bool loopReads();
    // Milliseconds between resends, and the longest pause before a new
    // connection after a lost or refused one; tests shorten it.
    void setRetryIntervalMs(unsigned ms) { retryMs = ms; }
    void setConnackTimeoutMs(unsigned ms) { connackMs = ms; }

protected:
    void run() override;
    virtual void onConnect();

private:
    using Acks = std::map<std::uint16_t, TimedMQTT>;

    // What the broker's packets call for beyond the session: run after the
    // session lock is given up, in the order the packets came. Kept from
    // read to read (under deliveryLock), so that its room is made once.
    struct Arrivals {
        // Topic and payload where they stand, in the bytes of the read
        // (which live until the publish is delivered) or in the copies
        // here.
        struct Publish {
            std::string_view topic;
            std::string_view payload;
            std::string keptTopic;
            std::string keptPayload;
            // Delivered with the retain flag: kept by the broker, not sent now.
            bool retained = false;
        };
        bool connected = false;
        // The first `count` entries are this read's.
        std::vector<Publish> publishes;
        std::size_t count = 0;

        // `inPlace`: the texts lie in bytes that outlive the delivery.
        void add(std::string_view topic, std::string_view payload, bool inPlace, bool retained);
    };

    // One pass over a live connection; false when it ended (its cause noted).
    bool serveConnection();
    bool openConnection();
    // Ends the connection and, when it was lost, logs why and pauses.
    void dropConnection(bool lost);
    // Notes why the connection ends; the first cause noted for a
    // connection is the one logged. Caller holds sessionLock.
    void noteEnd(std::string cause);
    // The pause before the next connection attempt (see ReconnectFirstMs);
    // false when disabled meanwhile.
    bool pauseBeforeRetry();
    bool hasConnection();
    // The sending and receiving of a connection; the callers hold
    // sessionLock.
    bool writeConnect(UserData const& identity);
    bool writePacket(MQTTPacket const& packet, int timeoutMs = 5000);
    bool writeBytes(std::string_view bytes, int timeoutMs = 5000);
    void dispatch(std::shared_ptr<MQTTPacket> const& packet, Arrivals& arrivals);
    void handlePublish(MQTTPublish& publish, Arrivals& arrivals);
    // Acknowledges a PUBLISH the reader skipped, from its head.
    void acknowledgeSkipped(std::string_view head);
    // Enters `packet` in our own table with a fresh identifier.
    bool toAckMap(std::shared_ptr<MQTTPacket> const& packet);
    void resendDue();
    // Resends everything that was waiting when the connection was renewed.
    void resendAll();
    std::optional<Clock::time_point> nextDeadline() const;
    void writeQueued();
    // Gives a connection up from any thread, for `cause`: the socket is shut,
    // so the broker sees the end at once, and the gate's thread drops it.
    void breakLink(std::string cause);
    // Sends what waits in the outbox; a broker that takes nothing for a
    // while is given up.
    void flushOutbox();
    // Says goodbye to the broker and closes the connection.
    void sayGoodbye();
    // Reads what the broker sent and answers it: on the host's loop, or on
    // the gate's thread while no loop reads.
    void readBroker();
    // Runs what the packets read called for (outside the session lock).
    void deliver(Arrivals& arrivals);
    // A payload received on `topic`: to a driver of the topic, the queue
    // of engine data or a custom var entry. True when it joined the queue
    // of engine data, which the caller then has the I/O handler frame.
    // `direct`: engine data may go to the handler at once when nothing
    // waits in the queue (and then does not join it). Engine data that the
    // broker kept (`retained`) is no request of now and is not run: one
    // retained publish would otherwise replay its request at every start.
    bool arrive(std::string_view topic, std::string_view payload, bool direct, bool retained);
    // Appends engine data to the queue; under gateLock.
    void queueIncoming(std::string sender, std::string_view payload);
    // How many bytes of what dataOut gets go in each PUBLISH; a prepared
    // topic (a peer that names one) takes them whole.
    std::size_t packetStep(bool preparedTopic, std::string_view bytes);
    // Waits up to `ms` or until disabled; false when disabled.
    bool pause(unsigned ms);
    // Ends the connection thread (saying goodbye to the broker) and waits.
    void stopConnectionThread();
    void wake();
    // The connection settings, read from cfg by enable on the main thread,
    // so that the connection thread never reads the value tree.
    struct Settings {
        std::string host;
        unsigned port = 1883;
        std::string user;
        std::string password;
        std::optional<std::string> clientId;
        bool cleanSession = true;
        bool tls = false;
        unsigned keepAliveS = DefaultKeepAliveS;
    };
    std::string ownAddressNow();

    // Serialises the uses of the connection and the session state across
    // the gate's thread, the host's loop and the threads that publish. Never
    // held while calling out of the gate (I/O handler, system, drivers).
    std::mutex sessionLock;
    // Taken by a reading thread around reading and delivering, so that what
    // two readers took is delivered in the order it came.
    std::mutex deliveryLock;
    // The bytes of a read, and what they brought; under deliveryLock. Room
    // up to MaxKeptRoom is kept for the next read.
    static constexpr std::size_t MaxKeptRoom = std::size_t(64) << 10;
    std::string received;
    Arrivals arrivals;
    IOSocket connection;
    MQTTPacketReader reader;
    // What a plain connection has not taken yet.
    StreamOutbox outbox;
    LoopWatch loopWatch;
    // Set when the connection failed on another thread than the gate's.
    bool linkBroken = false;
    std::thread connectionThread;
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequest{false};
    std::atomic<bool> goodbyeRequest{false};
    std::atomic<int> state{0};
    WakeFd threadWake;
    std::mutex pauseLock;
    std::condition_variable pauseSignal;

    // The topic engine data for `topicPeer` goes to from `topicOwn`,
    // whether the peer named it itself, and the room the publishes written
    // at once are put together in: kept between messages. Under
    // sessionLock, and `topicIdentity`, the system's count of identity
    // changes when it last gave `topicOwn`, is written under it.
    std::string topicPeer;
    std::string topicOwn;
    std::string topicFor;
    bool topicPrepared = false;
    std::atomic<std::uint64_t> topicIdentity{0};
    std::string sendBuffer;

    // Packets the broker must acknowledge to us, by our identifiers, and
    // the broker's QoS 2 deliveries we have acknowledged with PUBREC and
    // await the PUBREL of, by the broker's identifiers. Under sessionLock,
    // as are the deadlines.
    Acks ownAcks;
    Acks brokerAcks;
    std::uint16_t nextId = 1;
    // When the next PINGREQ goes out, and by when the broker must have
    // answered the one sent.
    std::optional<Clock::time_point> pingDeadline;
    std::optional<Clock::time_point> pongDeadline;
    Clock::time_point connackDeadline;
    // The bound of the next pause before a connection attempt (the gate's
    // thread's); when the broker accepted the present connection and why it
    // ends (under sessionLock).
    unsigned reconnectMs = ReconnectFirstMs;
    std::minstd_rand jitter{std::random_device{}()};
    std::optional<Clock::time_point> acceptedAt;
    std::string endCause;
    std::atomic<unsigned> retryMs{20000};
    std::atomic<unsigned> connackMs{ConnackTimeoutMs};
    Settings settings;

    // Guarded by gateLock.
    TimedMutex gateLock;
    std::deque<std::shared_ptr<MQTTPublish>> publications;
    // Whether `publications` holds any, readable without gateLock.
    std::atomic<bool> publicationsWaiting{false};
    std::deque<std::shared_ptr<MQTTSubscribe>> subscriptions;
    std::map<std::string, std::string> pendingCustom;
    std::deque<std::pair<std::string, std::string>> incoming;
    // Whether `incoming` holds anything; set and cleared under gateLock.
    std::atomic<bool> incomingWaits{false};
    // The room of a chunk read by the handler, for the next payload queued;
    // kept up to MaxSpareBytes. Under gateLock.
    static constexpr std::size_t MaxSpareBytes = std::size_t(64) << 10;
    std::string spareBytes;
    std::map<std::string, std::weak_ptr<MQTTDriver>, std::less<>> driverTopics;
    std::map<std::string, std::string> reroutes;
    std::string ownAddress;
};

} // namespace qv2core

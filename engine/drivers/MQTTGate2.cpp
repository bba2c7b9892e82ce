#include "engine/drivers/MQTTGate2.h"

#include "engine/binding/ObjFunction2.h"
#include "engine/drivers/MQTTDriver.h"
#include "engine/drivers/mqtt/MQTTConnect.h"
#include "engine/drivers/mqtt/MQTTDisconnect.h"
#include "engine/drivers/mqtt/MQTTPublish.h"
#include "engine/drivers/mqtt/MQTTSubscribe.h"
#include "engine/system/IOHandler.h"
#include "engine/system/Message.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"
#include "engine/value/IOCon.h"
#include "engine/value/ShortBytes.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <typeinfo>

namespace qv2core {
namespace {

constexpr std::uint8_t Level = 4;
constexpr unsigned ConnectTimeoutMs = 5000;
// How often a backlog in the outbox is looked at while the socket has no room,
// and how long a broker may take none of it before it is given up.
constexpr unsigned BacklogPollMs = 200;
constexpr unsigned StalledBrokerMs = 5000;
constexpr auto LockTry = std::chrono::milliseconds(500);
constexpr std::size_t MaxCustomWords = 256;

// The gate whose payload this thread hands straight to the handler: the
// objects it brings end in notifyReceived on this same thread, which then
// shares the owner's count taken for the hand-over instead of locking the
// gate's weak pointer a second time. Per thread, so that the handler's own
// passes over queued payloads never see another thread's pointer.
thread_local std::shared_ptr<Gate> const* handingOver __attribute__((tls_model("initial-exec"))) = nullptr;

class HandingOver {
public:
    explicit HandingOver(std::shared_ptr<Gate> const& gate) : before(std::exchange(handingOver, &gate)) {}
    ~HandingOver() { handingOver = before; }
    HandingOver(HandingOver const&) = delete;
    HandingOver& operator=(HandingOver const&) = delete;

private:
    std::shared_ptr<Gate> const* before;
};

std::string textOf(PNewValue value)
{
    return value.Type() == V_NONE ? std::string() : static_cast<std::string>(value);
}

} // namespace

MQTTGate2::MQTTGate2() = default;

MQTTGate2::~MQTTGate2()
{
    stopConnectionThread();
    std::lock_guard session(sessionLock);
    loopWatch.end();
    connection.close(false);
}

void MQTTGate2::init(IOCon* from)
{
    bool first = !initDone;
    ownSendThread = false;
    MultiGate::init(from);
    if (!first)
        return;
    if (!from) {
        PNewValue cfg = member("cfg");
        cfg["url"] = "mqtt://127.0.0.1";
        cfg["port"] = 1883;
        cfg["user"] = "";
        cfg["pwd"] = "";
        cfg["autoConnect"] = true;
        cfg["cleanSession"] = true;
        cfg["tls"] = false;
        cfg["keepAlive"] = static_cast<long long>(DefaultKeepAliveS);
    }
    auto self = std::dynamic_pointer_cast<MQTTGate2>(selfGate());
    using F = ObjFunction2<MQTTGate2>;
    F::Create(&MQTTGate2::publish, self, "topic,payload,qos", "publish");
    F::Create(&MQTTGate2::subscribe, self, "topic,qos", "subscribe");
    F::Create(&MQTTGate2::unsubscribe, self, "topic", "unsubscribe");
    F::Create(&MQTTGate2::disconnectScript, self, "", "disconnect");
}

std::string MQTTGate2::ownAddressNow()
{
    std::unique_lock guard(gateLock, LockTry);
    return guard.owns_lock() ? ownAddress : std::string();
}

void MQTTGate2::stopConnectionThread()
{
    stopRequest.store(true);
    {
        std::lock_guard guard(pauseLock);
        running.store(false);
    }
    pauseSignal.notify_all();
    wake();
    if (connectionThread.joinable() && connectionThread.get_id() != std::this_thread::get_id())
        connectionThread.join();
}

PNewValue MQTTGate2::enable()
{
    // Enabled again without a disable: the running connection ends first.
    stopConnectionThread();
    ready.store(false);
    stopRequest.store(false);
    member("var")["connected"] = false;
    if (System::sys)
        System::sys->updateAddrHelper();
    std::string user = System::sys ? textOf(System::sys->member("cfg")["user"]) : std::string();
    if (user == "default" || user.empty()) {
        debugLine("mqtt with default user not working");
        return PNewValue(Error::Create(2, "mqtt with default user not working"));
    }
    std::string own = System::sys->getOwnAddress();
    {
        std::lock_guard guard(gateLock);
        ownAddress = own;
    }
    member("var")["clientID"] = own;
    PNewValue result = MultiGate::enable();
    if (result != Error::OK)
        return result;
    PNewValue cfg = member("cfg");
    settings = Settings{};
    settings.host = textOf(cfg["url"]);
    constexpr std::string_view scheme = "mqtt://";
    if (settings.host.compare(0, scheme.size(), scheme) == 0)
        settings.host.erase(0, scheme.size());
    if (cfg.contains("port"))
        settings.port = static_cast<unsigned>(static_cast<long long>(cfg["port"]));
    settings.user = cfg.contains("user") ? textOf(cfg["user"]) : std::string();
    settings.password = secretSetting("pwd");
    if (cfg.contains("clientID"))
        settings.clientId = textOf(cfg["clientID"]);
    settings.cleanSession = !cfg.contains("cleanSession") || static_cast<bool>(cfg["cleanSession"]);
    settings.tls = (cfg.contains("tls") && static_cast<bool>(cfg["tls"])) || settings.port == 8883;
    settings.keepAliveS = DefaultKeepAliveS;
    if (cfg.contains("keepAlive"))
        settings.keepAliveS = static_cast<unsigned>(std::clamp<long long>(static_cast<long long>(cfg["keepAlive"]), 0, 65535));
    reconnectMs = ReconnectFirstMs;
    stopRequest.store(false);
    running.store(true);
    connectionThread = std::thread([this] { run(); });
    return Error::OK;
}

PNewValue MQTTGate2::disable()
{
    stopConnectionThread();
    PNewValue result = MultiGate::disable();
    state.store(0);
    return result;
}

bool MQTTGate2::pause(unsigned ms)
{
    std::unique_lock guard(pauseLock);
    pauseSignal.wait_for(guard, std::chrono::milliseconds(ms), [this] { return !running.load(); });
    return running.load();
}

void MQTTGate2::wake()
{
    threadWake.signal();
}

bool MQTTGate2::hasConnection()
{
    std::lock_guard session(sessionLock);
    return connection.fd() >= 0;
}

void MQTTGate2::run()
{
    while (running.load()) {
        if (hasConnection()) {
            if (!serveConnection())
                dropConnection(true);
            continue;
        }
        if (state.load() != 0)
            dropConnection(true);
        if (!running.load())
            break;
        if (!openConnection())
            pauseBeforeRetry();
    }
    {
        std::lock_guard session(sessionLock);
        sayGoodbye();
    }
    if (state.exchange(0) == 2)
        gateDown();
}

bool MQTTGate2::pauseBeforeRetry()
{
    unsigned const bound = std::max(1u, std::min(reconnectMs, retryMs.load()));
    std::uniform_int_distribution<unsigned> draw(bound / 2, bound);
    unsigned const ms = draw(jitter);
    reconnectMs = std::min(reconnectMs * 2, std::max(retryMs.load(), ReconnectFirstMs));
    std::cerr << "mqtt connects again to " << settings.host << ":" << settings.port << " in " << ms << " ms"
              << std::endl;
    return pause(ms);
}

void MQTTGate2::noteEnd(std::string cause)
{
    if (endCause.empty())
        endCause = std::move(cause);
}

bool MQTTGate2::openConnection()
{
    errno = 0;
    IOSocket made = settings.tls ? IOSocket::connectSSL(settings.host, settings.port, ConnectTimeoutMs)
                                 : IOSocket::connectTCP(settings.host, settings.port, ConnectTimeoutMs);
    if (made.fd() < 0) {
        int const why = errno;
        std::cerr << "mqtt could not connect to the broker at " << settings.host << ":" << settings.port
                  << (why != 0 ? std::string(": ") + std::strerror(why) : std::string()) << std::endl;
        return false;
    }
    debugLine("Connected: " + std::to_string(state.load()));
    int one = 1;
    if (::setsockopt(made.fd(), SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one) == 0)
        debugLine("Set keep alive ok");
    // A packet goes out as soon as it is written: an acknowledgement or a
    // publish is not held back for the broker's answer to the one before.
    ::setsockopt(made.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::lock_guard session(sessionLock);
    connection = std::move(made);
    reader.reset();
    outbox.clear();
    linkBroken = false;
    endCause.clear();
    acceptedAt.reset();
    // TLS keeps bytes it has decrypted out of sight of a poll on the socket,
    // so the gate's thread, which reads all of them, keeps a TLS connection.
    if (!connection.isTls()) {
        std::weak_ptr<Gate> gate = selfGate();
        loopWatch.start(connection.fd(), [gate] {
            if (auto mqtt = std::static_pointer_cast<MQTTGate2>(gate.lock()))
                mqtt->readBroker();
        });
    }
    return true;
}

void MQTTGate2::dropConnection(bool lost)
{
    int was = state.exchange(0);
    ready.store(false);
    std::string cause;
    bool held = false;
    {
        std::lock_guard session(sessionLock);
        loopWatch.end();
        outbox.clear();
        connection.close(lost);
        reader.reset();
        linkBroken = false;
        pingDeadline.reset();
        pongDeadline.reset();
        cause = std::exchange(endCause, std::string());
        held = acceptedAt && Clock::now() - *acceptedAt >= std::chrono::milliseconds(StableConnectionMs);
        acceptedAt.reset();
    }
    if (was == 2)
        gateDown();
    if (was != 0 || lost) {
        std::cerr << "mqtt connection to the broker at " << settings.host << ":" << settings.port << " lost: "
                  << (cause.empty() ? std::string("it ended") : cause) << std::endl;
        if (held)
            reconnectMs = ReconnectFirstMs;
        if (System::sys)
            System::sys->driverNeedUpdate(self());
        pauseBeforeRetry();
    }
}

void MQTTGate2::breakLink(std::string cause)
{
    noteEnd(std::move(cause));
    loopWatch.end();
    outbox.clear();
    if (connection.fd() >= 0)
        ::shutdown(connection.fd(), SHUT_RDWR);
    linkBroken = true;
    wake();
}

void MQTTGate2::sayGoodbye()
{
    loopWatch.end();
    if (connection.fd() < 0)
        return;
    if (!linkBroken) {
        // A goodbye after a packet cut short would garble both.
        outbox.flush(connection.fd());
        if (outbox.waiting() == 0) {
            MQTTDisconnect goodbye;
            goodbye.setVersion(Level);
            connection.write(goodbye.data(), 5000);
        }
    }
    debugLine("MQTT disconnected");
    outbox.clear();
    connection.close(false);
}

bool MQTTGate2::writePacket(MQTTPacket const& packet, int timeoutMs)
{
    return writeBytes(packet.data(), timeoutMs);
}

bool MQTTGate2::writeBytes(std::string_view bytes, int timeoutMs)
{
    if (bytes.empty() || connection.fd() < 0 || linkBroken)
        return false;
    if (connection.isTls())
        return connection.write(std::string(bytes), timeoutMs) == bytes.size();
    bool const backlog = outbox.waiting() > 0;
    switch (outbox.write(connection.fd(), bytes)) {
    case StreamOutbox::Result::Sent:
        return true;
    case StreamOutbox::Result::Kept:
        // The gate's thread sends the rest as the socket takes it.
        if (!backlog)
            wake();
        return true;
    case StreamOutbox::Result::Failed:
        break;
    }
    breakLink("the connection failed on writing");
    return false;
}

void MQTTGate2::flushOutbox()
{
    std::size_t const before = outbox.waiting();
    if (before == 0 || connection.fd() < 0 || linkBroken)
        return;
    StreamOutbox::Result result = outbox.flush(connection.fd());
    if (result == StreamOutbox::Result::Failed) {
        breakLink("the connection failed on writing");
        return;
    }
    if (outbox.stuckFor(std::chrono::milliseconds(StalledBrokerMs))) {
        breakLink("the broker takes nothing");
        return;
    }
    // Objects held back for the backlog may go now.
    if (before >= StreamOutbox::ObjectBacklog && outbox.waiting() < StreamOutbox::ObjectBacklog)
        System::ioHandler.wakeUp();
}

bool MQTTGate2::loopReads()
{
    std::lock_guard session(sessionLock);
    return loopWatch.watched();
}

bool MQTTGate2::readyForObject(std::string const&)
{
    return outbox.waiting() < StreamOutbox::ObjectBacklog;
}

bool MQTTGate2::writeConnect(UserData const& identity)
{
    ready.store(false);
    MQTTConnect connect;
    connect.setVersion(Level);
    std::string clientId = settings.clientId.value_or(identity.address());
    debugLine("client: " + clientId);
    connect.setClientID(clientId);
    connect.setClean(settings.cleanSession);
    connect.setUserName(settings.user.empty() ? identity.user : settings.user);
    connect.setPwd(settings.password);
    if (!settings.password.empty() && !connection.isTls())
        std::cerr << "Warning: mqtt credentials are sent without TLS to " << settings.host << std::endl;
    connect.setKeepAlive(static_cast<std::uint16_t>(settings.keepAliveS));
    connect.setProperty(23, 1);
    connackDeadline = Clock::now() + std::chrono::milliseconds(connackMs.load());
    // Set before the write: the host's loop may read the CONNACK at once.
    state.store(1);
    if (!writePacket(connect)) {
        state.store(0);
        return false;
    }
    debugLine("WROTE: CONNECT");
    return true;
}

std::optional<MQTTGate2::Clock::time_point> MQTTGate2::nextDeadline() const
{
    std::optional<Clock::time_point> next;
    auto consider = [&next](Clock::time_point at) {
        if (!next || at < *next)
            next = at;
    };
    if (state.load() == 1)
        consider(connackDeadline);
    if (state.load() == 2) {
        for (auto const* acks : {&ownAcks, &brokerAcks})
            for (auto const& [id, entry] : *acks)
                consider(entry.deadline);
        if (pingDeadline)
            consider(*pingDeadline);
        if (pongDeadline)
            consider(*pongDeadline);
    }
    return next;
}

bool MQTTGate2::serveConnection()
{
    if (stopRequest.load() || !running.load())
        return true; // run() ends and says goodbye
    if (goodbyeRequest.exchange(false)) {
        {
            std::lock_guard session(sessionLock);
            sayGoodbye();
        }
        if (state.exchange(0) == 2)
            gateDown();
        ready.store(false);
        return true;
    }
    UserData identity;
    if (state.load() == 0 && (!System::sys || !System::sys->getUserData(identity))) {
        std::lock_guard session(sessionLock);
        noteEnd("the engine's identity could not be read");
        return false;
    }
    pollfd waits[2] = {{-1, 0, 0}, {threadWake.fd(), POLLIN, 0}};
    int timeout = -1;
    {
        std::lock_guard session(sessionLock);
        if (linkBroken || connection.fd() < 0)
            return false;
        if (state.load() == 0 && !writeConnect(identity)) {
            noteEnd("the CONNECT could not be written");
            return false;
        }
        if (state.load() == 1 && Clock::now() >= connackDeadline) {
            noteEnd("the broker did not acknowledge the connection");
            return false;
        }
        if (state.load() == 2) {
            // A broker that does not answer a ping within the keep-alive is
            // gone, however quiet the connection looks (a network cut closes
            // nothing).
            if (pongDeadline && Clock::now() >= *pongDeadline) {
                noteEnd("the broker did not answer the ping within " + std::to_string(settings.keepAliveS) + " s");
                return false;
            }
            if (pingDeadline && Clock::now() >= *pingDeadline) {
                auto const interval = std::chrono::seconds(settings.keepAliveS);
                pingDeadline = Clock::now() + interval;
                if (!pongDeadline)
                    pongDeadline = Clock::now() + interval;
                MQTTPacket ping(MQTTPacket::PINGREQ);
                ping.setVersion(Level);
                writePacket(ping, 1000);
                debugLine("mqtt pinged");
            }
            writeQueued();
            resendDue();
        }
        // A write that failed has given the connection up.
        if (linkBroken || connection.fd() < 0)
            return false;
        if (auto next = nextDeadline()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*next - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<long long>(left, 0, 60000));
        }
        // A backlog is looked at now and then even while the socket has no
        // room, so that a broker that takes nothing is given up in time.
        if (outbox.waiting() > 0 && (timeout < 0 || timeout > int(BacklogPollMs)))
            timeout = int(BacklogPollMs);
        // The socket is watched here for what the host's loop does not read
        // and for room for what waits in the outbox.
        short events = loopWatch.watched() ? 0 : POLLIN;
        if (outbox.waiting() > 0)
            events |= POLLOUT;
        if (events != 0)
            waits[0] = {connection.fd(), events, 0};
    }
    if (::poll(waits, 2, timeout) < 0 && errno != EINTR) {
        std::string const why = std::strerror(errno);
        std::lock_guard session(sessionLock);
        noteEnd("waiting on the connection failed: " + why);
        return false;
    }
    if (waits[1].revents & POLLIN)
        threadWake.drain();
    {
        std::lock_guard session(sessionLock);
        flushOutbox();
    }
    if (waits[0].revents & ~POLLOUT)
        readBroker();
    std::lock_guard session(sessionLock);
    return !linkBroken && connection.fd() >= 0;
}

void MQTTGate2::readBroker()
{
    std::lock_guard delivering(deliveryLock);
    {
        std::lock_guard session(sessionLock);
        if (connection.fd() < 0 || linkBroken)
            return;
        received.clear();
        connection.read(received);
        std::string_view input(received);
        // Whether the last publish read is a full engine packet, which more
        // packets of its object follow.
        bool objectGoesOn = false;
        while (!input.empty() && !linkBroken) {
            std::string_view bytes;
            std::size_t skippedSize = 0;
            MQTTPacketReader::Status const status = reader.take(input, bytes, &skippedSize);
            if (status == MQTTPacketReader::Status::Broken) {
                breakLink("the stream from the broker is malformed");
                break;
            }
            if (status == MQTTPacketReader::Status::Skipped) {
                std::cerr << "mqtt packet of " << skippedSize << " bytes from the broker skipped: above the limit of "
                          << MQTTPacketReader::DefaultMaxPacketBytes << " bytes" << std::endl;
                acknowledgeSkipped(bytes);
            }
            if (status != MQTTPacketReader::Status::Packet)
                continue;
            // Engine data comes as QoS 0 publishes: taken from the packet's
            // bytes as they stand.
            if (state.load() == 2) {
                if (auto parts = MQTTPublish::readQos0(bytes)) {
                    objectGoesOn = parts->payload.size() == TransferSize();
                    bool const inPlace = bytes.data() >= received.data() &&
                                         bytes.data() + bytes.size() <= received.data() + received.size();
                    arrivals.add(parts->topic, parts->payload, inPlace, parts->retain);
                    continue;
                }
            }
            objectGoesOn = false;
            if (std::shared_ptr<MQTTPacket> packet = MQTTPacket::createFromString(bytes, Level))
                dispatch(packet, arrivals);
            else
                debugLine("Could not reconstruct error");
        }
        // A broker may hold the rest of an object back until what it sent
        // is acknowledged (Nagle's rule on its side), and ours would wait
        // some 40 ms for an answer to ride on: acknowledged at once, the
        // rest comes now.
        if (objectGoesOn && connection.getSocketFd() >= 0) {
            int one = 1;
            ::setsockopt(connection.getSocketFd(), IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
        }
        // A read that meets the end of the stream closes the socket; what
        // came before the end is taken above.
        if (connection.fd() < 0 && !linkBroken)
            breakLink(state.load() == 2 ? "the broker closed the connection"
                                        : "the broker closed the connection before it acknowledged it");
    }
    deliver(arrivals);
    // Room kept from read to read stays small: a large read or payload
    // (custom topics carry up to the packet limit) does not hold its memory.
    if (received.capacity() > MaxKeptRoom)
        std::string().swap(received);
}

void MQTTGate2::Arrivals::add(std::string_view topic, std::string_view payload, bool inPlace, bool retained)
{
    if (count == publishes.size())
        publishes.emplace_back();
    Publish& publish = publishes[count++];
    publish.retained = retained;
    if (inPlace) {
        publish.topic = topic;
        publish.payload = payload;
        return;
    }
    publish.keptTopic.assign(topic);
    publish.keptPayload.assign(payload);
    publish.topic = publish.keptTopic;
    publish.payload = publish.keptPayload;
}

void MQTTGate2::deliver(Arrivals& arrivals)
{
    bool const connected = std::exchange(arrivals.connected, false);
    std::size_t const count = std::exchange(arrivals.count, 0);
    if (connected)
        onConnect();
    bool queued = false;
    for (std::size_t i = 0; i < count; ++i) {
        Arrivals::Publish& publish = arrivals.publishes[i];
        // A read's only publish goes to the handler as it stands; several
        // wait in the queue, which gives a sender's packets to one pass.
        queued = arrive(publish.topic, publish.payload, count == 1, publish.retained) || queued;
        for (std::string* kept : {&publish.keptTopic, &publish.keptPayload})
            if (kept->capacity() > MaxKeptRoom)
                std::string().swap(*kept);
    }
    // One pass frames all the engine data this read brought, on this
    // thread while the handler is free: one hand-over less on the way to
    // the pump.
    if (queued)
        System::ioHandler.passNowOver(selfGate());
}

void MQTTGate2::writeQueued()
{
    // Taken out under the gate lock and written outside it, so that the
    // threads that queue are not held up.
    std::deque<std::shared_ptr<MQTTSubscribe>> subscribing;
    std::deque<std::shared_ptr<MQTTPublish>> publishing;
    {
        std::unique_lock guard(gateLock, LockTry);
        if (!guard.owns_lock()) {
            std::cerr << "Failed to lock mutex in MQTTGate2::run" << std::endl;
            return;
        }
        subscribing.swap(subscriptions);
        publishing.swap(publications);
        publicationsWaiting.store(false, std::memory_order_release);
    }
    for (auto const& subscribe : subscribing)
        if (toAckMap(subscribe))
            writePacket(*subscribe);
    for (auto const& publish : publishing)
        if (publish->getQos() == 0 || toAckMap(publish))
            writePacket(*publish);
}

bool MQTTGate2::toAckMap(std::shared_ptr<MQTTPacket> const& packet)
{
    if (ownAcks.size() >= 65535)
        return false;
    std::uint16_t id = nextId;
    while (id == 0 || ownAcks.count(id))
        id = static_cast<std::uint16_t>(id == 65535 ? 1 : id + 1);
    nextId = static_cast<std::uint16_t>(id == 65535 ? 1 : id + 1);
    packet->setPacketIdentifier(id);
    ownAcks[id] = TimedMQTT{packet, Clock::now() + std::chrono::milliseconds(retryMs.load()), 0};
    // Another thread may have entered it: the gate's thread waits for the
    // new deadline.
    wake();
    return true;
}

void MQTTGate2::resendDue()
{
    auto now = Clock::now();
    for (auto* acks : {&ownAcks, &brokerAcks}) {
        for (auto it = acks->begin(); it != acks->end();) {
            TimedMQTT& entry = it->second;
            if (entry.deadline > now) {
                ++it;
                continue;
            }
            if (entry.resends >= MaxResends) {
                std::cerr << "mqtt gave up packet " << it->first << " after " << MaxResends << " resends"
                          << std::endl;
                it = acks->erase(it);
                continue;
            }
            if (auto* publish = dynamic_cast<MQTTPublish*>(entry.packet.get()))
                publish->setDup(true);
            writePacket(*entry.packet);
            ++entry.resends;
            entry.deadline = now + std::chrono::milliseconds(retryMs.load());
            ++it;
        }
    }
}

void MQTTGate2::resendAll()
{
    // A new connection subscribes afresh; an old SUBSCRIBE is not repeated.
    for (auto it = ownAcks.begin(); it != ownAcks.end();)
        it = it->second.packet->getType() == MQTTPacket::SUBSCRIBE ? ownAcks.erase(it) : std::next(it);
    for (auto& [id, entry] : ownAcks)
        entry.deadline = Clock::now();
    resendDue();
}

void MQTTGate2::dispatch(std::shared_ptr<MQTTPacket> const& packet, Arrivals& arrivals)
{
    int current = state.load();
    if (current == 1) {
        if (packet->getType() != MQTTPacket::CONNACK)
            return;
        auto* connack = static_cast<MQTTConnack*>(packet.get());
        if (connack->getReturnCode() != 0) {
            breakLink("the broker refused the connection: code " + std::to_string(int(connack->getReturnCode())));
            return;
        }
        debugLine("Connected = 1");
        // Without a kept session the broker forgot the QoS 2 deliveries it
        // was in the middle of, and may use their identifiers afresh.
        if (!connack->getSessionPresent())
            brokerAcks.clear();
        state.store(2);
        acceptedAt = Clock::now();
        if (settings.keepAliveS > 0)
            pingDeadline = Clock::now() + std::chrono::seconds(settings.keepAliveS);
        resendAll();
        arrivals.connected = true;
        // The gate's thread waits for the ping's deadline from now on.
        wake();
        return;
    }
    if (current != 2)
        return;
    switch (packet->getType()) {
    case MQTTPacket::PUBLISH:
        handlePublish(static_cast<MQTTPublish&>(*packet), arrivals);
        break;
    case MQTTPacket::PUBACK:
    case MQTTPacket::PUBCOMP:
        if (!ownAcks.erase(static_cast<std::uint16_t>(packet->getPacketIdentifier())))
            debugLine("No Message for PUBACK found");
        break;
    case MQTTPacket::PUBREC: {
        auto release = std::make_shared<MQTTPuback>(MQTTPacket::PUBREL);
        release->setVersion(Level);
        auto id = static_cast<std::uint16_t>(packet->getPacketIdentifier());
        release->setPacketIdentifier(id);
        auto found = ownAcks.find(id);
        if (found != ownAcks.end())
            found->second = TimedMQTT{release, Clock::now() + std::chrono::milliseconds(retryMs.load()), 0};
        writePacket(*release);
        break;
    }
    case MQTTPacket::PUBREL: {
        auto id = static_cast<std::uint16_t>(packet->getPacketIdentifier());
        brokerAcks.erase(id);
        MQTTPuback complete(MQTTPacket::PUBCOMP);
        complete.setVersion(Level);
        complete.setPacketIdentifier(id);
        writePacket(complete);
        break;
    }
    case MQTTPacket::SUBACK: {
        auto id = static_cast<std::uint16_t>(packet->getPacketIdentifier());
        debugLine("Got SUBACK Pid:" + std::to_string(id));
        auto found = ownAcks.find(id);
        if (found == ownAcks.end() || found->second.packet->getType() != MQTTPacket::SUBSCRIBE) {
            debugLine("Very strange SUBACK to non existing message");
            break;
        }
        auto* suback = static_cast<MQTTSuback*>(packet.get());
        for (std::size_t i = 0; i < suback->getTopicCount(); ++i) {
            int code = suback->getReasoncCode(i);
            debugLine(code >= 0 && code <= 2 ? std::string("Subscribe OK")
                                             : "Error subscribing to topic #" + std::to_string(i));
        }
        ownAcks.erase(found);
        break;
    }
    case MQTTPacket::PINGRESP:
        pongDeadline.reset();
        break;
    case MQTTPacket::DISCONNECT:
        breakLink("the broker sent DISCONNECT");
        break;
    default:
        break;
    }
}

void MQTTGate2::acknowledgeSkipped(std::string_view head)
{
    // A skipped PUBLISH is acknowledged like one delivered, so that the
    // broker neither sends it again nor keeps it in flight for ever.
    if (state.load() != 2 || head.empty() || (std::uint8_t(head[0]) & 0xF0) != MQTTPacket::PUBLISH)
        return;
    std::uint8_t const qos = (std::uint8_t(head[0]) >> 1) & 3;
    if (qos == 0 || qos == 3)
        return;
    std::size_t lengthBytes = 0;
    if (MQTTPacket::fromVarLength(head, 1, &lengthBytes) < 0 || head.size() < 1 + lengthBytes + 2)
        return;
    std::size_t const topicAt = 1 + lengthBytes;
    std::size_t const idAt = topicAt + 2 + (std::size_t(std::uint8_t(head[topicAt])) << 8 | std::uint8_t(head[topicAt + 1]));
    if (head.size() < idAt + 2)
        return;
    MQTTPuback ack(qos == 1 ? MQTTPacket::PUBACK : MQTTPacket::PUBREC);
    ack.setVersion(Level);
    ack.setPacketIdentifier(std::uint16_t(std::uint8_t(head[idAt])) << 8 | std::uint8_t(head[idAt + 1]));
    writePacket(ack);
}

void MQTTGate2::handlePublish(MQTTPublish& publish, Arrivals& arrivals)
{
    std::uint8_t qos = publish.getQos();
    auto id = static_cast<std::uint16_t>(publish.getPacketIdentifier());
    if (qos == 1) {
        MQTTPuback ack(MQTTPacket::PUBACK);
        ack.setVersion(Level);
        ack.setPacketIdentifier(id);
        writePacket(ack);
    } else if (qos == 2) {
        auto received = std::make_shared<MQTTPuback>(MQTTPacket::PUBREC);
        received->setVersion(Level);
        received->setPacketIdentifier(id);
        bool repeat = brokerAcks.count(id) != 0;
        writePacket(*received);
        if (repeat)
            return; // delivered when it first came
        brokerAcks[id] = TimedMQTT{received, Clock::now() + std::chrono::milliseconds(retryMs.load()), 0};
        wake();
    }
    std::string topic;
    MQTTPacket::decodeString(publish.getTopicName(), topic, 0);
    arrivals.add(topic, publish.getPayload(), false, publish.getRetain());
}

void MQTTGate2::onConnect()
{
    debugLine("ON CONNECT!");
    gateUp();
    UserData identity;
    if (!System::sys || !System::sys->getUserData(identity)) {
        std::cerr << "mqtt failed to get user data" << std::endl;
        return;
    }
    if (System::sys)
        System::sys->driverNeedUpdate(self());
    auto subscribe = std::make_shared<MQTTSubscribe>();
    subscribe->setVersion(Level);
    std::string const& u = identity.user;
    for (std::string const& filter : {identity.address() + "/#", u + "." + identity.project + ".*/#",
                                      u + ".*.*/#", u + ".*." + identity.device + "/#"}) {
        debugLine("Subscribe to " + filter);
        subscribe->addTopic(filter, 0);
    }
    {
        std::unique_lock guard(gateLock, LockTry);
        if (guard.owns_lock())
            for (auto const& [topic, driver] : driverTopics) {
                debugLine("Subscribe to " + topic);
                subscribe->addTopic(topic, 2);
            }
    }
    {
        std::lock_guard session(sessionLock);
        if (state.load() == 2 && toAckMap(subscribe))
            writePacket(*subscribe);
    }
    ready.store(true);
}

void MQTTGate2::dataIn(std::string const& topic, std::string_view payload)
{
    if (arrive(topic, payload, false, false))
        System::ioHandler.passNowOver(selfGate());
}

void MQTTGate2::queueIncoming(std::string sender, std::string_view payload)
{
    // The handler reads a sender's packets as one stream: a payload of the
    // sender whose payload waits last joins it while the chunk stays within
    // its bound, so that each payload is copied once on its way to the
    // handler, and an object of many packets is rebuilt in one pass instead
    // of a pass (and a hand-over to the handler's thread after the first
    // few) per packet. Never joined across another sender.
    if (!incoming.empty() && incoming.back().first == sender &&
        incoming.back().second.size() + payload.size() <= MaxIncomingChunk) {
        incoming.back().second.append(payload);
        return;
    }
    if (incoming.size() >= MaxIncoming)
        incoming.pop_front();
    // Into the room of a chunk the handler has read.
    std::string bytes = std::move(spareBytes);
    bytes.assign(payload);
    incoming.emplace_back(std::move(sender), std::move(bytes));
    incomingWaits.store(true, std::memory_order_release);
}

bool MQTTGate2::arrive(std::string_view topic, std::string_view payload, bool direct, bool retained)
{
    std::string sender = senderOf(topic);
    // Custom topic words hold no ".", engine addresses do.
    bool const engineData = sender.find('.') != std::string::npos;
    bool const takesEngineData = engineData && getQvEnabled();
    std::shared_ptr<MQTTDriver> driver;
    bool registered = false;
    bool forHandler = false;
    {
        std::unique_lock guard(gateLock, LockTry);
        if (!guard.owns_lock()) {
            std::cerr << "Failed to lock mutex in MQTTGate2::dataIn" << std::endl;
            return false;
        }
        auto found = driverTopics.find(topic);
        if (found != driverTopics.end()) {
            registered = true;
            driver = found->second.lock();
        } else if (engineData) {
            if (!takesEngineData)
                return false;
            if (retained) {
                std::cerr << "mqtt retained message on " << topic << " from " << sender
                          << " not run: only what is sent now is taken" << std::endl;
                return false;
            }
            if (sender == ownAddress) {
                debugLine("Data from myself");
                return false;
            }
            // With nothing of this gate waiting, the handler may take the
            // payload as it stands; otherwise it waits behind the rest.
            if (!direct || !incoming.empty()) {
                queueIncoming(std::move(sender), payload);
                return true;
            }
            forHandler = true;
        }
    }
    if (forHandler) {
        std::shared_ptr<Gate> const gate = selfGate();
        HandingOver const handing(gate);
        if (System::ioHandler.receiveNow(gate, sender, payload))
            return false;
        std::unique_lock guard(gateLock, LockTry);
        if (!guard.owns_lock()) {
            std::cerr << "Failed to lock mutex in MQTTGate2::dataIn" << std::endl;
            return false;
        }
        queueIncoming(std::move(sender), payload);
        return true;
    }
    if (registered) {
        debugLine("sub: :" + std::string(topic));
        if (driver)
            driver->dataIncoming(std::string(topic), std::string(payload));
        return false;
    }
    debugLine("Custom Topic:" + sender);
    if (!plainVarKey(sender)) {
        std::cerr << "mqtt custom topic word refused: " << sender << std::endl;
        return false;
    }
    {
        std::unique_lock guard(gateLock, LockTry);
        if (!guard.owns_lock()) {
            std::cerr << "Failed to lock mutex in MQTTGate2::dataIn" << std::endl;
            return false;
        }
        if (pendingCustom.size() >= MaxCustomWords && !pendingCustom.count(sender))
            return false;
        pendingCustom[sender] = std::string(payload);
    }
    if (System::sys)
        System::sys->driverNeedUpdate(self());
    return false;
}

bool MQTTGate2::getIncData(std::string& peer, std::string& bytes)
{
    // Most passes find nothing: they are told so without the lock. What
    // comes meanwhile is taken by the pass that its arrival asks for.
    if (!incomingWaits.load(std::memory_order_acquire))
        return false;
    std::unique_lock guard(gateLock, LockTry);
    if (!guard.owns_lock()) {
        std::cerr << "Failed to lock mutex in MQTTGate2::getIncData" << std::endl;
        return false;
    }
    if (incoming.empty())
        return false;
    peer = std::move(incoming.front().first);
    // The room of the chunk the handler read before takes the next payload.
    bytes.swap(incoming.front().second);
    if (incoming.front().second.capacity() <= MaxSpareBytes)
        spareBytes.swap(incoming.front().second);
    incoming.pop_front();
    incomingWaits.store(!incoming.empty(), std::memory_order_release);
    return true;
}

PNewValue MQTTGate2::update(PNewValue& params)
{
    member("var")["connected"] = state.load() == 2;
    std::map<std::string, std::string> custom;
    {
        std::unique_lock guard(gateLock, LockTry);
        if (!guard.owns_lock()) {
            std::cerr << "Failed to lock mutex in MQTTGate2::update" << std::endl;
            return PNewValue(Error::Create(2, "Failed to lock mutex in MQTTGate2"));
        }
        custom.swap(pendingCustom);
    }
    PNewValue var = member("var");
    for (auto const& [word, payload] : custom)
        PNewValue(&var.SMap()[word]) = storedText(payload);
    debugLine("upd MultiGate");
    return Driver::update(params);
}

PNewValue MQTTGate2::storedText(std::string const& text)
{
    Register held;
    held.data.text = newText(text);
    held.setKind(K_TEXT);
    return PNewValue(held);
}

bool MQTTGate2::plainVarKey(std::string const& key)
{
    if (key.empty() || key.find_first_of(".:") != std::string::npos)
        return false;
    for (char const* reserved : {"enabled", "updTimer", "connected", "clientID"})
        if (key == reserved)
            return false;
    return true;
}

std::string MQTTGate2::senderOf(std::string_view topic)
{
    std::size_t slash = topic.find('/');
    return std::string(slash == std::string_view::npos ? topic : topic.substr(slash + 1));
}

std::string MQTTGate2::engineTopic(std::string const& receiver, std::string const& own)
{
    std::string to = receiver;
    if (!to.empty() && to[0] == '*')
        to.replace(0, 1, own.substr(0, own.find('.')));
    return to + "/" + own;
}

std::size_t MQTTGate2::dataOut(std::string const& peer, std::string_view bytes)
{
    // Each send names the sender as the system's identity is now; the
    // system is asked for its address only when the identity has changed
    // since it last answered.
    std::uint64_t const identity = System::identityChangeCount();
    bool const renamed = identity != topicIdentity.load(std::memory_order_relaxed);
    std::string own;
    bool answered = false;
    if (renamed) {
        if (System::sys)
            own = System::sys->refreshedOwnAddress();
        answered = !own.empty();
        // A busy identity leaves the address last sent from.
        if (!answered)
            own = ownAddressNow();
    }
    std::string topic;
    {
        std::lock_guard session(sessionLock);
        if (renamed) {
            if (own != topicOwn) {
                {
                    std::unique_lock guard(gateLock, LockTry);
                    if (guard.owns_lock())
                        ownAddress = own;
                }
                topicOwn = own;
                topicPeer.clear();
                topicFor.clear();
            }
            if (answered)
                topicIdentity.store(identity, std::memory_order_relaxed);
        }
        // The peer is as a rule the one of the send before: its bytes are
        // compared in place.
        if (!shortbytes::same(peer, topicPeer) || topicFor.empty()) {
            // The writer connection of the gate's own queue names a prepared topic.
            topicPrepared = peer.find('/') != std::string::npos;
            topicFor = topicPrepared ? peer : engineTopic(peer, topicOwn);
            topicPeer = peer;
        }
        std::size_t const step = packetStep(topicPrepared, bytes);
        // On a live plain connection the packets go out at once, unless
        // others queued before them still wait for the gate's thread.
        if (state.load() == 2 && connection.fd() >= 0 && !connection.isTls() && !linkBroken &&
            !publicationsWaiting.load(std::memory_order_acquire)) {
            // The publishes of a run leave in one write, from a buffer that
            // only ever grows.
            auto piece = [&](std::size_t at) {
                return std::string_view(bytes.data() + at, std::min(step, bytes.size() - at));
            };
            std::size_t total = 0;
            std::size_t at = 0;
            do {
                std::size_t const size = MQTTPublish::qos0Size(topicFor, piece(at));
                if (size == 0)
                    return 0;
                total += size;
                at += step;
            } while (at < bytes.size());
            if (sendBuffer.size() < total)
                sendBuffer.resize(total);
            char* out = sendBuffer.data();
            at = 0;
            do {
                out = MQTTPublish::putQos0(out, topicFor, piece(at));
                at += step;
            } while (at < bytes.size());
            writeBytes(std::string_view(sendBuffer.data(), total));
            return bytes.size();
        }
        topic = topicFor;
    }
    if (debugLog.load(std::memory_order_relaxed))
        debugLine("mqtt sending to " + topic);
    std::size_t const step = packetStep(peer.find('/') != std::string::npos, bytes);
    std::size_t at = 0;
    do {
        if (!doPublish(topic, std::string(bytes.substr(at, step)), 0))
            return 0;
        at += step;
    } while (at < bytes.size());
    return bytes.size();
}

std::size_t MQTTGate2::packetStep(bool preparedTopic, std::string_view bytes)
{
    // A run from the I/O handler holds packets of the transfer size, the
    // last one possibly shorter; each goes in a PUBLISH of its own, as
    // ever. What the gate's own queue writes on a prepared topic is one
    // payload.
    std::size_t const packetSize = TransferSize();
    if (preparedTopic || packetSize == 0 || bytes.size() <= packetSize)
        return std::max<std::size_t>(bytes.size(), 1);
    return packetSize;
}

bool MQTTGate2::doPublish(std::string const& topic, std::string const& payload, std::uint8_t qos)
{
    auto packet = std::make_shared<MQTTPublish>();
    packet->setVersion(Level);
    if (!packet->setTopicName(topic) || !packet->setQos(qos))
        return false;
    packet->setPayload(payload);
    {
        // On a live plain connection the packet goes out at once, unless
        // others queued before it still wait for the gate's thread.
        std::lock_guard session(sessionLock);
        if (state.load() == 2 && connection.fd() >= 0 && !connection.isTls() && !linkBroken) {
            std::unique_lock guard(gateLock, LockTry);
            if (guard.owns_lock() && publications.empty()) {
                guard.unlock();
                if (qos == 0 || toAckMap(packet))
                    writePacket(*packet);
                return true;
            }
        }
    }
    {
        std::unique_lock guard(gateLock, LockTry);
        if (!guard.owns_lock()) {
            std::cerr << "Failed to lock mqtt mutex" << std::endl;
            return false;
        }
        publications.push_back(packet);
        publicationsWaiting.store(true, std::memory_order_release);
    }
    debugLine("publishing to " + topic);
    wake();
    return true;
}

void MQTTGate2::performSend(Entry& entry)
{
    std::string to = entry.first;
    {
        std::unique_lock guard(gateLock, LockTry);
        if (guard.owns_lock()) {
            auto found = reroutes.find(to);
            if (found != reroutes.end())
                to = found->second;
        }
    }
    debugLine("mqtt sending to " + to);
    std::string const own = ownAddressNow();
    if (!to.empty() && to[0] == '*')
        to.replace(0, 1, own.substr(0, own.find('.')));
    destination = to + "/" + own;
    if (!mainCon || !entry.second)
        return;
    mainCon->write(Gate::TID).write(static_cast<std::uint32_t>(entry.second->getUID()));
    mainCon->writeObj(*entry.second);
    mainCon->flush();
    mainCon->resetBufferSync();
    debugLine("performSend ok");
}

bool MQTTGate2::notifyReceived(std::string const& peer, std::shared_ptr<IOObject>& object)
{
    // A class UID names one class, and the reader made the object from
    // its UID: the exact type tells a message, and the whole object is then
    // that message, found without a walk of the class tree.
    IOObject* const held = object.get();
    std::shared_ptr<System> system = System::sys;
    if (held && typeid(*held) == typeid(Message) && system) {
        // The reader's pointer is the message's now: taken over, not shared.
        std::shared_ptr<Message> message(std::move(object), static_cast<Message*>(dynamic_cast<void*>(held)));
        MessageAddresses const addresses = message->addresses();
        // As a rule a message names the peer it came from as its sender:
        // the peer's text then serves as the sender's address.
        std::string named;
        bool const namesPeer = addresses.sender && addresses.sender->joinsTo(peer);
        if (!namesPeer)
            named = message->getSenderString(addresses);
        std::string const& sender = namesPeer ? peer : named;
        unsigned int id = message->getId();
        if (!namesPeer && sender != peer && !system->searchMsgID(id)) {
            std::unique_lock guard(gateLock, LockTry);
            if (guard.owns_lock()) {
                reroutes[sender] = peer;
                debugLine("MQTT is rerouting to " + sender + " over " + peer);
            }
        }
        // The addresses, found once here, serve the system's checks too.
        std::shared_ptr<Gate> const* const handing = handingOver;
        if (handing && handing->get() == this) {
            system->acceptMessageFrom(std::move(message), *handing, sender, addresses);
            return true;
        }
        system->acceptMessageFrom(std::move(message), selfGate(), sender, addresses);
        return true;
    }
    return Gate::notifyReceived(peer, object);
}

PNewValue MQTTGate2::publish(PNewValue& params)
{
    if (state.load() != 2)
        return PNewValue(Error::Create(2, "Currently not connected"));
    long long qos = params.contains("qos") ? static_cast<long long>(params["qos"]) : 0;
    if (qos < 0 || qos > 2)
        return PNewValue(Error::Create(2, "qos must be 0, 1 or 2"));
    if (!doPublish(textOf(params["topic"]), textOf(params["payload"]), static_cast<std::uint8_t>(qos)))
        return PNewValue(Error::Create(2, "MQTT publish failed"));
    return Error::OK;
}

PNewValue MQTTGate2::subscribe(PNewValue& params)
{
    long long qos = params.contains("qos") ? static_cast<long long>(params["qos"]) : 0;
    if (qos < 0 || qos > 2)
        return PNewValue(Error::Create(2, "qos must be 0, 1 or 2"));
    auto packet = std::make_shared<MQTTSubscribe>();
    packet->setVersion(Level);
    if (!packet->addTopic(textOf(params["topic"]), static_cast<std::uint8_t>(qos)))
        return PNewValue(Error::Create(2, "MQTT subscribe failed"));
    {
        std::unique_lock guard(gateLock, LockTry);
        if (!guard.owns_lock()) {
            std::cerr << "Failed to lock mutex in MQTTGate2::subscribe" << std::endl;
            return PNewValue(Error::Create(2, "Failed to lock mutex in MQTTGate2::subscribe"));
        }
        subscriptions.push_back(packet);
    }
    wake();
    return Error::OK;
}

PNewValue MQTTGate2::unsubscribe(PNewValue&)
{
    return Error::OK;
}

PNewValue MQTTGate2::disconnectScript(PNewValue&)
{
    // The connection belongs to the connection thread: it says goodbye,
    // closes and connects again on its next pass.
    goodbyeRequest.store(true);
    wake();
    debugLine("MQTT disconnected");
    return PNewValue(true);
}

PNewValue MQTTGate2::connect(PNewValue&)
{
    if (state.load() == 2)
        return PNewValue(Error::Create(2, "Allready connected"));
    stopRequest.store(false);
    wake();
    return Error::OK;
}

void MQTTGate2::addDriverTopic(std::string const& topic, std::shared_ptr<MQTTDriver> const& driver)
{
    {
        std::unique_lock guard(gateLock, LockTry);
        if (!guard.owns_lock()) {
            std::cerr << "Failed to lock mutex in MQTTGate2::addDriverTopic" << std::endl;
            return;
        }
        driverTopics[topic] = driver;
    }
    if (state.load() == 2) {
        PNewValue params(V_MAP);
        params["topic"] = storedText(topic);
        params["qos"] = 0;
        subscribe(params);
        debugLine("Subscribe to: " + topic);
    }
}

} // namespace qv2core

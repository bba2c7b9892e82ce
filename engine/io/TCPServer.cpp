#include "engine/io/TCPServer.h"

#include "engine/io/TcpHandshake.h"
#include "engine/system/GateRecords.h"
#include "engine/system/IOHandler.h"
#include "engine/system/Message.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <mutex>

namespace qv2core {
namespace {

constexpr std::uint16_t DefaultPort = 4333;
constexpr std::uint32_t DefaultMaxClients = 100;
// How often backlogs are looked at while a socket has no room.
constexpr unsigned ServerBacklogPollMs = 50;

} // namespace

TCPServer::TCPServer() = default;

TCPServer::~TCPServer()
{
    stopAndWait();
    callers.stop();
}

void TCPServer::init(IOCon* from)
{
    ownSendThread = false;
    MultiGate::init(from);
    if (from)
        return;
    PNewValue cfg = member("cfg");
    cfg["port"] = DefaultPort;
    cfg["maxClients"] = DefaultMaxClients;
    cfg["upstreamServer"] = "";
}

PNewValue TCPServer::enable()
{
    if (std::shared_ptr<System> system = System::sys) {
        system->updateAddrHelper();
        ownAddress = system->getOwnAddress();
        ownUser = static_cast<std::string>(system->member("cfg")["user"]);
    }
    PNewValue cfg = member("cfg");
    port = cfg.contains("port") ? static_cast<std::uint16_t>(cfg["port"]) : DefaultPort;
    maxClients = cfg.contains("maxClients") ? static_cast<std::uint32_t>(cfg["maxClients"]) : DefaultMaxClients;
    // Optional: the one local address to listen on (all of them when absent).
    listener.bindAddress = cfg.contains("bindAddress") ? static_cast<std::string>(cfg["bindAddress"]) : std::string();
    {
        std::lock_guard guard(accessMutex);
        for (Client const& client : clients)
            client.buffers->loopWatch.end();
        clients.clear();
        clientPoll.clear();
        pollCursor = 0;
    }
    MultiGate::enable();
    registered.store(false);
    start();
    return Error::OK;
}

PNewValue TCPServer::disable()
{
    stop();
    // Handshakes still in progress end before the tables are emptied, so
    // none registers a client afterwards.
    callers.stop();
    {
        std::lock_guard guard(accessMutex);
        for (Client const& client : clients)
            client.buffers->loopWatch.end();
        clients.clear();
        clientPoll.clear();
        pollCursor = 0;
    }
    registered.store(false);
    return MultiGate::disable();
}

PNewValue TCPServer::update(PNewValue&)
{
    std::unique_lock lock(accessMutex, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::milliseconds(LockTimeoutMs)))
        return PNewValue(Error::Create(2, "mutex failed"));
    member("var")["clients"] = static_cast<long long>(clients.size());
    return Error::OK;
}

void TCPServer::performSend(Entry&)
{
    debugLine("TCPServer old perform send");
}

void TCPServer::run()
{
    if (!registered.exchange(true))
        gateUp();
    bool room;
    while ((room = callers.hasRoom())) {
        IOSocket caller;
        if (!listener.listenTCP(caller, port))
            break;
        callers.submit(std::move(caller), [this](IOSocket& accepted) { handshake(accepted); });
    }
    idlePause(room);
}

void TCPServer::idlePause(bool watchListener)
{
    std::vector<pollfd> fds{{watchListener ? listener.fd() : -1, POLLIN, 0}, {outboxWake.fd(), POLLIN, 0}};
    std::vector<Client> waiting;
    {
        std::unique_lock lock(accessMutex, std::defer_lock);
        if (lock.try_lock_for(std::chrono::milliseconds(LockTimeoutMs)))
            for (std::size_t i = 0; i < clients.size(); ++i) {
                Buffers& buffers = *clients[i].buffers;
                // The host's loop reads a watched client itself.
                short events = buffers.loopWatch.watched() ? 0 : POLLIN;
                {
                    std::lock_guard guard(buffers.socketLock);
                    if (buffers.outbox.waiting() > 0) {
                        events |= POLLOUT;
                        waiting.push_back(clients[i]);
                    }
                }
                if (events != 0)
                    fds.push_back({clientPoll[i].fd, events, 0});
            }
    }
    int const ready = ::poll(fds.data(), fds.size(), static_cast<int>(waiting.empty() ? IdlePassMs : ServerBacklogPollMs));
    if (fds[1].revents)
        outboxWake.drain();
    flushOutboxes(waiting);
    if (ready > 0 && std::any_of(fds.begin() + 2, fds.end(), [](pollfd const& fd) { return fd.revents & ~POLLOUT; })) {
        System::ioHandler.wakeUp();
        // Leaves the handler time to read before the next look.
        wait(1);
    }
}

void TCPServer::flushOutboxes(std::vector<Client> const& waiting)
{
    bool roomAgain = false;
    for (Client const& client : waiting) {
        std::lock_guard guard(client.buffers->socketLock);
        StreamOutbox& outbox = client.buffers->outbox;
        std::size_t const before = outbox.waiting();
        if (before == 0)
            continue;
        StreamOutbox::Result result = outbox.flush(client.socket->fd());
        if (result == StreamOutbox::Result::Failed ||
            outbox.stuckFor(std::chrono::milliseconds(HandshakeTimeoutMs))) {
            std::cerr << "TCPServer: " << client.name << " takes nothing: connection closed\n";
            outbox.clear();
            // Found closed and removed by the next read.
            ::shutdown(client.socket->fd(), SHUT_RDWR);
            continue;
        }
        roomAgain = roomAgain ||
                    (before >= StreamOutbox::ObjectBacklog && outbox.waiting() < StreamOutbox::ObjectBacklog);
    }
    // Objects held back for a backlog may go now.
    if (roomAgain)
        System::ioHandler.wakeUp();
}

void TCPServer::readFromLoop(std::shared_ptr<Buffers> const& buffers)
{
    {
        std::unique_lock lock(accessMutex, std::defer_lock);
        if (!lock.try_lock_for(std::chrono::milliseconds(LockTimeoutMs)))
            return;
        auto found = std::find_if(clients.begin(), clients.end(),
                                  [&buffers](Client const& client) { return client.buffers == buffers; });
        if (found == clients.end() || buffers->inbox.size() >= StreamOutbox::ReadAhead)
            return;
        // A closed connection is removed by the pass below.
        // A read gives its bytes in place of what the text held.
        std::string more;
        std::string& inbox = buffers->inbox;
        std::lock_guard guard(buffers->socketLock);
        if (found->socket->read(inbox.empty() ? inbox : more))
            inbox.append(more);
    }
    System::ioHandler.passNowOver(selfGate());
}

bool TCPServer::alive(std::size_t index)
{
    pollfd probe{clientPoll[index].fd, POLLIN | POLLRDHUP, 0};
    if (::poll(&probe, 1, 0) < 0)
        return false;
    return !(probe.revents & (POLLERR | POLLHUP | POLLRDHUP | POLLNVAL));
}

bool TCPServer::reserve(std::string const& name, std::string& why)
{
    if (state() == StopRequested) {
        why = "gate stopping";
        return false;
    }
    if (registering.count(name)) {
        why = name + " is being registered";
        return false;
    }
    std::size_t existing = clients.size();
    for (std::size_t i = 0; i < clients.size(); ++i)
        if (clients[i].name == name)
            existing = i;
    if (existing != clients.size()) {
        // Whoever names a device's address may call; the device keeps its
        // place while its connection lives.
        if (alive(existing)) {
            why = name + " is connected";
            return false;
        }
        debugLine("Connection of " + name + " found dead");
        removeAt(existing);
    } else if (clients.size() + registering.size() >= maxClients) {
        why = std::to_string(maxClients) + " clients registered";
        return false;
    }
    registering.insert(name);
    return true;
}

bool TCPServer::handshake(IOSocket& caller)
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(HeaderTimeoutMs);
    auto left = [&deadline] {
        auto const ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        return static_cast<unsigned>(std::max<long long>(ms, 1));
    };
    std::uint64_t written = caller.write(Gate::TIDS, HandshakeTimeoutMs);
    alwaysHexLine(Gate::TIDS);
    debugLine("Write result is " + std::to_string(written));
    std::string echo;
    caller.read(echo, 4, static_cast<int>(left()));
    debugLine("Read finish");
    if (echo != Gate::TIDS) {
        debugLine("No TID");
        alwaysHexLine(echo);
        caller.close(false);
        return false;
    }
    std::string name;
    // A line cut off by the time-out or the end of the stream is no name.
    bool complete = readHandshakeLine(caller, name, MaxNameLength, left());
    auto refuse = [&caller](std::string const& why) {
        debugLine(why);
        caller.write("NOK\n", HandshakeTimeoutMs);
        caller.close(false);
        return false;
    };
    if (!complete || !isWholeAddress(name) || userOf(name) != ownUser)
        return refuse("Caller refused: " + name);

    std::string why;
    {
        std::unique_lock lock(accessMutex, std::defer_lock);
        if (!lock.try_lock_for(std::chrono::milliseconds(LockTimeoutMs)))
            return refuse("Caller refused: lock not taken");
        if (!reserve(name, why))
            return refuse("Caller refused: " + why);
    }
    // Records of an earlier connection under this name must not mix with
    // the new one's bytes. The I/O handler takes the tables' lock inside its
    // own, so its records are cleared outside the tables' lock; the
    // reservation keeps the name for this caller meanwhile.
    if (std::shared_ptr<Gate> self = selfGate())
        System::ioHandler.forgetPeer(self, name);
    std::unique_lock lock(accessMutex, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::milliseconds(LockTimeoutMs))) {
        lock.lock(); // only to give the name back
        registering.erase(name);
        lock.unlock();
        return refuse("Caller refused: lock not taken");
    }
    registering.erase(name);
    if (state() == StopRequested)
        return refuse("Caller refused: gate stopping");
    if (caller.write("OK\n", HandshakeTimeoutMs) != 3) {
        caller.close(true);
        return false;
    }
    debugLine("User " + name + " registered");
    caller.keepAlive(KeepAliveIdleS, KeepAliveIntervalS, KeepAliveProbes);
    caller.noDelay();
    int fd = caller.getSocketFd();
    auto buffers = std::make_shared<Buffers>();
    std::weak_ptr<Gate> gate = selfGate();
    std::weak_ptr<Buffers> watched = buffers;
    buffers->loopWatch.start(fd, [gate, watched] {
        auto server = std::static_pointer_cast<TCPServer>(gate.lock());
        if (std::shared_ptr<Buffers> mine = watched.lock(); server && mine)
            server->readFromLoop(mine);
    });
    clients.push_back({name, std::make_shared<IOSocket>(std::move(caller)), std::move(buffers)});
    clientPoll.push_back({fd, POLLIN, 0});
    return true;
}

void TCPServer::removeAt(std::size_t index)
{
    debugLine("TCPServer removes client " + clients[index].name);
    clients[index].buffers->loopWatch.end();
    std::size_t last = clients.size() - 1;
    if (index != last) {
        clients[index] = std::move(clients[last]);
        clientPoll[index] = clientPoll[last];
    }
    clients.pop_back();
    clientPoll.pop_back();
    if (pollCursor >= clients.size())
        pollCursor = 0;
}

bool TCPServer::getIncData(std::string& peer, std::string& bytes)
{
    std::unique_lock lock(accessMutex, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::milliseconds(LockTimeoutMs)))
        return false;
    // A connection closed since the last call (a failed write, the end of
    // its stream) goes first: its descriptor number may already belong to
    // a newer connection.
    for (std::size_t i = clients.size(); i-- > 0;)
        if (clients[i].socket->fd() < 0)
            removeAt(i);
    if (clients.empty())
        return false;
    bool const readAhead = std::any_of(clients.begin(), clients.end(),
                                       [](Client const& client) { return !client.buffers->inbox.empty(); });
    // On the host's loop, clients the loop reads (it also finds their ends)
    // need no look at their sockets.
    bool const someUnwatched =
        !LoopWatch::onLoopThread() || std::any_of(clients.begin(), clients.end(), [](Client const& client) {
            return !client.buffers->loopWatch.watched();
        });
    bool polled = false;
    if (someUnwatched)
        polled = ::poll(clientPoll.data(), clientPoll.size(), 0) > 0;
    else
        for (pollfd& entry : clientPoll)
            entry.revents = 0;
    if (!polled && !readAhead)
        return false;
    for (std::size_t examined = 0, count = clients.size(); examined < count && !clients.empty(); ++examined) {
        std::size_t index = pollCursor % clients.size();
        pollCursor = (index + 1) % clients.size();
        short events = clientPoll[index].revents;
        clientPoll[index].revents = 0;
        // What the loop read ahead comes before anything still in the socket.
        if (std::string& inbox = clients[index].buffers->inbox; !inbox.empty()) {
            // The buffers change places, so neither side allocates anew.
            bytes.swap(inbox);
            inbox.clear();
            peer = clients[index].name;
            return true;
        }
        if (events == 0)
            continue;
        if (events & POLLIN) {
            debugLine("Got data");
            Client& client = clients[index];
            bytes.clear();
            bool got;
            bool closed;
            {
                std::lock_guard guard(client.buffers->socketLock);
                got = client.socket->read(bytes);
                closed = client.socket->fd() < 0;
            }
            if (closed && !got) {
                removeAt(index);
                continue;
            }
            peer = client.name;
            return got;
        }
        removeAt(index);
    }
    return false;
}

TCPServer::Client TCPServer::clientOf(std::string const& name)
{
    std::unique_lock lock(accessMutex, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::milliseconds(LockTimeoutMs)))
        return {};
    for (Client const& client : clients)
        if (client.name == name)
            return client;
    return {};
}

bool TCPServer::writeTo(Client const& client, std::string_view bytes)
{
    std::lock_guard guard(client.buffers->socketLock);
    bool const hadBacklog = client.buffers->outbox.waiting() > 0;
    StreamOutbox::Result result = client.buffers->outbox.write(client.socket->fd(), bytes);
    if (result == StreamOutbox::Result::Failed) {
        // Found closed and removed by the next read.
        ::shutdown(client.socket->fd(), SHUT_RDWR);
        return false;
    }
    if (result == StreamOutbox::Result::Kept && !hadBacklog)
        outboxWake.signal();
    return true;
}

bool TCPServer::readyForObject(std::string const& peer)
{
    if (peer.find('*') != std::string::npos)
        return true;
    Client client = clientOf(peer);
    if (!client.buffers)
        return true;
    std::lock_guard guard(client.buffers->socketLock);
    return client.buffers->outbox.waiting() < StreamOutbox::ObjectBacklog;
}

std::vector<TCPServer::Client> TCPServer::matching(std::string const& pattern)
{
    std::vector<Client> found;
    std::unique_lock lock(accessMutex, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::milliseconds(LockTimeoutMs)))
        return found;
    for (Client const& client : clients)
        if (matches(client.name, pattern))
            found.push_back(client);
    return found;
}

std::vector<std::string> TCPServer::clientNames()
{
    std::vector<Client> all = matching("*.*.*");
    std::vector<std::string> names;
    for (Client const& client : all)
        names.push_back(client.name);
    return names;
}

std::size_t TCPServer::dataOut(std::string const& receiver, std::string_view bytes)
{
    if (receiver.find('*') != std::string::npos) {
        debugLine("TCPServer d-out broadcast to:" + receiver + ",l:" + std::to_string(bytes.size()));
        for (Client const& client : matching(receiver)) {
            debugLine("Sending to " + client.name);
            writeTo(client, bytes);
        }
        return 0;
    }
    Client client = clientOf(receiver);
    return client.socket && writeTo(client, bytes) ? bytes.size() : 0;
}

bool TCPServer::matches(std::string const& name, std::string const& pattern)
{
    std::vector<std::string> want = splitAddress(pattern);
    std::vector<std::string> have = splitAddress(name);
    if (want.size() != 3 || have.size() != 3)
        return false;
    for (std::size_t i = 0; i < 3; ++i)
        if (want[i] != "*" && want[i] != have[i])
            return false;
    return true;
}

bool TCPServer::notifyReceived(std::string const& sender, std::shared_ptr<IOObject>& object)
{
    unsigned int uid = object ? object->getUID() : 0;
    std::shared_ptr<System> system = System::sys;
    if (uid == StreamDataUID) {
        std::static_pointer_cast<StreamData>(object)->idf = sender;
        if (system)
            system->acceptObject(object);
        return true;
    }
    if (uid != MESSAGE)
        return false;
    // Almost every object of the message class is a plain message, found
    // without a search of the class tree; the reader's pointer is the
    // message's now.
    Message const* const plain = Message::exactly(*object);
    std::shared_ptr<Message> message = plain
        ? std::shared_ptr<Message>(std::move(object), const_cast<Message*>(plain))
        : std::dynamic_pointer_cast<Message>(object);
    if (!message)
        return false;
    // The addresses are found once and serve the checks here and the
    // system's intake, as long as nothing changes the message between.
    MessageAddresses addresses = message->addresses();
    // Only the engine that registered under a name may speak as it.
    if (addresses.sender ? !addresses.sender->joinsTo(sender) : message->getSenderString() != sender) {
        std::cerr << "TCPServer dropped a message from " << sender << " that names another sender\n";
        return false;
    }
    // A receiver with its user and project given is joined as it stands;
    // one with a part left empty takes the sender's, written into the
    // message, whose addresses are then found anew.
    std::string receiver;
    if (Message::AddressTexts const* to = addresses.receiver ? &*addresses.receiver : nullptr;
        to && !to->user.empty() && !to->project.empty()) {
        receiver = to->joined();
    } else {
        receiver = message->getReceiverString();
        addresses = message->addresses();
    }
    std::shared_ptr<Gate> self = selfGate();
    if (receiver.find('*') == std::string::npos) {
        if (clientOf(receiver).socket) {
            if (ready.load())
                System::ioHandler.sendObjectOverGate(self, receiver, message->wireCopy(), true);
        } else if (system) {
            // For this engine, or for one a hub reaches over another gate:
            // the system takes it in or forwards it (an engine that is no
            // hub drops what is not its own).
            system->acceptMessageFrom(std::move(message), self, sender, addresses);
        }
        return true;
    }
    if (splitAddress(receiver).size() != 3)
        return false;
    // The own system may take the message in and change it while the
    // handler still frames it for the clients: they get a copy.
    std::shared_ptr<Message> copy = message->wireCopy();
    for (Client const& client : matching(receiver)) {
        debugLine("Sending to " + client.name);
        if (ready.load())
            System::ioHandler.sendObjectOverGate(self, client.name, copy, true);
    }
    if (matches(ownAddress, receiver) && system)
        system->acceptMessageFrom(std::move(message), self, sender, addresses);
    return true;
}

} // namespace qv2core

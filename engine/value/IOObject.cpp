#include "engine/value/IOObject.h"

#include "engine/value/AtomicFile.h"
#include "engine/value/BaseSerialize.h"
#include "engine/value/IOCon.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <typeinfo>

namespace qv2core {
namespace {

// The registry is filled while the library loads and read afterwards from any
// thread; the mutex only guards the rare late registration (tests, plug-ins).
struct Registry {
    std::mutex lock;
    std::unordered_map<unsigned int, IOObject::Creator> createMap;
    std::unordered_map<std::type_index, unsigned int> uidMap;
    IOObject::StubCreator stubCreator = nullptr;
    // Counts the registrations, so that UIDs kept elsewhere know when they
    // may be stale.
    std::atomic<std::uint64_t> generation{0};
};

// What a thread found in the registry lately: the UIDs of the classes it
// met, the creators of the UIDs it read. Every object framed for a gate or
// read from one asks several times, and the registry's look-up (its lock, a
// hash) cost more than the framing around it. Valid while the registry's
// generation is the one the answers were found in.
template <class Key, class Answer>
struct RecentAnswers {
    struct Entry {
        Key key{};
        Answer answer{};
        bool set = false;
    };
    std::array<Entry, 4> entries{};
    std::size_t next = 0;
    // The entry found last, looked at first: a thread mostly asks about one
    // class many times in a row.
    std::size_t last = 0;
    std::uint64_t generation = 0;

    Answer const* find(Key key, std::uint64_t current)
    {
        if (generation != current) {
            entries = {};
            generation = current;
        }
        if (entries[last].set && entries[last].key == key)
            return &entries[last].answer;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].set && entries[i].key == key) {
                last = i;
                return &entries[i].answer;
            }
        }
        return nullptr;
    }
    void keep(Key key, Answer answer)
    {
        last = next;
        entries[next] = {key, answer, true};
        next = (next + 1) % entries.size();
    }
};

Registry& registry()
{
    static Registry* instance = new Registry; // lives until process exit, after every static user
    return *instance;
}

// Takes every byte and keeps none.
class NullBuffer : public std::streambuf {
protected:
    std::streamsize xsputn(char const*, std::streamsize count) override { return count; }
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

// A writing connection whose bytes go nowhere. Writing keeps no state in the
// connection but its failure, so one per thread serves every check: the
// streams are not set up again for each object.
struct LimitsCheck {
    NullBuffer sink;
    std::ostream out{&sink};
    IOCon connection{out};
    LimitsCheck() { connection.limitsOnly = true; }
};

} // namespace

bool IOObject::withinReaderLimits() const
{
    thread_local LimitsCheck check;
    check.connection.clear();
    toIOCon(check.connection);
    bool const within = !check.connection.writeFailed();
    check.connection.clear();
    return within;
}

void IOObject::ostrOpHelper(std::ostream& stream, unsigned short const&) const
{
    stream << classIdf();
}

std::string IOObject::classIdf() const
{
    return typeid(*this).name();
}

namespace {

// Statically initialised and trivially destructible: reached without a call
// for the thread's storage.
thread_local RecentAnswers<std::type_info const*, unsigned int> knownUIDs __attribute__((tls_model("initial-exec")));

// The registry's answer for a class this thread has not asked about lately.
[[gnu::noinline]] unsigned int registeredUID(std::type_info const& type)
{
    Registry& r = registry();
    unsigned int uid = 0;
    {
        std::lock_guard guard(r.lock);
        auto found = r.uidMap.find(std::type_index(type));
        if (found != r.uidMap.end())
            uid = found->second;
    }
    knownUIDs.keep(&type, uid);
    return uid;
}

} // namespace

unsigned int IOObject::getUID() const
{
    std::type_info const& type = typeid(*this);
    if (unsigned int const* uid = knownUIDs.find(&type, registry().generation.load(std::memory_order_acquire)))
        return *uid;
    return registeredUID(type);
}

bool IOObject::registerCreator(unsigned int uid, std::type_index type, Creator creator)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (r.createMap.count(uid))
        return false;
    r.createMap.emplace(uid, creator);
    r.uidMap[type] = uid;
    r.generation.fetch_add(1, std::memory_order_release);
    return true;
}

std::shared_ptr<IOObject> IOObject::sharedByUID(unsigned int const& uid)
{
    Registry& r = registry();
    thread_local RecentAnswers<unsigned int, Creator> known __attribute__((tls_model("initial-exec")));
    Creator creator = nullptr;
    if (Creator const* kept = known.find(uid, r.generation.load(std::memory_order_acquire))) {
        creator = *kept;
    } else {
        {
            std::lock_guard guard(r.lock);
            auto found = r.createMap.find(uid);
            if (found != r.createMap.end())
                creator = found->second;
        }
        known.keep(uid, creator);
    }
    return creator ? creator() : nullptr;
}

void IOObject::registerDriverStub(StubCreator creator)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.stubCreator = creator;
}

std::shared_ptr<IOObject> IOObject::driverStub(unsigned int uid)
{
    StubCreator creator = nullptr;
    {
        Registry& r = registry();
        std::lock_guard guard(r.lock);
        creator = r.stubCreator;
    }
    return creator ? creator(uid) : nullptr;
}

BaseSerialize* IOObject::getSerializer(bool const&)
{
    return nullptr;
}

BaseSerialize* IOObject::readFromBuffer(bool flag, char const* buffer, unsigned long size, unsigned long& used,
                                        bool& failed)
{
    BaseSerialize* serialiser = getSerializer(flag);
    if (!serialiser || serialiser->fromBuffer(buffer, size, used))
        return serialiser;
    failed = serialiser->hasFailed();
    delete serialiser;
    return nullptr;
}

bool IOObject::toFile(std::string const& path)
{
    // A reader never sees half an object, and a failed write leaves the old
    // file as it was.
    AtomicFile file;
    if (!file.open(path, true))
        return false;
    IOCon connection(file.stream());
    connection.write(static_cast<std::uint32_t>(getUID()));
    toIOCon(connection);
    if (connection.writeFailed()) {
        file.discard();
        return false;
    }
    return file.commit();
}

std::shared_ptr<IOObject> IOObject::fromFile(std::string const& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        return nullptr;
    IOCon connection(file);
    std::uint32_t uid = 0;
    connection.read(uid);
    if (connection.readAborted)
        return nullptr;
    std::shared_ptr<IOObject> object = sharedByUID(uid);
    if (object)
        object->fromIOCon(connection, false);
    // A body beyond the readers' limits is refused, not handed out cut; a
    // file that merely ends early gives what it holds.
    if (connection.readRefused)
        return nullptr;
    return object;
}

std::ostream& operator<<(std::ostream& stream, IOObject const& object)
{
    object.ostrOpHelper(stream, 0);
    return stream;
}

} // namespace qv2core

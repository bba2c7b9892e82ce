#include "engine/value/IOObject.h"

#include <mutex>
#include <typeinfo>

namespace qv2core {
namespace {

// The registry is filled while the library loads and read afterwards from any
// thread; the mutex only guards the rare late registration (tests, plug-ins).
struct Registry {
    std::mutex lock;
    std::unordered_map<unsigned int, IOObject::Creator> createMap;
    std::unordered_map<std::type_index, unsigned int> uidMap;
};

Registry& registry()
{
    static Registry* instance = new Registry; // lives until process exit, after every static user
    return *instance;
}

} // namespace

void IOObject::ostrOpHelper(std::ostream& stream, unsigned short const&) const
{
    stream << classIdf();
}

std::string IOObject::classIdf() const
{
    return typeid(*this).name();
}

unsigned int IOObject::getUID() const
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    auto found = r.uidMap.find(std::type_index(typeid(*this)));
    return found == r.uidMap.end() ? 0 : found->second;
}

bool IOObject::registerCreator(unsigned int uid, std::type_index type, Creator creator)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (r.createMap.count(uid))
        return false;
    r.createMap.emplace(uid, creator);
    r.uidMap[type] = uid;
    return true;
}

std::shared_ptr<IOObject> IOObject::sharedByUID(unsigned int const& uid)
{
    Creator creator = nullptr;
    {
        Registry& r = registry();
        std::lock_guard guard(r.lock);
        auto found = r.createMap.find(uid);
        if (found != r.createMap.end())
            creator = found->second;
    }
    return creator ? creator() : nullptr;
}

std::ostream& operator<<(std::ostream& stream, IOObject const& object)
{
    object.ostrOpHelper(stream, 0);
    return stream;
}

} // namespace qv2core

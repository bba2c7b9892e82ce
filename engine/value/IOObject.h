#pragma once

#include "engine/value/NodePool.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace qv2core {

class BaseSerialize;
class IOCon;

// Class UIDs with a name of their own; the other UIDs are literal numbers at
// their registration.
inline constexpr unsigned int PVALUE = 0;
inline constexpr unsigned int MESSAGE = 16;
inline constexpr unsigned int SYSCALL = 19;
inline constexpr unsigned int MACRO = 32;
inline constexpr unsigned int EVENT = 33;

// Root of every engine class whose objects are stored or sent. A 32-bit class
// UID names each such class in files and on the wire; the registry creates an
// empty object from a UID and tells the UID of an object's class. An object
// travels as its class UID followed by its body, in one of two forms: the
// stream form (toIOCon / fromIOCon, files and stream connections) or the
// buffer form (getSerializer, gate transfers). Each form is read back only by
// its own reader.
class IOObject {
public:
    using Creator = std::shared_ptr<IOObject> (*)();

    virtual ~IOObject() = default;

    virtual void ostrOpHelper(std::ostream& stream, unsigned short const& level) const;
    // Writes the class UID and the stream-form body into the file at `path`,
    // replacing it atomically (mode 0600); false when the file could not be
    // written completely, or the body is beyond what a reader takes (the
    // file is then left as it was).
    virtual bool toFile(std::string const& path);
    virtual std::string classIdf() const;
    virtual unsigned int getUID() const;
    // The body in the stream form.
    virtual void toIOCon(IOCon& connection) const = 0;
    virtual void fromIOCon(IOCon& connection, bool flag) = 0;
    // A new buffer-form serialiser of the body, owned by the caller; none
    // (null) when the class has no buffer form.
    virtual BaseSerialize* getSerializer(bool const& flag);
    // Reads the buffer-form body from `buffer` + `used` as far as the
    // buffer goes, as the serialiser would: null once it is read whole (or
    // failed: `failed` is then set), otherwise the serialiser, owned by the
    // caller, that goes on with the rest. Classes whose body mostly lies
    // whole in one buffer read it without making their serialiser.
    virtual BaseSerialize* readFromBuffer(bool flag, char const* buffer, unsigned long size, unsigned long& used,
                                          bool& failed);

    // Whether readers take the object: its texts, counts and nesting lie
    // within their limits (BaseSerialize.h). Found by writing the stream form
    // into nothing, so a sender can refuse an object before any of it leaves.
    bool withinReaderLimits() const;

    // The object a file written by toFile holds; empty when the file cannot
    // be opened, its class UID cannot be read or is not registered, or its
    // body is beyond what a reader takes (IOCon::readRefused).
    static std::shared_ptr<IOObject> fromFile(std::string const& path);

    template <class T>
    static bool registerClass(unsigned int const& uid)
    {
        static_assert(std::is_base_of_v<IOObject, T>);
        return registerCreator(uid, std::type_index(typeid(T)), &createShared<T>);
    }

    // The object and its count block are one pool block where they fit one:
    // every message taken in from a gate is made here and let go of soon.
    template <class T>
    static std::shared_ptr<IOObject> createShared()
    {
        return std::allocate_shared<T>(PoolAllocator<T>());
    }

    static std::shared_ptr<IOObject> sharedByUID(unsigned int const& uid);

    // Makes the object that stands for a driver of class `uid` (4096 and up)
    // when a stream connection reads one with stubUnknownDrivers set
    // (IOCon::readObjPtr). Drivers live above the values: the engine's
    // assembly registers their stub when the library loads.
    using StubCreator = std::shared_ptr<IOObject> (*)(unsigned int uid);
    static void registerDriverStub(StubCreator creator);
    // The stub for `uid`; empty while none is registered.
    static std::shared_ptr<IOObject> driverStub(unsigned int uid);

private:
    static bool registerCreator(unsigned int uid, std::type_index type, Creator creator);
};

std::ostream& operator<<(std::ostream& stream, IOObject const& object);

// Base of every engine object that hands out shares of itself.
class SharedObject : public virtual std::enable_shared_from_this<SharedObject>, public virtual IOObject {
};

} // namespace qv2core

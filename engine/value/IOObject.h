#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace qv2core {

// Class UIDs with a name of their own; the other UIDs are literal numbers at
// their registration.
inline constexpr unsigned int PVALUE = 0;
inline constexpr unsigned int MESSAGE = 16;
inline constexpr unsigned int SYSCALL = 19;
inline constexpr unsigned int MACRO = 32;
inline constexpr unsigned int EVENT = 33;

// Root of every engine class whose objects are stored or sent. A 32-bit class
// UID names each such class in files and on the wire; the registry creates an
// empty object from a UID and tells the UID of an object's class.
class IOObject {
public:
    using Creator = std::shared_ptr<IOObject> (*)();

    virtual ~IOObject() = default;

    virtual void ostrOpHelper(std::ostream& stream, unsigned short const& level) const;
    virtual std::string classIdf() const;
    virtual unsigned int getUID() const;

    template <class T>
    static bool registerClass(unsigned int const& uid)
    {
        static_assert(std::is_base_of_v<IOObject, T>);
        return registerCreator(uid, std::type_index(typeid(T)), &createShared<T>);
    }

    template <class T>
    static std::shared_ptr<IOObject> createShared()
    {
        return std::make_shared<T>();
    }

    static std::shared_ptr<IOObject> sharedByUID(unsigned int const& uid);

private:
    static bool registerCreator(unsigned int uid, std::type_index type, Creator creator);
};

std::ostream& operator<<(std::ostream& stream, IOObject const& object);

// Base of every engine object that hands out shares of itself.
class SharedObject : public virtual std::enable_shared_from_this<SharedObject>, public virtual IOObject {
};

} // namespace qv2core

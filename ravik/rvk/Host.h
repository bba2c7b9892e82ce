#pragma once

#include "ravik/rvk/Module.h"
#include "ravik/rvk/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rvk {

// The host the plug-in runs in: the framework's registry of classes, object
// creation by class name, introspection, the modal message box and timers.
// The desktop application's host sits on the toolkit (QtHost); the engine
// node and engine tests use a plain one (PlainHost). All calls come from the
// host's main thread.
class Host {
public:
    virtual ~Host() = default;

    // The host the plug-in was entered with; null before.
    static Host* current();
    static void setCurrent(Host* host);

    virtual void registerModule(ModuleDefinition module) = 0;
    virtual ModuleRegistry const& modules() const = 0;
    // A module class or one of the host's own classes, by name; null for
    // an unknown name.
    virtual ClassDefinition const* findClass(std::string_view name) const;
    // Whether a class of that name can be made.
    virtual bool hasClass(std::string_view name) const = 0;
    // A new object of the named class made with its parameterless
    // constructor; null for an unknown class or one that cannot be made.
    virtual std::shared_ptr<Object> createInstance(std::string_view name) = 0;
    // The introspection of an object's class; null when the host knows none.
    virtual std::shared_ptr<TypeDescription const> typeOf(Object& object) = 0;
    // typeOf of the current host: the type-information function that the
    // application hands to RI20.RavikObject.TypeInfo.
    static std::shared_ptr<TypeDescription const> currentTypeOf(Object& object);
    // The method of the object's class that the declaration names (by name
    // and number of parameters); null when there is none.
    MethodDescription const* loadObjectMethod(Object& object, std::string_view declaration);
    // Shows a modal message box.
    virtual void messageBox(std::string const& text) = 0;

    using TimerId = std::uint64_t;
    // Runs `action` once on the main thread after `milliseconds`.
    virtual TimerId startTimer(int milliseconds, std::function<void()> action) = 0;
    virtual void stopTimer(TimerId id) = 0;
    // Runs `action` on the main thread as soon as it is free; callable from
    // any thread. False when this host cannot, and the caller relies on its
    // timers instead.
    virtual bool post(std::function<void()> action)
    {
        (void)action;
        return false;
    }
    using WatchId = std::uint64_t;
    // Runs `readable` on the main thread, from the host's loop, whenever the
    // descriptor `fd` has bytes to read (or has reached its end), until
    // unwatched. Lets a gate read on the main thread without a thread of its
    // own in between. 0 when this host cannot watch descriptors.
    virtual WatchId watchReadable(int fd, std::function<void()> readable)
    {
        (void)fd;
        (void)readable;
        return 0;
    }
    virtual void unwatch(WatchId id) { (void)id; }
    // The folder the user picks in the host's folder dialog (a FolderItem);
    // none when cancelled or when the host has no such dialog.
    virtual std::shared_ptr<Object> selectFolder() { return nullptr; }

    // Offers a class of the application (one outside every module) under a
    // plain name; hasClass and createInstance find it.
    void addClass(std::string name, std::function<std::shared_ptr<Object>()> create);

protected:
    // The added class of that name; null when there is none.
    std::function<std::shared_ptr<Object>()> const* addedClass(std::string_view name) const;

private:
    std::vector<std::pair<std::string, std::function<std::shared_ptr<Object>()>>> added_;
};

} // namespace rvk

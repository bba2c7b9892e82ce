#pragma once

#include "ravik/core/Variant.h"
#include "ravik/rvk/Host.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace ravik {

class TypeInfo;

// The desktop application's host of the plug-in: the module registry, the
// framework classes by name, introspection through the framework's type
// information and through QMetaObject (for QObject classes: properties that
// are not SCRIPTABLE count as not public), message boxes through Dialogs and
// timers on the Qt event loop.
class QtHost : public rvk::Host {
public:
    QtHost();
    ~QtHost() override;

    void registerModule(rvk::ModuleDefinition module) override { registry_.add(std::move(module)); }
    rvk::ModuleRegistry const& modules() const override { return registry_; }
    bool hasClass(std::string_view name) const override;
    std::shared_ptr<rvk::Object> createInstance(std::string_view name) override;
    std::shared_ptr<rvk::TypeDescription const> typeOf(rvk::Object& object) override;
    void messageBox(std::string const& text) override;
    TimerId startTimer(int milliseconds, std::function<void()> action) override;
    void stopTimer(TimerId id) override;
    // Queues the action on the application's event loop (any thread).
    bool post(std::function<void()> action) override;
    // A socket notifier on the application's event loop.
    WatchId watchReadable(int fd, std::function<void()> readable) override;
    void unwatch(WatchId id) override;

    // Framework values across the plug-in interface: framework objects are
    // seen through adapters, plug-in objects through handles, so either
    // way back gives the object itself.
    static rvk::Variant toPlugin(Variant const& value);
    static Variant fromPlugin(rvk::Variant const& value);
    // A QObject offered to the plug-in (introspected through its
    // QMetaObject).
    static std::shared_ptr<rvk::Object> wrap(std::shared_ptr<QObject> object);
    // The framework object behind an adapter; null for any other object.
    static std::shared_ptr<Object> frameworkObject(rvk::Object const& object);

private:
    TypeInfo const* frameworkClass(std::string_view name) const;

    // A Qt timer with the action of the host timer it runs now. Timers are
    // made once and used again: a pump re-armed after every message would
    // otherwise make, connect and delete one each time.
    struct TimerSlot;
    void fire(TimerSlot& slot);

    rvk::ModuleRegistry registry_;
    std::vector<std::unique_ptr<TimerSlot>> timerSlots_;
    std::vector<TimerSlot*> idleTimers_;
    std::map<TimerId, TimerSlot*> timers_;
    TimerId nextTimer_ = 1;
    std::map<WatchId, std::unique_ptr<QSocketNotifier>> watches_;
    WatchId nextWatch_ = 1;
};

} // namespace ravik

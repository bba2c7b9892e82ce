#pragma once

#include "ravik/rvk/Host.h"

#include <poll.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace rvk {

// The framework's Dictionary without a toolkit: keys in insertion order,
// texts compared without regard to letter case, numbers by value.
class PlainDictionary : public Object, public DictionaryAccess {
public:
    std::string className() const override { return "Dictionary"; }
    std::int64_t KeyCount() const override { return static_cast<std::int64_t>(entries_.size()); }
    std::vector<Variant> Keys() const override;
    Variant Value(Variant const& key) const override;
    void Value(Variant const& key, Variant const& value) override;
    std::shared_ptr<TypeDescription const> describe() const override;

private:
    std::vector<std::pair<Variant, Variant>>::const_iterator find(Variant const& key) const;
    std::vector<std::pair<Variant, Variant>> entries_;
};

// The framework's Timer without a toolkit: its Action runs from the host's
// loop after Period milliseconds while RunMode is not Off (1 once, 2
// repeatedly).
class PlainTimer : public Object {
public:
    ~PlainTimer() override;
    std::string className() const override { return "Timer"; }
    std::shared_ptr<TypeDescription const> describe() const override;

    std::int64_t period() const { return period_; }
    void setPeriod(std::int64_t milliseconds);
    std::int64_t runMode() const { return runMode_; }
    void setRunMode(std::int64_t mode);
    void reset();

    std::function<void(PlainTimer&)> action;

private:
    using Clock = std::chrono::steady_clock;
    void arm();
    void startWait(std::int64_t milliseconds);
    void waitEnded();
    std::int64_t period_ = 1000;
    std::int64_t runMode_ = 1;
    Host::TimerId pending_ = 0;
    // A reset while a wait is pending moves the deadline only; the wait
    // that ends before it waits again for the rest.
    Clock::time_point due_{};
    bool moved_ = false;
};

// The framework's FolderItem without a toolkit: a path (NativePath).
class PlainFolderItem : public Object {
public:
    explicit PlainFolderItem(std::string path = {}) : nativePath(std::move(path)) {}
    std::string className() const override { return "FolderItem"; }
    std::shared_ptr<TypeDescription const> describe() const override;
    std::string nativePath;
};

// A host without a toolkit for the engine node and engine tests: a registry
// of classes, a Dictionary and a Timer of its own, timers, posted actions and
// watched descriptors run by a plain loop (on the thread that made the
// host), and message boxes that are recorded instead of shown.
class PlainHost : public Host {
public:
    using Clock = std::chrono::steady_clock;

    PlainHost();
    ~PlainHost() override;

    void registerModule(ModuleDefinition module) override { registry_.add(std::move(module)); }
    ModuleRegistry const& modules() const override { return registry_; }
    bool hasClass(std::string_view name) const override;
    std::shared_ptr<Object> createInstance(std::string_view name) override;
    std::shared_ptr<TypeDescription const> typeOf(Object& object) override { return object.describe(); }
    void messageBox(std::string const& text) override { shownBoxes.push_back(text); }
    TimerId startTimer(int milliseconds, std::function<void()> action) override;
    void stopTimer(TimerId id) override;
    bool post(std::function<void()> action) override;
    WatchId watchReadable(int fd, std::function<void()> readable) override;
    void unwatch(WatchId id) override;
    std::shared_ptr<Object> selectFolder() override { return folderAnswer; }

    // Runs the actions of the watched descriptors found readable by the
    // last wait, every posted action and every timer that is due now; the
    // number run.
    std::size_t runDue();
    // Runs timers as they come due for the given time.
    void runFor(std::chrono::milliseconds span);
    // Waits until a timer is due, an action is posted or a watched
    // descriptor is readable, at most `limit`.
    void waitForWork(std::chrono::milliseconds limit);
    // The texts of the message boxes shown so far.
    std::vector<std::string> shownBoxes;
    // What the folder dialog answers.
    std::shared_ptr<Object> folderAnswer;

private:
    struct Pending {
        TimerId id;
        std::function<void()> action;
    };
    ModuleRegistry registry_;
    std::multimap<Clock::time_point, Pending> timers_;
    // The entry of the timer run last, for the next timer started: a timer
    // that waits again from its own action (as a moved deadline does)
    // takes no new memory.
    std::multimap<Clock::time_point, Pending>::node_type spareTimer_;
    TimerId nextId_ = 1;
    std::mutex postedLock_;
    std::vector<std::function<void()>> posted_;
    // Whether posted_ holds an action: the loop looks without the lock.
    std::atomic<bool> anyPosted_{false};
    // The room of the last list of posted actions run, for the next post.
    std::vector<std::function<void()>> postedRoom_;
    // What the loop's own thread posts while no post of another thread
    // waits: it comes before all of those, so it needs no lock.
    std::vector<std::function<void()>> loopPosted_;
    int wakeFd_ = -1;
    // Ends the loop's wait at the earliest deadline it was armed for.
    int timerFd_ = -1;
    std::optional<Clock::time_point> wakeArmed_;
    // When runDue last looked at the clock.
    Clock::time_point lookedAt_{};
    bool armWake(Clock::time_point due);
    // The poll list of a wait: the loop's own descriptors, then those of
    // the watches; listed anew when the watches change.
    std::vector<pollfd> handles_;
    std::vector<WatchId> handleIds_;
    bool handlesListed_ = false;
    // The thread that made the host runs its loop.
    std::thread::id loopThread_;
    struct Watch {
        int fd;
        std::shared_ptr<std::function<void()>> readable;
    };
    std::map<WatchId, Watch> watches_;
    // The watches the last wait found readable, run by the next runDue.
    std::vector<WatchId> readyWatches_;
    WatchId nextWatch_ = 1;
};

} // namespace rvk

#include "ravik/rvk/PlainHost.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <thread>
#include <utility>

namespace rvk {

namespace {

bool isText(Variant const& v)
{
    return v.Type() == Variant::TypeString;
}

// Texts without regard to letter case, numbers by value, other kinds by
// identity; keys of different kinds never match.
bool sameKey(Variant const& a, Variant const& b)
{
    if (isText(a) || isText(b))
        return isText(a) && isText(b) && sameName(a.StringValue(), b.StringValue());
    if (a.IsObject() || b.IsObject() || a.IsArray() || b.IsArray())
        return a == b;
    return a.DoubleValue() == b.DoubleValue();
}

} // namespace

std::vector<std::pair<Variant, Variant>>::const_iterator PlainDictionary::find(Variant const& key) const
{
    return std::find_if(entries_.begin(), entries_.end(), [&](auto const& e) { return sameKey(e.first, key); });
}

std::vector<Variant> PlainDictionary::Keys() const
{
    std::vector<Variant> keys;
    for (auto const& e : entries_)
        keys.push_back(e.first);
    return keys;
}

Variant PlainDictionary::Value(Variant const& key) const
{
    auto it = find(key);
    return it == entries_.end() ? Variant() : it->second;
}

void PlainDictionary::Value(Variant const& key, Variant const& value)
{
    auto it = find(key);
    if (it == entries_.end())
        entries_.emplace_back(key, value);
    else
        entries_[static_cast<std::size_t>(it - entries_.begin())].second = value;
}

std::shared_ptr<TypeDescription const> PlainDictionary::describe() const
{
    static auto const type = [] {
        auto t = std::make_shared<TypeDescription>();
        t->name = "Dictionary";
        PropertyDescription count;
        count.name = "KeyCount";
        count.typeName = "Int64";
        count.get = [](Object& o) { return Variant(static_cast<PlainDictionary&>(o).KeyCount()); };
        t->properties.push_back(count);
        MethodDescription hasKey;
        hasKey.name = "HasKey";
        hasKey.parameterTypes = {"Variant"};
        hasKey.returnType = "Boolean";
        hasKey.invoke = [](Object* self, std::vector<Variant> const& args) {
            auto& d = static_cast<PlainDictionary&>(*self);
            return Variant(!args.empty() && d.find(args[0]) != d.entries_.end());
        };
        t->methods.push_back(hasKey);
        return t;
    }();
    return type;
}

PlainTimer::~PlainTimer()
{
    if (pending_ && Host::current())
        Host::current()->stopTimer(pending_);
}

void PlainTimer::setPeriod(std::int64_t milliseconds)
{
    period_ = milliseconds;
    arm();
}

void PlainTimer::setRunMode(std::int64_t mode)
{
    runMode_ = mode;
    arm();
}

void PlainTimer::reset()
{
    // Reset after every message by the engine's pump: a pending host timer
    // is kept and only the deadline moves.
    if (pending_ && runMode_ != 0) {
        due_ = Clock::now() + std::chrono::milliseconds(period_);
        moved_ = true;
        return;
    }
    arm();
}

void PlainTimer::arm()
{
    Host* host = Host::current();
    if (!host)
        return;
    if (pending_)
        host->stopTimer(pending_);
    pending_ = 0;
    moved_ = false;
    if (runMode_ == 0)
        return;
    due_ = Clock::now() + std::chrono::milliseconds(period_);
    startWait(period_);
}

void PlainTimer::startWait(std::int64_t milliseconds)
{
    Host* host = Host::current();
    if (!host)
        return;
    std::weak_ptr<Object> self = weak_from_this();
    pending_ = host->startTimer(static_cast<int>(milliseconds), [self] {
        if (auto timer = std::static_pointer_cast<PlainTimer>(self.lock()))
            timer->waitEnded();
    });
}

void PlainTimer::waitEnded()
{
    pending_ = 0;
    if (std::exchange(moved_, false)) {
        auto const left = due_ - Clock::now();
        if (left > Clock::duration::zero()) {
            // Whole milliseconds, rounded up: never before the deadline.
            auto const wait = std::chrono::ceil<std::chrono::milliseconds>(left);
            startWait(wait.count());
            return;
        }
    }
    if (runMode_ == 1)
        runMode_ = 0;
    else
        arm();
    if (action)
        action(*this);
}

std::shared_ptr<TypeDescription const> PlainTimer::describe() const
{
    static auto const type = [] {
        auto t = std::make_shared<TypeDescription>();
        t->name = "Timer";
        PropertyDescription period;
        period.name = "Period";
        period.typeName = "Int64";
        period.get = [](Object& o) { return Variant(static_cast<PlainTimer&>(o).period()); };
        period.set = [](Object& o, Variant const& v) { static_cast<PlainTimer&>(o).setPeriod(v.Int64Value()); };
        t->properties.push_back(period);
        PropertyDescription mode;
        mode.name = "RunMode";
        mode.typeName = "RunModes";
        mode.isEnum = true;
        mode.get = [](Object& o) { return Variant(static_cast<PlainTimer&>(o).runMode()); };
        mode.set = [](Object& o, Variant const& v) { static_cast<PlainTimer&>(o).setRunMode(v.Int64Value()); };
        t->properties.push_back(mode);
        MethodDescription reset;
        reset.name = "Reset";
        reset.invoke = [](Object* self, std::vector<Variant> const&) {
            static_cast<PlainTimer*>(self)->reset();
            return Variant();
        };
        t->methods.push_back(reset);
        return t;
    }();
    return type;
}

std::shared_ptr<TypeDescription const> PlainFolderItem::describe() const
{
    static auto const type = [] {
        auto t = std::make_shared<TypeDescription>();
        t->name = "FolderItem";
        PropertyDescription path;
        path.name = "NativePath";
        path.typeName = "String";
        path.get = [](Object& o) { return Variant(static_cast<PlainFolderItem&>(o).nativePath); };
        t->properties.push_back(path);
        return t;
    }();
    return type;
}

PlainHost::PlainHost()
    : wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      timerFd_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)),
      loopThread_(std::this_thread::get_id())
{
}

PlainHost::~PlainHost()
{
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
    if (timerFd_ >= 0)
        ::close(timerFd_);
    if (Host::current() == this)
        Host::setCurrent(nullptr);
}

bool PlainHost::hasClass(std::string_view name) const
{
    return sameName(name, "Dictionary") || sameName(name, "Timer") || registry_.findClass(name) != nullptr ||
           addedClass(name) != nullptr;
}

std::shared_ptr<Object> PlainHost::createInstance(std::string_view name)
{
    if (sameName(name, "Dictionary"))
        return std::make_shared<PlainDictionary>();
    if (sameName(name, "Timer"))
        return std::make_shared<PlainTimer>();
    if (auto const* create = addedClass(name))
        return *create ? (*create)() : nullptr;
    ClassDefinition const* c = registry_.findClass(name);
    return c && c->create ? c->create() : nullptr;
}

Host::TimerId PlainHost::startTimer(int milliseconds, std::function<void()> action)
{
    TimerId const id = nextId_++;
    Clock::time_point const due = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    if (spareTimer_.empty()) {
        timers_.emplace(due, Pending{id, std::move(action)});
        return id;
    }
    spareTimer_.key() = due;
    spareTimer_.mapped() = Pending{id, std::move(action)};
    timers_.insert(std::move(spareTimer_));
    return id;
}

void PlainHost::stopTimer(TimerId id)
{
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.id == id) {
            timers_.erase(it);
            return;
        }
    }
}

bool PlainHost::post(std::function<void()> action)
{
    bool const fromLoop = std::this_thread::get_id() == loopThread_;
    if (fromLoop && !anyPosted_.load(std::memory_order_acquire)) {
        loopPosted_.push_back(std::move(action));
        return true;
    }
    {
        std::lock_guard lock(postedLock_);
        posted_.push_back(std::move(action));
        anyPosted_.store(true, std::memory_order_release);
    }
    // The loop's own thread finds its posts before it waits again.
    if (fromLoop)
        return true;
    // A full counter fails the write: a wake-up is pending anyway.
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wakeFd_, &one, sizeof one);
    return true;
}

Host::WatchId PlainHost::watchReadable(int fd, std::function<void()> readable)
{
    if (fd < 0 || !readable)
        return 0;
    WatchId const id = nextWatch_++;
    watches_.emplace(id, Watch{fd, std::make_shared<std::function<void()>>(std::move(readable))});
    handlesListed_ = false;
    return id;
}

void PlainHost::unwatch(WatchId id)
{
    if (watches_.erase(id) != 0)
        handlesListed_ = false;
}

bool PlainHost::armWake(Clock::time_point due)
{
    if (timerFd_ < 0)
        return false;
    if (wakeArmed_ && *wakeArmed_ <= due)
        return true;
    auto const since = std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch()).count();
    itimerspec at{};
    at.it_value.tv_sec = static_cast<time_t>(since / 1000000000);
    at.it_value.tv_nsec = static_cast<long>(since % 1000000000);
    if (at.it_value.tv_sec == 0 && at.it_value.tv_nsec == 0)
        at.it_value.tv_nsec = 1;
    if (::timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &at, nullptr) != 0)
        return false;
    wakeArmed_ = due;
    return true;
}

void PlainHost::waitForWork(std::chrono::milliseconds limit)
{
    // A post after this look wakes the wait through the wake-up descriptor.
    int timeout = !loopPosted_.empty() || anyPosted_.load(std::memory_order_acquire) ? 0 : -1;
    // A wait with a time-out arms a kernel timer on every call; the loop's
    // timer descriptor is armed only when an earlier deadline comes. A
    // timer due before the limit counted from the last run's look at the
    // clock comes before the limit counted from now: the wait ends at the
    // timer, without a look of its own (a deadline passed already ends it
    // at once through the descriptor).
    bool endsAtTimer = false;
    if (timeout != 0 && !timers_.empty() && timers_.begin()->first <= lookedAt_ + limit)
        endsAtTimer = armWake(timers_.begin()->first);
    if (timeout != 0 && !endsAtTimer) {
        Clock::time_point const now = Clock::now();
        Clock::time_point due = now + limit;
        if (!timers_.empty())
            due = std::min(due, timers_.begin()->first);
        if (due <= now)
            timeout = 0;
        else if (!armWake(due))
            timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
    }
    // The descriptors are handed to the kernel with each wait: a watched
    // descriptor may be closed by its owner's thread at any time, so the
    // loop keeps no registration of it there.
    if (!handlesListed_) {
        handles_.assign({{wakeFd_, POLLIN, 0}, {timerFd_, POLLIN, 0}});
        handleIds_.assign({0, 0});
        for (auto const& [id, watch] : watches_) {
            handles_.push_back({watch.fd, POLLIN, 0});
            handleIds_.push_back(id);
        }
        handlesListed_ = true;
    }
    readyWatches_.clear();
    if (::poll(handles_.data(), handles_.size(), timeout) <= 0)
        return;
    std::uint64_t value;
    if (handles_[0].revents & POLLIN)
        [[maybe_unused]] ssize_t taken = ::read(wakeFd_, &value, sizeof value);
    if (handles_[1].revents & POLLIN) {
        [[maybe_unused]] ssize_t taken = ::read(timerFd_, &value, sizeof value);
        wakeArmed_.reset();
    }
    for (std::size_t i = 2; i < handles_.size(); ++i)
        if (handles_[i].revents != 0)
            readyWatches_.push_back(handleIds_[i]);
}

std::size_t PlainHost::runDue()
{
    std::size_t run = 0;
    // A watch may end itself or another one while the ready ones run.
    std::vector<WatchId> ready;
    ready.swap(readyWatches_);
    for (WatchId id : ready) {
        auto found = watches_.find(id);
        if (found == watches_.end())
            continue;
        // Held here: the action may end its own watch.
        std::shared_ptr<std::function<void()>> const action = found->second.readable;
        (*action)();
        ++run;
    }
    // The lists go back empty, keeping their room for the next pass.
    ready.clear();
    if (readyWatches_.empty())
        readyWatches_.swap(ready);
    if (!loopPosted_.empty() || anyPosted_.load(std::memory_order_acquire)) {
        // The posts go on into the room of the last list run; an action
        // that runs the loop again takes its own. Both lists are taken
        // before any action runs: what an action posts waits for the next
        // run, and the loop's own posts came before the others.
        std::vector<std::function<void()>> actions = std::move(postedRoom_);
        actions.swap(loopPosted_);
        if (anyPosted_.load(std::memory_order_acquire)) {
            std::lock_guard lock(postedLock_);
            if (actions.empty()) {
                actions.swap(posted_);
            } else {
                std::move(posted_.begin(), posted_.end(), std::back_inserter(actions));
                posted_.clear();
            }
            anyPosted_.store(false, std::memory_order_relaxed);
        }
        for (auto& action : actions) {
            action();
            ++run;
        }
        actions.clear();
        postedRoom_ = std::move(actions);
    }
    // Only what is due now: a timer re-armed by its own action waits for
    // the next call.
    Clock::time_point const now = Clock::now();
    lookedAt_ = now;
    while (!timers_.empty() && timers_.begin()->first <= now) {
        auto entry = timers_.extract(timers_.begin());
        std::function<void()> action = std::move(entry.mapped().action);
        spareTimer_ = std::move(entry);
        action();
        ++run;
    }
    return run;
}

void PlainHost::runFor(std::chrono::milliseconds span)
{
    Clock::time_point const end = Clock::now() + span;
    for (;;) {
        runDue();
        Clock::time_point const now = Clock::now();
        if (now >= end)
            return;
        waitForWork(std::chrono::ceil<std::chrono::milliseconds>(end - now));
    }
}

} // namespace rvk

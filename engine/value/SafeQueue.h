#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

namespace qv2core {

// A bounded first-in first-out queue shared between threads, with waits in
// milliseconds. A normal send appends at the back and refuses when the queue
// is full; a priority send puts its item at the front and makes room by
// dropping the newest items. The gates carry their outgoing objects in one,
// as pairs of receiver address and shared object.
//
// One lock guards both sides: senders and takers can never block each other
// for good, whatever order they come in.
template <class T>
class SafeQueue {
public:
    // A capacity of 0 leaves normal sends no room; a priority send still
    // queues its one item.
    explicit SafeQueue(unsigned int capacity) : capacity_(capacity) {}
    virtual ~SafeQueue() = default;

    SafeQueue(SafeQueue const&) = delete;
    SafeQueue& operator=(SafeQueue const&) = delete;

    // Waits at most ms for room; false when none came (the item is not stored).
    virtual bool pushBack(T const& item, unsigned int ms) { return _pushBack(item, ms); }
    // Never waits and never fails: drops the newest items to make room.
    virtual bool pushFront(T const& item, unsigned int ms) { return _pushFront(item, ms); }
    // Waits at most ms for an item; false when none came (item is untouched).
    virtual bool getNext(T& item, unsigned int ms) { return _getNext(item, ms); }
    // Read without the lock: may be stale.
    virtual std::size_t size() { return _size(); }

private:
    bool _pushBack(T const& item, unsigned int ms)
    {
        std::unique_lock guard(lock_);
        if (!roomReady_.wait_for(guard, std::chrono::milliseconds(ms),
                                 [this] { return items_.size() < capacity_; }))
            return false;
        items_.push_back(item);
        count_.store(items_.size());
        guard.unlock();
        itemReady_.notify_one();
        return true;
    }

    bool _pushFront(T const& item, unsigned int)
    {
        std::unique_lock guard(lock_);
        while (!items_.empty() && items_.size() >= capacity_)
            items_.pop_back();
        items_.push_front(item);
        count_.store(items_.size());
        guard.unlock();
        itemReady_.notify_one();
        return true;
    }

    bool _getNext(T& item, unsigned int ms)
    {
        std::unique_lock guard(lock_);
        if (!itemReady_.wait_for(guard, std::chrono::milliseconds(ms),
                                 [this] { return !items_.empty(); }))
            return false;
        item = std::move(items_.front());
        items_.pop_front();
        count_.store(items_.size());
        guard.unlock();
        roomReady_.notify_one();
        return true;
    }

    std::size_t _size() const { return count_.load(); }

    unsigned int const capacity_;
    std::mutex lock_;
    std::condition_variable itemReady_;
    std::condition_variable roomReady_;
    std::deque<T> items_;
    std::atomic<std::size_t> count_{0};
};

} // namespace qv2core

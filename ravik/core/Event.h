#pragma once

#include <functional>
#include <type_traits>
#include <utility>

namespace ravik {

template <class Signature>
class Event;

// An event of a window or control. It has at most one handler, attached at
// run time or by the window that builds the control; raising an event that
// has no handler gives the result type's default (false, 0, nothing).
template <class R, class... Args>
class Event<R(Args...)> {
public:
    using Handler = std::function<R(Args...)>;

    void AddHandler(Handler handler) { handler_ = std::move(handler); }
    void RemoveHandler() { handler_ = nullptr; }
    bool IsHandled() const { return bool(handler_); }

    R Raise(Args... args) const
    {
        if (!handler_) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        // A copy, so that a handler may replace itself while it runs.
        Handler const handler = handler_;
        return handler(std::forward<Args>(args)...);
    }

private:
    Handler handler_;
};

} // namespace ravik

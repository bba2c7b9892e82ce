#pragma once

#include "ravik/core/Timer.h"

#include <functional>
#include <memory>

class CPageElement;

// The error watch of one page element: a framework timer that, when it
// fires, marks its element as in error (isError) and then runs its expiry
// step, if it has one (the canvas that armed it repaints there). It refers
// to its element without keeping it alive, so a timer that outlives its
// element fires into nothing.
class CTimer : public ravik::Timer {
    RAVIK_OBJECT
public:
    CTimer();

    std::shared_ptr<CPageElement> element() const { return element_.lock(); }
    void element(std::shared_ptr<CPageElement> const& element) { element_ = element; }
    void whenExpired(std::function<void()> step) { expired_ = std::move(step); }

private:
    std::weak_ptr<CPageElement> element_;
    std::function<void()> expired_;
};

#pragma once

#include "ravik/core/Timer.h"

#include <memory>

class CPageElement;

// The error watch of one page element: a framework timer that, when it
// fires, marks its element as in error (isError) and does nothing else. It
// refers to its element without keeping it alive, so a timer that outlives
// its element fires into nothing.
class CTimer : public ravik::Timer {
    RAVIK_OBJECT
public:
    CTimer();

    std::shared_ptr<CPageElement> element() const { return element_.lock(); }
    void element(std::shared_ptr<CPageElement> const& element) { element_ = element; }

private:
    std::weak_ptr<CPageElement> element_;
};

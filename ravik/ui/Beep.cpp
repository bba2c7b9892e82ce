/*
 * Sounds the alert through QApplication or, while one is set, calls the single hook kept in a
 * function-local static.
 */
#include "ravik/ui/Beep.h"

#include <QApplication>

namespace ravik {

namespace {

std::function<void()>& beepHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

void Beep()
{
    if (std::function<void()> const& hook = beepHook())
        hook();
    else
        QApplication::beep();
}

void SetBeepHook(std::function<void()> hook)
{
    beepHook() = std::move(hook);
}

} // namespace ravik

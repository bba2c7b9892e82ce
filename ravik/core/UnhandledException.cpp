/*
 * Turns whatever escapes an event handler into a RuntimeException for a single installed handler;
 * without a handler, or when it declines, the failure is logged and the event loop is asked to end
 * with code 1.
 */
#include "ravik/core/UnhandledException.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <new>
#include <stdexcept>

namespace ravik {

namespace {

UnhandledExceptionHandler& installedHandler()
{
    static UnhandledExceptionHandler handler;
    return handler;
}

void deliver(RuntimeException const& e) noexcept
{
    // Stays false when the handler throws, so its own failure also leads to the log line and the
    // exit.
    bool handled = false;
    try {
        if (installedHandler())
            handled = installedHandler()(e);
    } catch (...) {
        // A failing handler must not take the event loop down with it.
        qCritical("the unhandled-exception handler failed itself");
    }
    if (!handled) {
        qCritical("unhandled exception: %s", e.what());
        if (QCoreApplication::instance())
            QCoreApplication::exit(1);
    }
}

} // namespace

void SetUnhandledExceptionHandler(UnhandledExceptionHandler handler)
{
    installedHandler() = std::move(handler);
}

// An empty function counts as a failure too: calling it throws std::bad_function_call, which
// arrives as a RuntimeException.
bool Guard(std::function<void()> const& handler) noexcept
{
    try {
        handler();
        return true;
    } catch (RuntimeException const& e) {
        deliver(e);
    } catch (std::bad_alloc const&) {
        deliver(OutOfMemoryException(QStringLiteral("out of memory")));
    } catch (std::out_of_range const& e) {
        deliver(OutOfBoundsException(QString::fromLocal8Bit(e.what())));
    } catch (std::exception const& e) {
        deliver(RuntimeException(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        deliver(RuntimeException(QStringLiteral("unknown exception")));
    }
    return false;
}

} // namespace ravik

#pragma once

#include "ravik/core/Exceptions.h"

#include <functional>

namespace ravik {

// The application's handler of exceptions that nothing else caught. It
// answers true when the exception counts as handled and the program goes on.
using UnhandledExceptionHandler = std::function<bool(RuntimeException const&)>;

void SetUnhandledExceptionHandler(UnhandledExceptionHandler handler);

// Runs an event handler so that no exception leaves it: a RuntimeException
// goes to the application's handler; standard exceptions are carried over as
// the framework's (bad_alloc as OutOfMemoryException, out_of_range as
// OutOfBoundsException, others as RuntimeException). When there is no
// handler, or it answers false, the exception is written to the error output
// and the application is asked to quit. Returns false when an exception was
// caught.
bool Guard(std::function<void()> const& handler) noexcept;

} // namespace ravik

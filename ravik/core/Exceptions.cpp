/*
 * Captures raw return addresses when an exception is made and leaves the costlier step of naming
 * them to the first Stack() call, which keeps the text for later calls. SetStack() puts given text
 * in their place.
 */
#include "ravik/core/Exceptions.h"

#include <execinfo.h>

#include <cstdlib>

namespace ravik {

namespace {
constexpr int MaxFrames = 64;
}

RuntimeException::RuntimeException(QString message, int errorNumber)
    : message_(std::move(message))
    , errorNumber_(errorNumber)
    , what_(message_.toUtf8())
{
    // Of a deeper stack, only the innermost frames are kept.
    frames_.resize(MaxFrames);
    int const count = ::backtrace(frames_.data(), MaxFrames);
    // The first frame is this constructor itself; it tells the reader nothing.
    frames_.resize(count > 0 ? count : 0);
    if (!frames_.empty())
        frames_.erase(frames_.begin());
}

RuntimeException::~RuntimeException() = default;

QStringList RuntimeException::Stack() const
{
    if (!stackResolved_) {
        // Set before the lookup, so a failed one is not tried again and the list stays empty.
        stackResolved_ = true;
        if (!frames_.empty()) {
            char** symbols = ::backtrace_symbols(frames_.data(), static_cast<int>(frames_.size()));
            if (symbols) {
                for (size_t i = 0; i < frames_.size(); ++i)
                    stackText_.append(QString::fromLocal8Bit(symbols[i]));
                // The strings lie in the same block as the array, so this one call frees them all.
                std::free(symbols);
            }
        }
    }
    return stackText_;
}

void RuntimeException::SetStack(QStringList frames)
{
    stackText_ = std::move(frames);
    stackResolved_ = true;
    frames_.clear();
}

char const* RuntimeException::what() const noexcept
{
    // Points into the text converted at construction, so nothing is allocated here; it is valid as
    // long as the exception lives.
    return what_.constData();
}

} // namespace ravik

#pragma once

#include "engine/value/TimedMutex.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <streambuf>
#include <string>
#include <thread>

namespace qv2core {

// A character stream buffer that collects text in memory for other threads
// to fetch. It never exposes a put or get area, so every write reaches it
// through its overrides, and it reads only by draining. Every operation takes
// a timed lock for at most 50 ms and gives up (dropping the write) when it
// cannot get it; the thread that holds the lock may write without waiting.
class protStringBuffer : public std::basic_streambuf<char> {
public:
    static constexpr std::size_t Limit = 500000;
    static constexpr char const* OverflowText = "Log-Buffer size overflow occured";
    static constexpr char const* NoLockText = "no lock to log mutex";
    static constexpr std::chrono::milliseconds LockTimeout{50};

    protStringBuffer() = default;
    ~protStringBuffer() override = default;

    // Number of characters collected; 0 when the lock could not be taken.
    std::size_t size();
    // All collected text, emptying the buffer; NoLockText (and nothing
    // emptied) when the lock could not be taken.
    std::string str();

protected:
    std::basic_streambuf<char>* setbuf(char* buffer, std::streamsize length) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
    int sync() override;
    std::streamsize xsgetn(char* destination, std::streamsize count) override;
    int_type underflow() override;
    int_type uflow() override;
    int_type pbackfail(int_type c) override;
    std::streamsize xsputn(char const* source, std::streamsize count) override;
    int_type overflow(int_type c) override;

    // Holds the lock for one operation, or not at all when the calling
    // thread holds it already.
    class Access {
    public:
        explicit Access(protStringBuffer& buffer);
        ~Access();
        Access(Access const&) = delete;
        Access& operator=(Access const&) = delete;
        bool granted() const { return granted_; }

    private:
        protStringBuffer& buffer_;
        bool granted_ = false;
        bool locked_ = false;
    };

    TimedMutex lock_;
    std::string text_;
    std::atomic<std::thread::id> owner_{};
};

namespace putils {

// The engine's one log buffer; the host makes it the buffer of std::clog and
// std::cerr. It is never destroyed, so that a stream still pointing at it
// during process exit stays usable.
extern protStringBuffer& myBuf;

} // namespace putils

} // namespace qv2core

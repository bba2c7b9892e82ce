#include "engine/value/SpareTexts.h"

#include "engine/value/Register.h"

#include <algorithm>
#include <cstdlib>

namespace qv2core::sparetexts {

thread_local ThreadTexts threadTexts __attribute__((tls_model("initial-exec")));

namespace {

// Frees the thread's spare texts when the thread ends; texts dropped on it
// after that are freed at once.
struct SpareReleaser {
    SpareReleaser() { threadTexts.armed = true; }
    void arm() const {}
    ~SpareReleaser()
    {
        ThreadTexts& t = threadTexts;
        t.closed = true;
        while (t.count > 0)
            freeText(t.spare[--t.count]);
        std::free(t.spare);
        t.spare = nullptr;
        t.size = 0;
    }
};

thread_local SpareReleaser spareReleaser;

} // namespace

bool keepGrowing(std::string* text) noexcept
{
    ThreadTexts& t = threadTexts;
    if (t.closed)
        return false;
    if (!t.armed)
        spareReleaser.arm(); // the first use constructs it, which ties it to the thread's end
    std::size_t const limit = std::min<std::size_t>(MaxKept, std::max<std::uint64_t>(FirstSize, t.made));
    if (t.size >= limit)
        return false;
    std::size_t const size = std::min<std::size_t>(limit, t.size ? 2 * std::size_t(t.size) : FirstSize);
    void* spare = std::realloc(t.spare, size * sizeof(std::string*));
    if (!spare)
        return false;
    t.spare = static_cast<std::string**>(spare);
    // keep() reads the places above the count as hints.
    std::fill(t.spare + t.size, t.spare + size, nullptr);
    t.size = static_cast<std::uint32_t>(size);
    t.spare[t.count++] = text;
    return true;
}

} // namespace qv2core::sparetexts

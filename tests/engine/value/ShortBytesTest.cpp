#include "engine/value/ShortBytes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

using namespace qv2core;

// Every length is copied whole, from any alignment, and nothing beside the
// `n` bytes of the target is written: the in-place copies move overlapping
// words, so a word placed one byte off shows as a wrong or a spilled byte.
TEST(ShortBytes, CopiesExactlyTheBytesOfEveryLength)
{
    struct Copy {
        char const* name;
        void (*copy)(char*, char const*, std::size_t);
    };
    Copy const copies[] = {
        {"copy", [](char* to, char const* from, std::size_t n) { shortbytes::copy(to, from, n); }},
        {"copyText", [](char* to, char const* from, std::size_t n) { shortbytes::copyText(to, from, n); }},
        {"copyPath", [](char* to, char const* from, std::size_t n) { shortbytes::copyPath(to, from, n); }},
    };
    for (Copy const& c : copies) {
        SCOPED_TRACE(c.name);
        for (std::size_t n = 0; n <= 130; ++n) {
            for (std::size_t offset : {0u, 1u, 7u}) {
                std::string from(offset + n, '\0');
                for (std::size_t i = 0; i < from.size(); ++i)
                    from[i] = static_cast<char>(0x41 + (i * 37 + n) % 191);
                std::string to(offset + n + 32, '#');
                c.copy(to.data() + offset, from.data() + offset, n);
                EXPECT_EQ(to.substr(0, offset), std::string(offset, '#')) << n << " bytes at " << offset;
                EXPECT_EQ(to.substr(offset, n), from.substr(offset)) << n << " bytes at " << offset;
                EXPECT_EQ(to.substr(offset + n), std::string(32, '#')) << n << " bytes at " << offset;
            }
        }
    }
}

// The "SetLeds" handler built from the change map's numbers against the
// tree of the same map's script text: print form, both units (what the
// device gets) and the stored form (what the recorder keeps) are the same
// for every kind of frame, and every map the numbers cannot carry is left
// to the text.

#include "designer/leddesign/CCell.h"
#include "designer/leddesign/CGrid.h"
#include "designer/leddesign/LedScripts.h"
#include "designer/leddesign/SetLedsTree.h"
#include "engine/script/IExec.h"
#include "engine/script/KeptProgram.h"
#include "ravik/core/Dictionary.h"
#include "tests/designer/leddesign/LedBuilders.h"
#include "tests/support/ScriptForms.h"
#include "tests/support/SerialBytes.h"

#include <gtest/gtest.h>

#include <random>

using ledtest::cell;
using ledtest::changes;
using qvtest::codeOf;
using qvtest::hex;
using qvtest::printed;

namespace {

using qv2core::PNewValue;

// A 32-wide layout of `count` LEDs, LED n in colour(n); cells for which
// `lit` is false are left out.
std::shared_ptr<CGrid> frame(int count, std::function<std::uint32_t(int)> const& colour,
                             std::function<bool(int)> const& lit = [](int) { return true; },
                             std::int64_t brightness = 100)
{
    auto grid = std::make_shared<CGrid>();
    grid->brightness = brightness;
    for (int n = 0; n < count; ++n)
        if (lit(n))
            grid->Cell(cell(n / 32, n % 32, n, colour(n)));
    return grid;
}

// The program a send compiles and keeps on the tree.
std::string sentCode(PNewValue const& tree)
{
    PNewValue program = qv2core::KeptProgram::compile(tree, true);
    return program.Type() == qv2core::V_BINEXEC ? dynamic_cast<qv2core::IExec&>(*program.data.exec).getCode()
                                                : "<no program>";
}

// Each tree built is let go of before the next is: the next build takes
// its block over.
void expectTheScriptsTree(QString const& driver, ravik::Dictionary const& map, std::string const& what)
{
    PNewValue const built = LedScripts::SetLedsTree(driver, map);
    PNewValue const read(LedScripts::SetLedsScript(driver, map).toStdString());
    ASSERT_EQ(built.Type(), qv2core::V_BLOCK) << what;
    ASSERT_EQ(read.Type(), qv2core::V_BLOCK) << what;
    EXPECT_EQ(hex(sentCode(built)), hex(sentCode(read))) << what;
    EXPECT_EQ(printed(built), printed(read)) << what;
    EXPECT_EQ(hex(codeOf(built)), hex(codeOf(read))) << what;
    EXPECT_EQ(hex(codeOf(built, false)), hex(codeOf(read, false))) << what;
    EXPECT_EQ(hex(qvtest::streamForm(built)), hex(qvtest::streamForm(read))) << what;
}

} // namespace

TEST(LedScriptsTreeTest, EveryKindOfFrameBuildsTheTreeOfItsScript)
{
    std::mt19937 random(1024);
    auto const anyColour = [&](int) { return std::uint32_t(random() & 0xFFFFFF); };
    struct Frame {
        char const* what;
        std::shared_ptr<CGrid> now;
        std::shared_ptr<CGrid> before;
    };
    std::vector<Frame> const frames = {
        {"one LED", frame(1, [](int) { return 0x123456u; }), nullptr},
        {"LED 0 in colour 0", frame(1, [](int) { return 0u; }), nullptr},
        {"all 1,024 LEDs, each its own colour", frame(1024, [](int n) { return std::uint32_t(n + 1) * 16381u; }),
         nullptr},
        {"random colours, 700 LEDs", frame(700, anyColour), nullptr},
        {"three colours in groups", frame(1024, [](int n) { return std::uint32_t((n % 3 + 1) * 0x405060); }),
         nullptr},
        {"LEDs gone dark first, the rest unchanged or new",
         frame(300, [](int n) { return n % 2 ? 0xFF0000u : 0x00FF00u; }, [](int n) { return n % 5 != 0; }),
         frame(300, [](int n) { return n % 2 ? 0xFF0000u : 0x0000FFu; })},
        {"below full brightness", frame(200, anyColour, [](int) { return true; }, 40), nullptr},
    };
    for (Frame const& f : frames) {
        std::shared_ptr<ravik::Dictionary> const map = LedScripts::FramesMerge(f.now, f.before);
        ASSERT_TRUE(map && map->KeyCount() > 0) << f.what;
        expectTheScriptsTree(QStringLiteral("strip"), *map, f.what);
    }
    // Random frames of random sizes after random frames.
    for (int round = 0; round < 20; ++round) {
        int const count = int(random() % 1024) + 1;
        std::uint32_t const palette = random() % 2 ? 4 : 0x1000000;
        auto const colour = [&](int) { return std::uint32_t(random() % palette) * 0x3F3F3Fu % 0x1000000; };
        std::shared_ptr<CGrid> const before = frame(count, colour, [&](int) { return random() % 4 != 0; });
        std::shared_ptr<CGrid> const now = frame(count, colour, [&](int) { return random() % 4 != 0; });
        std::shared_ptr<ravik::Dictionary> const map = LedScripts::FramesMerge(now, round % 3 ? before : nullptr);
        if (map->KeyCount() > 0)
            expectTheScriptsTree(QStringLiteral("leds_2"), *map, "random frame " + std::to_string(round));
    }
    // Maps as they may come: negative, long and repeated LED numbers, bits
    // above the colour's 24.
    expectTheScriptsTree(QStringLiteral("strip"),
                         *changes({{0, "-1,5"}, {0xAB102030, "123456789012345678,5,5"}, {0xFFFFFF, "0"}}),
                         "a map of its own");
}

TEST(LedScriptsTreeTest, AStreamsFramesBuildTheTreesOfTheirScripts)
{
    // Frames as the live stream sends them, one after another of the same
    // strip: the same LEDs in new colours, fewer and more of them, colours
    // shared by several LEDs, the map's order turned round.
    auto const own = [](int shift) { return [shift](int n) { return std::uint32_t(n + 1 + shift) * 16381u; }; };
    auto const lit = [](int below) { return [below](int n) { return n < below; }; };
    std::vector<std::pair<char const*, std::shared_ptr<ravik::Dictionary>>> const frames = {
        {"1,024 LEDs", LedScripts::FramesMerge(frame(1024, own(0)), nullptr)},
        {"the same LEDs in new colours", LedScripts::FramesMerge(frame(1024, own(1)), nullptr)},
        {"and again", LedScripts::FramesMerge(frame(1024, own(2)), nullptr)},
        {"fewer LEDs", LedScripts::FramesMerge(frame(1024, own(3), lit(600)), nullptr)},
        {"more LEDs", LedScripts::FramesMerge(frame(1024, own(4)), nullptr)},
        {"colours of several LEDs",
         LedScripts::FramesMerge(frame(1024, [](int n) { return std::uint32_t(n % 5 + 1) * 0x203040u; }), nullptr)},
        {"the order turned round", changes({{0x0A0B0C, "3"}, {0x010203, "2"}, {0x123456, "1"}})},
        {"that order again in new colours", changes({{0x0A0B0D, "3"}, {0x010204, "2"}, {0x123457, "1"}})},
        {"1,024 LEDs again", LedScripts::FramesMerge(frame(1024, own(5)), nullptr)},
    };
    for (auto const& [what, map] : frames)
        expectTheScriptsTree(QStringLiteral("strip"), *map, what);
}

TEST(LedScriptsTreeTest, WhatTheNumbersCannotCarryIsLeftToTheText)
{
    struct Case {
        char const* driver;
        std::shared_ptr<ravik::Dictionary> map;
    };
    Case const cases[] = {
        {"strip", changes({})},
        {"while", changes({{1, "1"}})},
        {"st rip", changes({{1, "1"}})},
        {"", changes({{1, "1"}})},
        {"strip", changes({{1, "1, 2"}})},
        {"strip", changes({{1, ""}})},
        {"strip", changes({{1, "1,,2"}})},
        {"strip", changes({{1, "1,"}})},
        {"strip", changes({{1, "x"}})},
        {"strip", changes({{1, "1234567890123456789"}})},
        {"strip", changes({{1, "1"}, {2, "2 "}})},
    };
    for (Case const& c : cases)
        EXPECT_EQ(LedScripts::SetLedsTree(QString::fromLatin1(c.driver), *c.map).Type(), qv2core::V_NONE)
            << c.driver << " " << LedScripts::SetLedsScript(QString::fromLatin1(c.driver), *c.map).toStdString();
}

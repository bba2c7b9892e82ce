// The change map of a sequence step and the device scripts built from it:
// what goes out per colour, and that every script the engine is handed
// compiles.

#include "designer/core/ColorHSB.h"
#include "designer/leddesign/LedScripts.h"
#include "engine/host/RI20Classes.h"
#include "tests/designer/app/StartedAppTest.h"
#include "tests/designer/leddesign/LedBuilders.h"

#include <gtest/gtest.h>

using ledtest::cell;
using ledtest::changes;
using ledtest::entries;

namespace {

// Cells are filed by their own row and column, so two cells given for one place would leave only
// the later one.
std::shared_ptr<CGrid> grid(std::vector<std::shared_ptr<CCell>> const& cells, std::int64_t brightness = 100)
{
    auto g = std::make_shared<CGrid>();
    g->brightness = brightness;
    for (auto const& c : cells)
        g->Cell(c);
    return g;
}

// Red at half brightness, as the device form gives it.
QString halfRed()
{
    // The mask drops the bits above the colour, and the padding keeps leading zeros, so the text
    // has the same six capital digits as the keys from entries. Computing the value lets the
    // expectation follow Color_AdjustBrightness.
    return QStringLiteral("%1").arg(Globals::Color_AdjustBrightness(ravik::Color(0xFF0000), 50).Value() & 0xFFFFFF, 6, 16,
                                    QLatin1Char('0')).toUpper();
}

} // namespace

TEST(LedScriptsTest, MergeListsWhatChangesFromTheStepBefore)
{
    struct Case {
        char const* what;
        std::shared_ptr<CGrid> now;
        std::shared_ptr<CGrid> before;
        QStringList expected;
    };
    // In the case of LEDs gone dark, the backward walk over the step before meets 9, 2 and 1. LED
    // 9 is unchanged and drops out, and the others go under 000000 as 2,1. A cell that is black
    // now is added behind those, giving 1,2 in the later case. Colours are compared after
    // brightness, so FF0000 at 50 differs from FF0000 at 100.
    Case const cases[] = {
        {"no previous step: every cell", grid({cell(0, 0, 1, 0xFF0000), cell(0, 1, 2, 0x00FF00), cell(1, 0, 3, 0xFF0000)}),
         nullptr, {"FF0000=1,3", "00FF00=2"}},
        {"equal steps: nothing", grid({cell(0, 0, 1, 0xFF0000)}), grid({cell(0, 0, 1, 0xFF0000)}), {}},
        {"gone dark: colour 0 first, backward walk, whatever the colour",
         grid({cell(1, 1, 9, 0x0000FF)}), grid({cell(0, 0, 1, 0xFF0000), cell(0, 1, 2, 0x00FF00), cell(1, 1, 9, 0x0000FF)}),
         {"000000=2,1"}},
        {"newly lit: under its colour", grid({cell(0, 0, 1, 0xFF0000), cell(0, 1, 2, 0x123456)}),
         grid({cell(0, 0, 1, 0xFF0000)}), {"123456=2"}},
        {"dark red to red", grid({cell(0, 0, 1, 0xFF0000)}), grid({cell(0, 0, 1, 0x800000)}), {"FF0000=1"}},
        {"a black cell joins the LEDs gone out", grid({cell(0, 1, 2, 0x000000)}),
         grid({cell(0, 0, 1, 0xFF0000), cell(0, 1, 2, 0x00FF00)}), {"000000=1,2"}},
        {"same colour at another brightness changes", grid({cell(0, 0, 1, 0xFF0000)}, 50),
         grid({cell(0, 0, 1, 0xFF0000)}), {halfRed() + "=1"}},
        {"same brightness below 100: unchanged", grid({cell(0, 0, 1, 0xFF0000)}, 50),
         grid({cell(0, 0, 1, 0xFF0000)}, 50), {}},
    };
    for (Case const& c : cases) {
        std::shared_ptr<ravik::Dictionary> const map = LedScripts::FramesMerge(c.now, c.before);
        // Equal steps give an empty map and not null; the assertion keeps the two apart.
        ASSERT_TRUE(map) << c.what;
        EXPECT_EQ(entries(*map), c.expected) << c.what;
    }
    // Null comes back only when the current step itself is missing. A missing step before means
    // that every cell is listed.
    EXPECT_FALSE(LedScripts::FramesMerge(nullptr, grid({})));
}

TEST(LedScriptsTest, MergeFindsCellsWhereTheGridsOwnLookupFindsThem)
{
    // A row filed under the real 0, as a document may hold it, is the row
    // of row number 0: its unchanged cell drops out.
    auto const realKeys = std::make_shared<CGrid>();
    auto const row = std::make_shared<ravik::Dictionary>();
    row->Value(std::int64_t(0), ravik::Variant(cell(0, 0, 1, 0xFF0000)));
    row->Value(std::int64_t(1), ravik::Variant(cell(0, 1, 2, 0x00FF00)));
    realKeys->Value(ravik::Variant(0.0), ravik::Variant(row));
    // LED 1 is found under the integer row 0 of the other grid and is unchanged, so only LED 2 is
    // left to report as newly lit.
    std::shared_ptr<ravik::Dictionary> map = LedScripts::FramesMerge(realKeys, grid({cell(0, 0, 1, 0xFF0000)}));
    EXPECT_EQ(entries(*map), QStringList{"00FF00=2"});

    // Two cells of the step before that name one place: the first of the
    // backward walk takes the unchanged cell there, the other finds the
    // place empty and goes dark.
    auto const before = grid({cell(0, 0, 1, 0xFF0000), cell(0, 1, 2, 0xFF0000)});
    // LED 2 stays filed under column 1 but now names column 0. The backward walk meets it first,
    // looks at (0, 0), and finds the same red there, which uses that cell up. LED 1 then finds
    // nothing at its own place and is listed as dark.
    before->Cell(0, 1)->column = 0;
    map = LedScripts::FramesMerge(grid({cell(0, 0, 1, 0xFF0000)}), before);
    EXPECT_EQ(entries(*map), QStringList{"000000=1"});
}

TEST(LedScriptsTest, MergeLeavesTheGridItWasGiven)
{
    auto const now = grid({cell(0, 0, 1, 0xFF0000), cell(0, 1, 2, 0x00FF00)});
    // LED 1 is matched and drops out of the result. The caller's grid must still hold both cells,
    // as the same step may be merged again.
    LedScripts::FramesMerge(now, grid({cell(0, 0, 1, 0xFF0000)}));
    EXPECT_EQ(now->PixelCount(), 2);
}

TEST(LedScriptsTest, SetLedsLinesPerColourWithTheLastFlagged)
{
    struct Case {
        std::shared_ptr<ravik::Dictionary> changes;
        char const* driver;
        char const* expected;
    };
    // The arguments are red, green, blue, a flag and then the LED numbers; the flag is 1 on the
    // last call only. 6A0509 becomes 106,5,9, and AB102030 becomes 16,32,48 because the top byte
    // is ignored. No changes give an empty text.
    Case const cases[] = {
        {changes({{0, "7,8"}, {0xFF0000, "3,4,5"}}), "strip",
         "drv.strip.setLeds(0,0,0,0,7,8);drv.strip.setLeds(255,0,0,1,3,4,5);"},
        {changes({{0x0000FF, "12"}}), "strip", "drv.strip.setLeds(0,0,255,1,12);"},
        {changes({{0xAB102030, "1"}}), "strip", "drv.strip.setLeds(16,32,48,1,1);"},
        {changes({{0x6A0509, "9,10"}}), "strip", "drv.strip.setLeds(106,5,9,1,9,10);"},
        {changes({{0x0000FF, "12"}}), "leds2", "drv.leds2.setLeds(0,0,255,1,12);"},
        {changes({}), "strip", ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(LedScripts::LedsToString(QString::fromLatin1(c.driver), *c.changes), QString::fromLatin1(c.expected));
}

TEST(LedScriptsTest, TheLiveAndInstallScriptsReadAsTheDeviceTakesThem)
{
    auto const two = changes({{0, "7,8"}, {0xFF0000, "3"}});
    // The assignment to me.result stands once, before the first call; the calls for further
    // colours follow as plain statements inside the same block.
    EXPECT_EQ(LedScripts::SetLedsScript(QStringLiteral("strip"), *two),
              QStringLiteral(":{me.result = drv.strip.setLeds(0,0,0,0,7,8);drv.strip.setLeds(255,0,0,1,3);}"));
    EXPECT_EQ(LedScripts::SetLedsScript(QStringLiteral("strip"), *changes({})), QStringLiteral(":{}"));
    EXPECT_EQ(LedScripts::ClearScript(QStringLiteral("strip")), QStringLiteral(":me.result = drv.strip.clear(1)"));
    // A frame equal to the one before is still a macro: one that does nothing.
    EXPECT_EQ(LedScripts::FrameScript(QStringLiteral("strip"), *changes({})), QStringLiteral(":{\n;}"));
    EXPECT_EQ(LedScripts::InstallReceiveScript(QStringLiteral("strip"), QStringLiteral("frame0")),
              QStringLiteral(":me.result=drv.strip.addMacro(me.macro,\"frame0\",false,me.keep)"));
    // The frame name is quoted in the receive script but stands bare here as a member name, so it
    // has to be a valid identifier as well as fit inside quotes.
    EXPECT_EQ(LedScripts::InstallResponseScript(QStringLiteral("p_dev"), QStringLiteral("strip"), QStringLiteral("frame0")),
              QStringLiteral(":if (lib.val.isMacro(me.result) == true) dev.p_dev.drv.strip.frame0 = me.result"));
}

TEST(LedScriptsTest, NamesThatCannotGoIntoAScriptAreRefused)
{
    // An empty answer means that the names are accepted; otherwise the text quotes the name that
    // was refused.
    EXPECT_TRUE(LedScripts::TargetRefusal(QStringLiteral("proj_dev1"), QStringLiteral("strip")).isEmpty());
    EXPECT_TRUE(LedScripts::TargetRefusal(QStringLiteral("p-d"), QStringLiteral("strip")).contains(QStringLiteral("\"p-d\"")));
    EXPECT_TRUE(LedScripts::TargetRefusal(QStringLiteral("p_d"), QStringLiteral("st rip")).contains(QStringLiteral("\"st rip\"")));
    EXPECT_TRUE(LedScripts::FrameNameRefusal(QStringLiteral("frame0")).isEmpty());
    // The longest accepted name has 64 characters; the list of bad names tries 65.
    EXPECT_TRUE(LedScripts::FrameNameRefusal(QString(64, QLatin1Char('f'))).isEmpty());
    // A space, a leading digit, a quote mark, excess length and an empty name are each refused. A
    // name in the form "Frame 0", which a project gives its own frames, therefore cannot go into a
    // script unchanged.
    for (QString const& bad : {QStringLiteral("Frame 0"), QStringLiteral("0frame"), QStringLiteral("a\"b"),
                               QString(65, QLatin1Char('f')), QString()})
        EXPECT_TRUE(LedScripts::FrameNameRefusal(bad).contains(QLatin1Char('"') + bad + QLatin1Char('"'))) << bad.toStdString();
}

// The fixture adds nothing of its own. It gives the started application to the compile test alone,
// while the tests above compare maps and texts without it.
class LedScriptsCompileTest : public StartedAppTest {};

TEST_F(LedScriptsCompileTest, EveryScriptCompiles)
{
    auto const map = changes({{0, "7,8"}, {0xFF0000, "3,4,5"}});
    // The frame script appears with changes and without, since an empty map takes a different path
    // to its text.
    QStringList const scripts = {
        LedScripts::SetLedsScript(QStringLiteral("strip"), *map),
        LedScripts::ClearScript(QStringLiteral("strip")),
        LedScripts::FrameScript(QStringLiteral("strip"), *map),
        LedScripts::FrameScript(QStringLiteral("strip"), *changes({})),
        LedScripts::InstallReceiveScript(QStringLiteral("strip"), QStringLiteral("frame0")),
        LedScripts::InstallResponseScript(QStringLiteral("p_dev"), QStringLiteral("strip"), QStringLiteral("frame0")),
    };
    for (QString const& script : scripts) {
        // Building a value from the script text compiles it, and IsExecutable tells whether that
        // worked. On failure the message shows the script with the text of the value.
        RI20::Value value{rvk::Variant(script.toStdString())};
        EXPECT_TRUE(value.IsExecutable()) << script.toStdString() << " -> " << value.toText();
    }
    // An empty change set is an empty block, never "me.result =" with
    // nothing after it, which does not compile.
    RI20::Value broken{rvk::Variant(std::string(":{me.result = }"))};
    // This also shows that IsExecutable does answer false for a script that fails to compile,
    // without which the checks in the loop would prove little.
    EXPECT_FALSE(broken.IsExecutable());
}

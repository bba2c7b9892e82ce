// LED cells and grids: filing, look-ups, removal, the text of LED numbers,
// the device form at a brightness, deep copies, and rows that are not
// dictionaries of cells.
#include "tests/designer/leddesign/LedBuilders.h"

#include "ravik/core/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ledtest;

// One grid is carried through the whole test, so each block starts from the state the block before
// left. Three cells in rows 0 and 2 grow to four with the twin, and the removals at the end leave
// row 0 alone. Moving a block changes the numbers the later ones expect.
TEST(LedModelGridTest, CellsAreFiledByRowAndColumnAndFoundByNumber)
{
    CGrid grid;
    EXPECT_EQ(grid.PixelCount(), 0);
    EXPECT_EQ(grid.ToString(), "");
    // Cell has three uses here: one integer looks a cell up by its LED number, a row and a column
    // look it up by place, and a cell pointer files that cell under its own row and column.
    EXPECT_EQ(grid.Cell(std::int64_t(0)), nullptr);

    auto first = cell(0, 0, 4);
    grid.Cell(first);
    grid.Cell(cell(0, 1, 5));
    grid.Cell(cell(2, 0, 9));
    // A null cell is ignored: the counts that follow are still two rows and three cells.
    grid.Cell(std::shared_ptr<CCell>());
    // The keys of a grid are its rows, so cells at rows 0, 0 and 2 make two keys but three pixels.
    EXPECT_EQ(grid.KeyCount(), 2);
    EXPECT_EQ(grid.PixelCount(), 3);
    EXPECT_EQ(grid.ToString(), "4,5,9,");
    EXPECT_EQ(grid.Cell(0, 0), first);
    // Row 1 does not exist, while row 0 exists without a column 7. Both kinds of miss give null
    // and not an exception.
    EXPECT_EQ(grid.Cell(1, 0), nullptr);
    EXPECT_EQ(grid.Cell(0, 7), nullptr);

    // Held by reference, filed where it was when stored.
    first->ledColor = rgb(0x123456);
    first->row = 5;
    EXPECT_EQ(grid.Cell(0, 0)->ledColor, rgb(0x123456));
    EXPECT_EQ(grid.Cell(5, 0), nullptr);

    // A second cell at one place replaces the first.
    auto replacement = cell(0, 0, 4);
    grid.Cell(replacement);
    EXPECT_EQ(grid.PixelCount(), 3);
    EXPECT_EQ(grid.Cell(0, 0), replacement);

    // Two cells of one number: the first in walking order; disabled cells
    // count like any other.
    auto twin = cell(2, 1, 5);
    twin->enabled = false;
    grid.Cell(twin);
    EXPECT_EQ(grid.Cell(std::int64_t(5)), grid.Cell(0, 1));
    EXPECT_EQ(grid.ToString(), "4,5,9,5,");

    // The last cell of a row takes its row along; absent places change
    // nothing.
    grid.Remove(2, 0);
    // The twin still holds row 2 after the removal of (2, 0). Only this call empties the row, and
    // the key count falls from 2 to 1.
    grid.Remove(2, 1);
    grid.Remove(7, 7);
    grid.Remove(0, 9);
    EXPECT_EQ(grid.KeyCount(), 1);
    EXPECT_EQ(grid.ToString(), "4,5,");
}

TEST(LedModelGridTest, TheDeviceFormListsNumbersByColourAtTheBrightness)
{
    // Entries of given and expected read "RRGGBB=numbers". The given ones fill a dictionary before
    // the call; an empty list means that no dictionary is passed.
    struct Case {
        char const* what;
        std::int64_t brightness;
        std::vector<std::shared_ptr<CCell>> cells;
        QStringList given;
        QStringList expected;
    };
    // New cells are made on each call, because a grid keeps the cell objects it is handed and the
    // cases should not share any.
    auto const redBlue = [] {
        return std::vector<std::shared_ptr<CCell>>{cell(0, 0, 0, 0xFF0000), cell(0, 1, 1, 0xFF0000),
                                                   cell(1, 0, 5, 0x0000FF)};
    };
    // Below 100 the brightness replaces the colour's own level and does not scale it: 400000 at 99
    // becomes FC0000 (255 * 0.99 = 252), not 3F0000. Half of 255 is 127.5 and is cut to 7F. At
    // brightness 0 red and blue both turn into 000000, so their numbers meet in one entry, 0,1,5.
    std::vector<Case> const cases = {
        {"full brightness", 100, redBlue(), {}, {"FF0000=0,1", "0000FF=5"}},
        {"above 100 is unchanged", 250, redBlue(), {}, {"FF0000=0,1", "0000FF=5"}},
        {"half brightness", 50, redBlue(), {}, {"7F0000=0,1", "00007F=5"}},
        {"brightness 0 turns colours black", 0, redBlue(), {}, {"000000=0,1,5"}},
        {"dark red is brightened below 100", 99, {cell(0, 0, 2, 0x400000)}, {}, {"FC0000=2"}},
        // Colour 0 turns LEDs off at every brightness.
        {"colour 0 at 50", 50, {cell(0, 0, 3, 0), cell(0, 1, 4, 0x808080)}, {}, {"000000=3", "7F7F7F=4"}},
        {"colour 0 at 0", 0, {cell(0, 0, 3, 0)}, {}, {"000000=3"}},
        {"appends to the given texts", 100, {cell(0, 0, 9, 0)}, {"000000=3,7,"}, {"000000=3,7,9"}},
        {"trims the given texts of an empty grid", 100, {}, {"000000=3,7,", "00FF00=1,"}, {"000000=3,7", "00FF00=1"}},
    };
    for (Case const& c : cases) {
        CGrid grid;
        grid.brightness = c.brightness;
        for (auto const& each : c.cells)
            grid.Cell(each);
        std::shared_ptr<ravik::Dictionary> given;
        // The pointer stays null when nothing is given, which makes toHWDictionary create its own
        // dictionary.
        if (!c.given.isEmpty()) {
            given = std::make_shared<ravik::Dictionary>();
            for (QString const& entry : c.given)
                given->Value(rgb(entry.section('=', 0, 0).toUInt(nullptr, 16)), entry.section('=', 1));
        }
        std::shared_ptr<ravik::Dictionary> const form = grid.toHWDictionary(given);
        if (given) {
            // A given dictionary is filled in place and returned as the same object.
            EXPECT_EQ(form, given) << c.what;
        }
        EXPECT_EQ(entries(*form), c.expected) << c.what;
    }
}

TEST(LedModelGridTest, CloneIsADeepCopyWithoutPictures)
{
    CGrid grid;
    grid.brightness = 40;
    auto pictured = cell(1, 2, 7, 0x00FF00);
    // The picture is set so that the null image of the copy shows it was left out, not that there
    // was none to copy.
    pictured->image = std::make_shared<ravik::Picture>(4, 4);
    grid.Cell(pictured);
    grid.Cell(cell(1, 3, 8, 0x0000FF));

    // Also through the base class, as a caller holding a plain dictionary
    // does.
    for (auto const& copy :
         {grid.CloneGrid(), std::dynamic_pointer_cast<CGrid>(static_cast<ravik::Dictionary const&>(grid).Clone())}) {
        // The cast gives null if Clone through the base class returned a plain dictionary, so this
        // must hold before the copy is used.
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->brightness, 40);
        EXPECT_EQ(copy->ToString(), "7,8,");
        std::shared_ptr<CCell> const twin = copy->Cell(1, 2);
        ASSERT_TRUE(twin);
        EXPECT_NE(twin, pictured);
        EXPECT_EQ(twin->image, nullptr);
        EXPECT_EQ(twin->ledColor, pictured->ledColor);
        EXPECT_EQ(twin->left, pictured->left);
        EXPECT_EQ(twin->top, pictured->top);
        EXPECT_EQ(twin->enabled, pictured->enabled);
        // The row dictionaries must be separate objects too. With shared rows, removing (1, 3)
        // from the copy would also take it out of the original.
        EXPECT_NE(copy->Value(std::int64_t(1)).ObjectValue(), grid.Value(std::int64_t(1)).ObjectValue());

        // Both copies exist before the first round starts, and the original is checked after each
        // one, so a change that leaks through either way of cloning shows up.
        twin->ledColor = rgb(0xFFFFFF);
        copy->Remove(1, 3);
        EXPECT_EQ(pictured->ledColor, rgb(0x00FF00));
        EXPECT_EQ(grid.PixelCount(), 2);
    }
    EXPECT_EQ(CGrid().CloneGrid()->PixelCount(), 0);
}

TEST(LedModelGridTest, ARowThatIsNoDictionaryOfCellsIsAnErrorForTheCaller)
{
    CGrid grid;
    grid.Cell(cell(0, 0, 1, 0xFF0000));
    // The number 42 is stored through the dictionary interface, since filing a cell could not put
    // a value that is not a row under key 1.
    grid.Value(std::int64_t(1), std::int64_t(42));

    BeepCount beeps;
    // PixelCount is the one call here that does not throw. It beeps once and returns 0, dropping
    // even the good cell of row 0 from the count.
    EXPECT_EQ(grid.PixelCount(), 0);
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_THROW(grid.Cell(1, 0), ravik::IllegalCastException);
    EXPECT_THROW(grid.Cell(cell(1, 0, 2)), ravik::IllegalCastException);
    // Row 0 holds only LED 1, so the search for number 2 has to go on into the bad row.
    EXPECT_THROW(grid.Cell(std::int64_t(2)), ravik::IllegalCastException);
    EXPECT_THROW(grid.Remove(1, 0), ravik::IllegalCastException);
    EXPECT_THROW(grid.ToString(), ravik::IllegalCastException);
    EXPECT_THROW(grid.CloneGrid(), ravik::IllegalCastException);
    // What came before the bad row stays in a given dictionary.
    auto given = std::make_shared<ravik::Dictionary>();
    EXPECT_THROW(grid.toHWDictionary(given), ravik::IllegalCastException);
    // The comma is still there because the exception comes before the trimming step, so a caller
    // that catches it holds untrimmed text.
    EXPECT_EQ(entries(*given), QStringList({"FF0000=1,"}));

    // A row entry that is not a cell, or none at all.
    CGrid loose;
    auto row = std::make_shared<ravik::Dictionary>();
    row->Value(std::int64_t(0), QStringLiteral("cell"));
    row->Value(std::int64_t(1), ravik::Variant());
    loose.Value(std::int64_t(0), ravik::Variant(row));
    EXPECT_THROW(loose.Cell(0, 0), ravik::IllegalCastException);
    // An empty entry reads as no cell and gives null, while the text in column 0 fails the cast.
    EXPECT_EQ(loose.Cell(0, 1), nullptr);
    // Counting looks at the number of entries in a row and not at what they are, so the text and
    // the empty value both count.
    EXPECT_EQ(loose.PixelCount(), 2);
    EXPECT_THROW(loose.ToString(), ravik::IllegalCastException);
    // The grid holds this same row object, so the removal reaches it. Only the empty entry is
    // left, and the walk now fails on a missing cell instead of a wrong type.
    row->Remove(std::int64_t(0));
    EXPECT_THROW(loose.ToString(), ravik::NilObjectException);
}

TEST(LedModelGridTest, WalksFollowEveryChangeOfTheGridAndItsRows)
{
    CGrid grid;
    grid.Cell(cell(0, 0, 1));
    grid.Cell(cell(0, 1, 2));
    grid.Cell(cell(1, 0, 3));
    EXPECT_EQ(grid.ToString(), "1,2,3,");
    // The changes build on each other and are paired by index with the expected texts, so neither
    // list can be reordered alone. From 1,2 in row 0 and 3 in row 1, the first change gives 1,7,3
    // and the second 1,7,8. By the end row 0 holds 7 and row 4 holds 10.
    std::vector<std::pair<char const*, std::function<void()>>> const changes = {
        {"a cell replaced", [&] { grid.Cell(cell(0, 1, 7)); }},
        {"a cell changed in place", [&] { grid.Cell(1, 0)->ledID = 8; }},
        {"a cell added to a row", [&] { grid.Cell(cell(1, 5, 9)); }},
        {"a row changed through the dictionary",
         [&] { CGrid::RowOf(grid.Value(std::int64_t(0)))->Remove(std::int64_t(0)); }},
        {"a row added", [&] { grid.Cell(cell(4, 0, 10)); }},
        {"a row removed", [&] { grid.Remove(std::int64_t(1)); }},
    };
    QStringList const expected = {"1,7,3,", "1,7,8,", "1,7,8,9,", "7,8,9,", "7,8,9,10,", "7,10,"};
    for (std::size_t i = 0; i < changes.size(); ++i) {
        changes[i].second();
        // The grid is walked after every single change, so an order remembered from the walk
        // before would show here as an old number.
        EXPECT_EQ(grid.ToString(), expected[qsizetype(i)]) << changes[i].first;
        QStringList backward;
        // Each number is put in front of the ones before it, which turns the backward walk round
        // and lets one expected text serve both directions.
        grid.ForEachCellBackward([&](CCell const& c) { backward.prepend(QString::number(c.ledID)); });
        EXPECT_EQ(backward.join(',') + ',', expected[qsizetype(i)]) << changes[i].first;
    }

    // A copy shares the rows: a change through either shows in both.
    CGrid copy(grid);
    CGrid::RowOf(copy.Value(std::int64_t(0)))->Value(std::int64_t(3), ravik::Variant(cell(0, 3, 11)));
    EXPECT_EQ(grid.ToString(), "7,11,10,");
    EXPECT_EQ(copy.ToString(), "7,11,10,");

    // A row that goes bad after a walk is met again.
    grid.Value(std::int64_t(4), QStringLiteral("row"));
    EXPECT_THROW(grid.ToString(), ravik::IllegalCastException);
    // The callback does nothing, so the exception comes from the walk itself meeting the text in
    // row 4.
    EXPECT_THROW(grid.ForEachCellBackward([](CCell const&) {}), ravik::IllegalCastException);
}

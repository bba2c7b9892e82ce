// The layer commands of the LED designer's tree: moving a layer's cells
// with the arrow keys, the layer clipboard, pasted LED id lists, and saving
// and resetting a layer.

#include "tests/designer/leddesign/LedDesignerTestSupport.h"

#include "designer/core/Globals_lib.h"
#include "ravik/ui/Clipboard.h"

namespace {

class LedDesignerLayerTest : public LedDesignerAppTest {
protected:
    // The designer with frame "Frame 0"'s layer selected, holding a red
    // cell at row 0, column 0 and a green one at row 0, column 1.
    int openWithTwoCells()
    {
        open();
        int const row = selectLayer(QStringLiteral("Frame 0"), 0);
        painted().Cell(paintedCell(0, 0, 0xFF0000, 0));
        painted().Cell(paintedCell(0, 1, 0x00FF00, 1));
        return row;
    }
    CGrid& painted() const { return *layer(2, 0).gridPixel; }
    void press(QString const& key) { frames().KeyDown.Raise(frames(), key); }
};

TEST_F(LedDesignerLayerTest, ArrowKeysShiftTheLayerByOneLed)
{
    ASSERT_TRUE(started);
    // A move also gives the layer's grid the brightness of a new one.
    struct Case {
        char const* name;
        std::vector<QString> keys;
        QStringList cells;
        std::int64_t brightness;
    };
    Case const cases[] = {
        {"left drops the first column", {Globals_lib::arrowLeft}, {"0,0=ff00"}, 100},
        {"right", {Globals_lib::arrowRight}, {"0,1=ff0000", "0,2=ff00"}, 100},
        {"up drops the first row", {Globals_lib::arrowUp}, {}, 100},
        {"down", {Globals_lib::arrowDown}, {"1,0=ff0000", "1,1=ff00"}, 100},
        {"down eight times leaves the layout", std::vector<QString>(8, Globals_lib::arrowDown), {}, 100},
        {"left then right loses the red cell", {Globals_lib::arrowLeft, Globals_lib::arrowRight}, {"0,1=ff00"}, 100},
        {"other keys change nothing", {QStringLiteral("a"), QStringLiteral(" "), Globals_lib::tab},
         {"0,0=ff0000", "0,1=ff00"}, 40},
    };
    openWithTwoCells();
    for (Case const& each : cases) {
        SCOPED_TRACE(each.name);
        layer(2, 0).gridPixel = std::make_shared<CGrid>();
        painted().Cell(paintedCell(0, 0, 0xFF0000, 0));
        painted().Cell(paintedCell(0, 1, 0x00FF00, 1));
        painted().brightness = 40;
        for (QString const& key : each.keys)
            press(key);
        QStringList got = cells(painted());
        got.sort();
        EXPECT_EQ(got, each.cells);
        EXPECT_EQ(painted().brightness, each.brightness);
    }
    // A moved cell takes the LED number and place of the layout cell.
    layer(2, 0).gridPixel = std::make_shared<CGrid>();
    painted().Cell(paintedCell(0, 0, 0xFF0000, 0));
    press(Globals_lib::arrowDown);
    std::shared_ptr<CCell> const moved = painted().Cell(1, 0);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->ledID, 32);
    EXPECT_EQ(moved->top, 32);

    // A frame row or no selection: nothing moves.
    frames().SelectedRowIndex(rowOf(frames(), QStringLiteral("Frame 0")));
    press(Globals_lib::arrowRight);
    frames().SelectedRowIndex(-1);
    press(Globals_lib::arrowRight);
    EXPECT_EQ(cells(painted()), QStringList{"1,0=ff0000"});
}

TEST_F(LedDesignerLayerTest, SaveAndResetBringBackTheSavedCellsAndAResetWithoutSaveKeepsTheLayer)
{
    ASSERT_TRUE(started);
    int const row = openWithTwoCells();
    ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("Reset Layer")));
    EXPECT_EQ(cells(painted()).size(), 2);

    ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("Save Layer")));
    press(Globals_lib::arrowLeft);
    ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("Reset Layer")));
    EXPECT_EQ(cells(painted()), (QStringList{"0,0=ff0000", "0,1=ff00"}));
    painted().Remove(0, 0);
    ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("Reset Layer")));
    EXPECT_EQ(cells(painted()).size(), 2);

    painted().brightness = 40;
    frames().SelectedRowIndex(row);
    ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("Clear Layer")));
    EXPECT_TRUE(cells(painted()).isEmpty());
    EXPECT_EQ(painted().brightness, 100);
    EXPECT_TRUE(layer(2, 0).gridPixelSaved);
}

TEST_F(LedDesignerLayerTest, APastedLayerIsACopyOfItsOwnEachTime)
{
    ASSERT_TRUE(started);
    openWithTwoCells();
    painted().brightness = 60;
    ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("Copy Layer")));
    EXPECT_TRUE(ravik::Clipboard().RawDataAvailable(QStringLiteral("LaCo")));
    painted().Remove(0, 1); // the held copy keeps what the layer had

    // Twice onto the Background's first layer, once onto its frame row
    // (whose menu offers no paste).
    selectLayer(QStringLiteral("Background"), 0);
    ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("Paste Layer")));
    selectLayer(QStringLiteral("Background"), 0);
    ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("Paste Layer")));
    frames().SelectedRowIndex(rowOf(frames(), QStringLiteral("Background")));
    led->Cmd_LayerPaste();
    EXPECT_EQ(rows(frames()).mid(1, 5),
              (QStringList{"Background", "  Layer 0 copy", "  Layer 0 copy", "  Layer 0", "  Layer 0 copy"}));
    std::vector<std::shared_ptr<CLayer>> const& pasted = frame(1).arrayLayers;
    EXPECT_NE(pasted[0], pasted[1]);
    EXPECT_NE(pasted[0]->gridPixel, pasted[1]->gridPixel);
    EXPECT_EQ(cells(*pasted[3]->gridPixel), (QStringList{"0,0=ff0000", "0,1=ff00"}));
    EXPECT_EQ(pasted[3]->gridPixel->brightness, 60);
    EXPECT_TRUE(pasted[3]->visible);

    // Painting one pasted copy leaves the other as it was.
    frames().SelectedRowIndex(2);
    pane().Cmd_PixelSet(pasted[0]->gridPixel->Cell(0, 0), ravik::Color(0x0000FF));
    EXPECT_EQ(cells(*pasted[0]->gridPixel).first(), "0,0=ff");
    EXPECT_EQ(cells(*pasted[1]->gridPixel).first(), "0,0=ff0000");

    // Without the marker nothing is pasted.
    ravik::Clipboard().Text(QStringLiteral("another program's"));
    std::size_t const before = frame(1).arrayLayers.size();
    led->Cmd_LayerPaste();
    EXPECT_EQ(frame(1).arrayLayers.size(), before);
}

TEST_F(LedDesignerLayerTest, PastedLedIdListsPaintWhiteCells)
{
    ASSERT_TRUE(started);
    open();
    int const row = selectLayer(QStringLiteral("Frame 0"), 0);
    struct Case {
        char const* text;
        QStringList leds;
    };
    Case const cases[] = {
        {"[1,2,3]", {"1", "2", "3"}},
        {"1, 2,\n3\r\n", {"1", "2", "3"}},
        {"1 2,3", {"12", "3"}},
        {"2.7", {"2"}},
        {"5,x,6", {"5"}},
        {"5,6,", {"5", "6"}},
        {"1;2", {}},
        {"4,99999", {"4"}},
        {" [ ]\n", {}},
    };
    for (Case const& each : cases) {
        SCOPED_TRACE(each.text);
        layer(2, 0).gridPixel = std::make_shared<CGrid>();
        ravik::Clipboard().Text(QString::fromUtf8(each.text));
        frames().SelectedRowIndex(row);
        ASSERT_TRUE(chooseFrom(frames(), QStringLiteral("Paste LedIDs")));
        QStringList leds;
        layer(2, 0).gridPixel->ForEachCell([&](CCell const& cell) {
            EXPECT_EQ(cell.ledColor.Value(), 0xFFFFFFu);
            leds << QString::number(cell.ledID);
        });
        EXPECT_EQ(leds, each.leds);
    }
    // A cell painted red becomes white.
    layer(2, 0).gridPixel->Cell(paintedCell(0, 4, 0xFF0000, 4));
    led->LedIDsToGrid(QStringLiteral("4"));
    EXPECT_EQ(layer(2, 0).gridPixel->Cell(0, 4)->ledColor.Value(), 0xFFFFFFu);
}

} // namespace

// The driver palette and its tiles: rows of three at the design size, the
// group filter, scrolling and resizing, the logo, the selection, and what a
// press on a tile's icon or on its own area starts.

#include "designer/panes/Ctrl_PlugIn.h"
#include "designer/panes/Ctrl_Plugins.h"

#include "designer/catalogue/DriverCatalogue.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/ContextualClick.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopScrollbar.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Drags.h"
#include "ravik/ui/Picture.h"
#include "tests/designer/panes/PaneSideFixture.h"
#include "tests/support/qt/RealInput.h"

#include <QTest>

namespace {

// Driver types by name with their type ids; the catalogue's groups: nine
// of "System", then "Display", "Location" and one without a row.
std::vector<std::pair<char const*, std::int64_t>> const PaletteTypes = {
    {"dio", 8194},  {"adc", 8198},   {"i2c", 8200},     {"pwm", 8203},     {"rtc", 8208}, {"pmu", 8224},
    {"pmu2", 8225}, {"nrtc", 8231},  {"sd", 8252},      {"neopixel", 8199}, {"gps", 8234}, {"mystery", 9999}};

// Takes the first count types in order. Past the twelfth the table starts over and the index joins
// the name, so the keys stay unique in the dictionary: paletteTypes(18) adds "dio12" (8194) to
// "pmu17" (8224), while counts up to 12 give the plain names.
std::shared_ptr<ravik::Dictionary> paletteTypes(std::size_t count)
{
    auto types = std::make_shared<ravik::Dictionary>();
    for (std::size_t i = 0; i < count; ++i)
        types->Value(ravik::Variant(PaletteTypes[i % PaletteTypes.size()].first + (i < PaletteTypes.size() ? QString() : QString::number(i))),
                     ravik::Variant(PaletteTypes[i % PaletteTypes.size()].second));
    return types;
}

} // namespace

// Embeds a palette at its design size into a window, with the catalogue filled first because the
// tiles' group, description and icon are compared with it. At this size three rows of three tiles
// fit, which the expected scroll ranges rest on. The members are built before the constructor body
// runs, so window and palette exist when they are joined.
class PaletteTest : public qvtest::QtTest {
protected:
    PaletteTest()
    {
        Globals::Init_Struct();
        palette->EmbedWithin(*window, 0, 0, Ctrl_Plugins::DesignWidth, Ctrl_Plugins::DesignHeight);
    }
    ~PaletteTest() override { Globals::dictDriverStruct.reset(); }

    // The shown tiles as "<name> x,y".
    QStringList shown() const
    {
        // Hidden tiles are left out and the list's order is kept. Top() carries the scroll offset:
        // two rows down, the first tile stands at 15 - 2 * 84 = -153.
        QStringList tiles;
        for (auto const& tile : palette->arrayPlugins) {
            if (tile->Visible())
                tiles << QStringLiteral("%1 %2,%3").arg(tile->name).arg(tile->Left()).arg(tile->Top());
        }
        return tiles;
    }
    ravik::DesktopScrollbar& bar() const { return *palette->ScrollBar1(); }
    bool logoShown() const { return !palette->GroupBox1()->Visible(); }

    std::shared_ptr<ravik::DesktopWindow> window = ravik::DesktopWindow::Implicit<ravik::DesktopWindow>();
    std::shared_ptr<Ctrl_Plugins> palette = std::make_shared<Ctrl_Plugins>();
};

TEST_F(PaletteTest, TilesFillRowsOfThreeAtTheDesignSizeAndCarryTheirTypesCatalogueData)
{
    // Tiles are 94 by 84 and start at 5,15, so the columns lie at 5, 99 and 193 and the fourth
    // tile wraps to 5,99. Two rows fit, hence the disabled scroll bar.
    palette->Init(paletteTypes(4));
    EXPECT_EQ(shown(), (QStringList{"dio 5,15", "adc 99,15", "i2c 193,15", "pwm 5,99"}));
    EXPECT_FALSE(bar().Enabled());
    EXPECT_FALSE(logoShown());
    // A reference into the palette's list: the next Init empties that list, so the tile must not
    // be touched after it.
    Ctrl_PlugIn const& tile = *palette->arrayPlugins[0];
    EXPECT_EQ(tile.Label1()->Text(), QStringLiteral("dio"));
    EXPECT_EQ(tile.driverID, 8194);
    EXPECT_EQ(tile.group, QStringLiteral("System"));
    EXPECT_EQ(tile.description, Globals::Driver_GetDescription(8194));
    EXPECT_EQ(tile.picIcon()->Backdrop(), Globals::Driver_GetIcon(8194, 64));
    EXPECT_EQ(QSize(tile.Width(), tile.Height()), QSize(94, 84));

    palette->Init(std::make_shared<ravik::Dictionary>());
    EXPECT_TRUE(palette->arrayPlugins.empty());
    EXPECT_TRUE(logoShown());
    EXPECT_FALSE(bar().Enabled());
}

TEST_F(PaletteTest, AGroupFilterShowsOnlyItsTilesAndNoneMatchingShowsAnEmptyArea)
{
    palette->Init(paletteTypes(12));
    struct Case {
        char const* filter;
        QStringList shown;
    };
    QStringList const all = shown();
    ASSERT_EQ(all.size(), 12);
    // The group is matched without regard to case, and both the empty filter and "ALL" let
    // everything through. Matching tiles close up from the first place: "neopixel" is tenth in the
    // list and still lands at 5,15. A type without a catalogue row answers to "No group yet".
    Case const cases[] = {
        {"", all},
        {"ALL", all},
        {"dISPLAY", {"neopixel 5,15"}},
        {"Location", {"gps 5,15"}},
        {"No group yet", {"mystery 5,15"}},
        {"Actuator", {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.filter);
        palette->selectedLibraryGroup = QString::fromLatin1(c.filter);
        palette->Cmd_PluginsShow();
        EXPECT_EQ(shown(), c.shown);
        // Also for "Actuator", which matches no tile: a filter that hides everything is not the
        // same as a palette without tiles, and the logo belongs to the latter.
        EXPECT_FALSE(logoShown());
    }

    // The nine "System" tiles make three rows; the next tile of the list,
    // filtered out, still opens a fourth, which enables the scroll bar.
    palette->Init(paletteTypes(10));
    palette->selectedLibraryGroup = QStringLiteral("System");
    palette->Cmd_PluginsShow();
    EXPECT_EQ(shown().size(), 9);
    EXPECT_TRUE(bar().Enabled());
    EXPECT_EQ(bar().MaximumValue(), 1);

    // The filter survives a reset and applies to the next device's tiles.
    palette->Reset();
    EXPECT_EQ(palette->selectedLibraryGroup, QStringLiteral("System"));
}

TEST_F(PaletteTest, TheWheelMovesOneRowWithinTheRangeAndAGrownPaletteKeepsTheValue)
{
    // Eighteen tiles make six rows, three of them fit, so the bar runs from 0 to 3.
    palette->Init(paletteTypes(18));
    ASSERT_TRUE(bar().Enabled());
    ASSERT_EQ(bar().MaximumValue(), 3);
    EXPECT_TRUE(palette->Event_MouseWheel(0, 0, 0, -3));
    EXPECT_EQ(bar().Value(), 0);
    // The size of the turn does not matter, just its sign: 40 and 1 move one row each, which gives
    // 2.
    EXPECT_TRUE(palette->Event_MouseWheel(0, 0, 0, 40));
    EXPECT_TRUE(palette->Event_MouseWheel(0, 0, 0, 1));
    EXPECT_EQ(bar().Value(), 2);
    EXPECT_EQ(shown().front(), QStringLiteral("dio 5,-153"));
    for (int i = 0; i < 3; ++i)
        palette->Event_MouseWheel(0, 0, 0, 1);
    EXPECT_EQ(bar().Value(), 3);

    bar().Value(2);
    // Six rows end at 15 + 6 * 84 = 519, so all fit into 700 and the bar is disabled. The value
    // stays at 2 and the tiles stay scrolled; the wheel works on with the bar disabled and brings
    // them back.
    palette->Height(700);
    EXPECT_FALSE(bar().Enabled());
    EXPECT_EQ(bar().Value(), 2);
    EXPECT_EQ(shown().front(), QStringLiteral("dio 5,-153"));
    palette->Event_MouseWheel(0, 0, 0, -1);
    palette->Event_MouseWheel(0, 0, 0, -1);
    EXPECT_EQ(shown().front(), QStringLiteral("dio 5,15"));

    // Lower than one tile, even an empty palette has a row to scroll to.
    palette->Init(nullptr);
    palette->Height(80);
    EXPECT_TRUE(bar().Enabled());
    EXPECT_EQ(bar().MaximumValue(), 1);
}

TEST_F(PaletteTest, ResetClosesTheTilesAndLeavesTheScrollBarDisabledAtZeroAndTheLogo)
{
    palette->Init(paletteTypes(12));
    // Moved off zero first, or the check after the reset would prove nothing. Twelve tiles make
    // four rows, so 1 is the highest value.
    bar().Value(1);
    // A copy of the shared pointer, which keeps the tile alive after the palette has let go of it,
    // so that its parent can be asked.
    auto const tile = palette->arrayPlugins.front();
    palette->Reset();
    EXPECT_TRUE(palette->arrayPlugins.empty());
    EXPECT_EQ(tile->Parent(), nullptr);
    EXPECT_FALSE(bar().Enabled());
    EXPECT_EQ(bar().Value(), 0);
    EXPECT_EQ(bar().MaximumValue(), 0);
    EXPECT_TRUE(logoShown());
    ASSERT_NE(palette->Backdrop(), nullptr);
    EXPECT_EQ(palette->Backdrop()->Width(), Ctrl_Plugins::DesignWidth);
}

TEST_F(PaletteTest, APressOnATilesOwnAreaSelectsItAndStartsNoDrag)
{
    palette->Init(paletteTypes(3));
    ASSERT_TRUE(qvtest::activate(window->widget()));
    auto const& tiles = palette->arrayPlugins;
    // The global outlives a test; cleared here, its null at the end speaks for these presses
    // alone.
    Globals::ctrlDrag.reset();
    QTest::mouseClick(tiles[0]->widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseClick(tiles[1]->widget(), Qt::LeftButton, Qt::NoModifier, QPoint(88, 5));
    EXPECT_EQ(palette->selection, tiles[1]);
    EXPECT_FALSE(tiles[0]->HasBackgroundColor());
    EXPECT_TRUE(tiles[1]->HasBackgroundColor());
    EXPECT_EQ(tiles[1]->BackgroundColor(), ravik::Color::RGB(255, 255, 255));
    // The label is no part of the tile's own area.
    QTest::mouseClick(tiles[2]->Label1()->widget(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    EXPECT_EQ(palette->selection, tiles[1]);
    EXPECT_TRUE(ravik::Drags::Started().empty());
    EXPECT_EQ(Globals::ctrlDrag, nullptr);
}

TEST_F(PaletteTest, APressOnATilesIconDragsItsIconAndLeavesTheTileForTheDrop)
{
    palette->Init(paletteTypes(3));
    ASSERT_TRUE(qvtest::activate(window->widget()));
    auto const& tiles = palette->arrayPlugins;
    int pressed = 0;
    tiles[0]->Pressed.AddHandler([&](Ctrl_PlugIn&) { ++pressed; });

    // A press whose button came up before it was handled starts nothing.
    Globals::ctrlDrag.reset();
    EXPECT_FALSE(tiles[0]->picIcon_MouseDown(*tiles[0]->picIcon(), 10, 50));
    EXPECT_TRUE(ravik::Drags::Started().empty());
    EXPECT_EQ(Globals::ctrlDrag, nullptr);

    QTest::mouseClick(tiles[0]->picIcon()->widget(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 50));
    ASSERT_EQ(ravik::Drags::Started().size(), 1u);
    ravik::DragItem const& drag = ravik::Drags::Started()[0];
    // The picture is centred on the press: 10 - 32 = -22 and 50 - 32 = 18 for an icon of 64 by 64.
    EXPECT_EQ(drag.DragRect(), QRect(-22, 18, 64, 64));
    EXPECT_EQ(drag.Source(), tiles[0]->picIcon());
    EXPECT_EQ(drag.Picture(), tiles[0]->picIcon()->Backdrop());
    EXPECT_EQ(drag.DragPicture(), tiles[0]->picIcon()->Backdrop());
    // The entry is present but holds no bytes; which tile is being dragged is known through
    // Globals::ctrlDrag.
    EXPECT_TRUE(drag.RawDataAvailable(QStringLiteral("CAPS")));
    EXPECT_EQ(drag.RawData(QStringLiteral("CAPS")), QByteArray());
    EXPECT_EQ(Globals::ctrlDrag, tiles[0]);
    EXPECT_EQ(pressed, 0);

    // The latest drag's tile stays, also once the palette has closed it.
    QTest::mouseClick(tiles[2]->picIcon()->widget(), Qt::LeftButton, Qt::NoModifier, QPoint(32, 32));
    // Copied before the reset, since tiles refers to the palette's own list and index 2 is gone
    // once that is empty.
    auto const dragged = tiles[2];
    palette->Reset();
    EXPECT_EQ(Globals::ctrlDrag, dragged);
    EXPECT_EQ(Globals::ctrlDrag->name, QStringLiteral("i2c"));
}

TEST_F(PaletteTest, TheTooltipIsTheDescriptionWhenThePointerEntersAndAFreshTileShowsDots)
{
    auto tile = std::make_shared<Ctrl_PlugIn>();
    EXPECT_EQ(tile->Label1()->Text(), QStringLiteral("..."));
    tile->description = QStringLiteral("Neopixel controller");
    // The tooltip is taken over on entering, so a changed or cleared description shows from the
    // next entry on.
    tile->Event_MouseEnter();
    EXPECT_EQ(tile->Tooltip(), QStringLiteral("Neopixel controller"));
    tile->description.clear();
    tile->Event_MouseEnter();
    EXPECT_EQ(tile->Tooltip(), QString());
}

// The main window's context menu on the palette sets its group filter.
class PaletteMenuTest : public PaneSideTest {};

TEST_F(PaletteMenuTest, TheContextMenuListsTheGroupsAndTheChoiceFiltersThePalette)
{
    auto main = std::make_shared<winQVDesigner>();
    std::shared_ptr<Ctrl_Plugins> plugins;
    main->ForEachControl([&](ravik::DesktopUIControl& each) {
        if (!plugins)
            plugins = std::dynamic_pointer_cast<Ctrl_Plugins>(each.shared_from_this());
    });
    ASSERT_TRUE(plugins);
    // Queued before the menu opens, because the menu takes its choice from the queue while
    // ShowContextualMenu runs.
    ravik::Dialogs::QueueChoice(QStringLiteral("Display"));
    EXPECT_TRUE(plugins->ShowContextualMenu(10, 10));
    EXPECT_EQ(ravik::Dialogs::Requests().back().choices,
              (QStringList{"All", "-", "Actuator", "Display", "Distance", "Enviroment", "HID", "Location", "Network",
                           "Other", "System"}));
    EXPECT_EQ(plugins->selectedLibraryGroup, QStringLiteral("Display"));
    main->Close();
}

/*
 * Fills the driver palette and lays its tiles out in wrapped, scrollable rows. Init empties the
 * palette through Reset, creates and wires one tile per entry, then asks the base class for a
 * layout. Layout works from arrayPlugins, the scroll position and the group filter, so a change to
 * the filter needs another Cmd_PluginsShow.
 */
#include "designer/panes/Ctrl_Plugins.h"

#include "designer/catalogue/DriverCatalogue.h"
#include "designer/panes/Ctrl_PlugIn.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopScrollbar.h"

namespace {

constexpr int PluginsLeft = 5;
constexpr int PluginsTop = 15;

} // namespace

Ctrl_Plugins::Ctrl_Plugins()
    : RowsPage(DesignWidth, DesignHeight)
{
    GroupBox1()->Caption(HowToInstall);
}

// A null dictionary leaves the palette empty.
void Ctrl_Plugins::Init(std::shared_ptr<ravik::Dictionary> const& drivers)
{
    Reset();
    if (drivers) {
        for (ravik::Variant const& key : drivers->Keys()) {
            QString const typeName = key.StringValue();
            std::int64_t const id = drivers->Value(key).Int64Value();
            auto tile = std::make_shared<Ctrl_PlugIn>();
            tile->SetBounds(0, 0, tile->Width(), tile->Height());
            GroupBox1()->AddControl(tile);
            tile->Label1()->Text(typeName);
            tile->name = typeName;
            tile->group = Globals::Driver_GetGroup(id);
            tile->picIcon()->Backdrop(Globals::Driver_GetIcon(id, 64));
            tile->description = Globals::Driver_GetDescription(id);
            tile->driverID = id;
            tile->Pressed.AddHandler([this](Ctrl_PlugIn& pressed) { Event_Pressed(pressed); });
            tile->TileDoublePressed.AddHandler([this](Ctrl_PlugIn& chosen) { InstallAsked.Raise(chosen); });
            arrayPlugins.push_back(std::move(tile));
        }
    }
    Cmd_PluginsShow();
}

void Ctrl_Plugins::Cmd_PluginsShow()
{
    runLayout();
}

void Ctrl_Plugins::Layout()
{
    int const tileHeight = Ctrl_PlugIn::DesignHeight;
    int const areaWidth = GroupBox1()->Width();
    // Counts whole rows only: a height of 200 over 84 gives 2.
    int const visibleRows = int(GroupBox1()->Height() / double(tileHeight));
    int rows = 1;
    int x = PluginsLeft;
    int const scrolled = ScrollBar1()->Value();
    // Scrolling moves the start up by whole tiles: at value 2, y starts at 15 - 168 = -153, which
    // puts the third row at 15.
    int y = scrolled > 0 ? PluginsTop - tileHeight * scrolled : PluginsTop;
    bool const filtered = !selectedLibraryGroup.isEmpty() && !ravik::same(selectedLibraryGroup, QStringLiteral("All"));
    for (std::size_t i = 0; i < arrayPlugins.size(); ++i) {
        Ctrl_PlugIn& tile = *arrayPlugins[i];
        tile.Visible(false);
        // A skipped tile stays hidden and takes no place, as x and y do not move.
        if (filtered && !ravik::same(tile.group, selectedLibraryGroup))
            continue;
        tile.SetBounds(x, y, tile.Width(), tile.Height());
        tile.Visible(true);
        x += tile.Width();
        // The wrap looks at the next tile of the list, shown or not.
        if (i + 1 < arrayPlugins.size()) {
            Ctrl_PlugIn const& next = *arrayPlugins[i + 1];
            // With an area 386 wide and tiles of 94, x runs 5, 99, 193, 287; the fifth tile would
            // end at 381 + 94 = 475, so it wraps.
            if (x + next.Width() > areaWidth) {
                x = PluginsLeft;
                y += next.Height();
                ++rows;
            }
        }
    }
    // Zero or negative when all rows fit, such as 1 - 3 = -2.
    setOverflow(rows - visibleRows);
    // Depends on the list, not on the filter: a filter that hides every tile does not bring the
    // logo back.
    Show_Logo(arrayPlugins.empty());
}

void Ctrl_Plugins::Reset()
{
    clearScrollBar();
    for (std::shared_ptr<Ctrl_PlugIn> const& tile : arrayPlugins)
        tile->Close();
    arrayPlugins.clear();
    Show_Logo(true);
}

void Ctrl_Plugins::Event_Pressed(Ctrl_PlugIn& tile)
{
    // The old selection may already be closed by Reset, but the shared pointer keeps the object
    // alive for these calls. Pressing the selected tile again clears and then restores its
    // highlight.
    if (selection) {
        selection->HasBackgroundColor(false);
        selection->Refresh();
    }
    selection = std::static_pointer_cast<Ctrl_PlugIn>(tile.shared_from_this());
    selection->HasBackgroundColor(true);
    selection->Refresh();
}

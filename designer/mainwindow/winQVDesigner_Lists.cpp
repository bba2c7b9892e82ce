// The device list and the driver list of the main window: set-up, refill,
// painting, the palette source, the drop of a palette tile and the enabled
// boxes. Row contents come from DeviceList and DriverList.

#include "designer/mainwindow/winQVDesigner.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/ScriptText.h"
#include "designer/dialogs/winAsk.h"
#include "designer/mainwindow/DeviceList.h"
#include "designer/mainwindow/DriverList.h"
#include "designer/panes/Ctrl_PlugIn.h"
#include "engine/host/RI20Classes.h"
#include "ravik/host/QtHost.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/DragItem.h"
#include "ravik/ui/Graphics.h"

// Needs the window to be held by a shared_ptr already, so it cannot be called from the
// constructor. The static cast is unchecked.
std::shared_ptr<winQVDesigner> winQVDesigner::self()
{
    return std::static_pointer_cast<winQVDesigner>(shared_from_this());
}

void winQVDesigner::BoxDevices_Init()
{
    auto list = BoxDevices();
    DeviceList::Init(*list);
    // Both paint handlers capture the bare this pointer, so the list must not fire them once the
    // window is gone.
    list->PaintCellText.AddHandler([this](ravik::DesktopListBox& box, ravik::Graphics& g, int row, int column, int x, int y) {
        return BoxDevices_PaintCellText(box, g, row, column, x, y);
    });
    list->PaintCellBackground.AddHandler([this](ravik::DesktopListBox& box, ravik::Graphics& g, int row, int column) {
        return BoxDevices_PaintCellBackground(box, g, row, column);
    });
}

void winQVDesigner::BoxDriver_Init()
{
    auto list = BoxDriver();
    DriverList::Init(*list);
    // This type string must equal the one BoxDriver_DropObject tests; if they differ, that handler
    // returns before it installs anything.
    list->AcceptRawDataDrop(QStringLiteral("CAPS"));
    list->DropObject.AddHandler([this](ravik::DesktopListBox& box, ravik::DragItem& item, ravik::DragItem::Types action) {
        BoxDriver_DropObject(box, item, int(action));
    });
    list->CellAction.AddHandler([this](ravik::DesktopListBox& box, int row, int column) { BoxDriver_CellAction(box, row, column); });
    list->PaintCellText.AddHandler([this](ravik::DesktopListBox& box, ravik::Graphics& g, int row, int column, int x, int y) {
        return BoxDriver_PaintCellText(box, g, row, column, x, y);
    });
}

void winQVDesigner::BoxDevices_Show()
{
    // The result of Fill decides whether the present user is shown again. The hint comes last
    // because it counts the rows Fill leaves behind.
    if (DeviceList::Fill(*BoxDevices(), isSetControl))
        Show_PresentUser();
    ShowNoDevicesHint();
}

void winQVDesigner::ShowNoDevicesHint()
{
    auto hint = lblNoDevices();
    // The hint shows at 0 rows and at 1 row and hides from 2 up. Its text is renewed only when it
    // is about to be shown.
    bool const alone = BoxDevices()->RowCount() <= 1;
    if (alone)
        hint->Text(DeviceList::NoDevicesHint(Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", "user"}))));
    hint->Visible(alone);
}

void winQVDesigner::BoxDriver_Show(bool keepSelection)
{
    DriverList::Fill(*BoxDevices(), *BoxDriver(), keepSelection, isSetControl);
    ShowLinkStates();
}

void winQVDesigner::BoxDriver_Available(QString const& device)
{
    if (DriverList::Available(device, dictDriverList))
        CtrlPlugins()->Init(dictDriverList);
}

// Only picks the drawing colour: it draws no text and returns false on every path. Grey for a
// silent device wins over the colour its tag asks for, and a row with neither keeps the colour g
// came in with.
bool winQVDesigner::BoxDevices_PaintCellText(ravik::DesktopListBox& list, ravik::Graphics& g, int row, int, int, int)
{
    if (row < 0 || row >= list.RowCount())
        return false;
    ravik::Variant const tag = list.RowTagAt(row);
    if (isSilentDevice(DeviceList::KeyOfTag(tag)))
        g.DrawingColor(ravik::Color::RGB(150, 150, 150));
    else if (std::optional<ravik::Color> const colour = DeviceList::TextColour(tag))
        g.DrawingColor(*colour);
    return false;
}

bool winQVDesigner::BoxDevices_PaintCellBackground(ravik::DesktopListBox& list, ravik::Graphics& g, int row, int column)
{
    if (row < 0 || row >= list.RowCount())
        return false;
    // A default height of zero or less is replaced by 18: 0 becomes 18, while 24 stays 24.
    int const rowHeight = list.DefaultRowHeight() > 0 ? list.DefaultRowHeight() : 18;
    // The tag is the cell's own, but the width passed is that of the whole list, not of the
    // column.
    if (auto const bar = DeviceList::Progress(list.CellTagAt(row, column), list.Width(), rowHeight)) {
        g.DrawingColor(bar->colour);
        g.FillRectangle(bar->rect.x(), bar->rect.y(), bar->rect.width(), bar->rect.height());
    }
    return false;
}

void winQVDesigner::BoxDriver_DropObject(ravik::DesktopListBox&, ravik::DragItem& obj, int)
{
    if (!obj.RawDataAvailable(QStringLiteral("CAPS")))
        return;
    // The drag names no driver type: the tile that started it does.
    std::shared_ptr<Ctrl_PlugIn> const tile = Globals::ctrlDrag;
    if (!tile)
        return;
    dropDriverTile(tile->name, tile->driverID);
}

void winQVDesigner::dropDriverTile(QString const& typeName, std::int64_t typeId)
{
    int const deviceRow = BoxDevices()->SelectedRowIndex();
    // Checked before the question, so that nobody types a name with no device to receive it.
    if (deviceRow < 0) {
        ravik::MessageBox(QStringLiteral("Please select a device first"));
        return;
    }
    auto ask = ravik::DesktopWindow::Implicit<winAsk>();
    ask->Cmd_Ask(QStringLiteral("Driver Name"), QStringLiteral("Please enter 10 characters driver name"),
                 DriverList::ShortName(typeName));
    // The reply is read from the shared Globals_lib::dState after Cmd_Ask returns, so nothing may
    // overwrite it in between. It is shortened again because it need not be the suggestion, and an
    // empty result installs nothing.
    QString const answer = DriverList::ShortName(Globals_lib::dState);
    if (answer.isEmpty())
        return;
    Cmd_DriverInstall(BoxDevices()->CellTextAt(deviceRow, 0), typeId, answer, true);
}

void winQVDesigner::BoxDriver_CellAction(ravik::DesktopListBox& list, int row, int column)
{
    // Column 1 carries the enable box and column 0 the driver name; actions in other columns are
    // ignored.
    if (column != 1 || row < 0 || row >= list.RowCount())
        return;
    Cmd_DriverEnable(list.CellTextAt(row, 0), list.CellCheckBoxValueAt(row, 1));
}

bool winQVDesigner::CtrlPlugins_ConstructContextualMenu(Ctrl_Plugins&, ravik::DesktopMenuItem& base, int, int)
{
    // The captions double as group names: the selection handler stores the item's text as
    // selectedLibraryGroup, so rewording an entry changes the value the pane receives.
    for (char const* entry : {"All", "-", "Actuator", "Display", "Distance", "Enviroment", "HID", "Location", "Network",
                              "Other", "System"})
        base.AddMenu(std::make_shared<ravik::DesktopMenuItem>(QString::fromLatin1(entry)));
    return true;
}

bool winQVDesigner::CtrlPlugins_ContextualMenuItemSelected(Ctrl_Plugins& pane, ravik::DesktopMenuItem& item)
{
    // Stored before Cmd_PluginsShow, which takes no argument and so can learn the choice only from
    // the pane.
    pane.selectedLibraryGroup = item.Text();
    pane.Cmd_PluginsShow();
    return true;
}

// The test button hands itself to scripts, which find it at :var.test.
void winQVDesigner::Button1_Pressed(ravik::DesktopButton&)
{
    auto wrapped = std::make_shared<RI20::Value>(ravik::QtHost::toPlugin(ravik::Variant(Button1())));
    RI20::Value::globalView()->Subscript(rvk::Variant(":var.test"), wrapped);
}

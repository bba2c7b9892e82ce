#include "designer/firmware/winUploadKelvra.h"

#include "designer/firmware/FlasherBoards.h"
#include "designer/monitor/winLog.h"
#include "ravik/core/TextCompare.h"

#include <initializer_list>

using namespace ravik;

namespace {

// The device path prefix of the other platform, as the USB pane may list
// a port; only its first occurrence is removed.
QString withoutDevicePrefix(QString port)
{
    static QString const prefix = QStringLiteral("\\\\.\\");
    qsizetype const at = port.indexOf(prefix);
    if (at >= 0)
        port.remove(at, prefix.size());
    return port;
}

void anchor(DesktopUIControl& control, bool left, bool right)
{
    control.LockTop(true);
    control.LockBottom(false);
    control.LockLeft(left);
    control.LockRight(right);
}

// Selects the row when the popup holds it; the popups of the erase set-up
// may hold none.
void selectIfThere(DesktopPopupMenu& popup, int row)
{
    if (row < popup.RowCount())
        popup.SelectedRowIndex(row);
}

bool chosen(DesktopPopupMenu const& popup)
{
    int const row = popup.SelectedRowIndex();
    return row >= 0 && !popup.RowTextAt(row).isEmpty();
}

} // namespace

winUploadKelvra::winUploadKelvra()
{
    Layout();
    CreateControls();
    Closing.AddHandler([this] { Event_Closing(); });
    AddMenuHandlers();
}

void winUploadKelvra::Layout()
{
    Title(QStringLiteral("Quorvel Kelvra Firmware Uploader"));
    Type(Types::Document);
    Width(475);
    Height(150);
    MinimumWidth(64);
    MinimumHeight(64);
    MaximumWidth(32000);
    MaximumHeight(32000);
    Resizeable(false);
    HasCloseButton(true);
    HasMinimizeButton(false);
    HasMaximizeButton(false);
    HasFullScreenButton(false);
    DefaultLocation(Locations::MainScreen);
    Visible(true);
}

void winUploadKelvra::CreateControls()
{
    _CreateControls0();
}

std::shared_ptr<DesktopLabel> winUploadKelvra::newLabel(QString const& name, int left, int top, int width, int height,
                                                        QString const& text)
{
    auto label = NewControl<DesktopLabel>(name, left, top, width, height);
    label->TextColor(Color::RGB(0, 0, 0));
    label->TextAlignment(DesktopLabel::TextAlignments::Left);
    label->Selectable(false);
    label->Text(text);
    anchor(*label, true, false);
    return label;
}

void winUploadKelvra::_CreateControls0()
{
    lblChipSelect_ = newLabel(QStringLiteral("lblChipSelect"), 20, 40, 33, 20, QStringLiteral("Chip"));
    lblBaud_ = newLabel(QStringLiteral("lblBaud"), 295, 41, 38, 20, QStringLiteral("Baud"));

    popChip_ = NewControl<DesktopPopupMenu>(QStringLiteral("popChip"), 62, 41, 100, 20);
    anchor(*popChip_, true, false);
    popChip_->SelectionChanged.AddHandler([this](DesktopPopupMenu& p) { popChip_SelectionChanged(p); });
    popBaud_ = NewControl<DesktopPopupMenu>(QStringLiteral("popBaud"), 340, 41, 115, 20);
    anchor(*popBaud_, true, false);
    popBaud_->SelectionChanged.AddHandler([this](DesktopPopupMenu& p) { popBaud_SelectionChanged(p); });

    ESPTool_ = std::make_shared<Shell>();
    ESPTool_->DataAvailable.AddHandler([this](Shell& s) { ESPTool_DataAvailable(s); });
    ESPTool_->Completed.AddHandler([this](Shell& s) { ESPTool_Completed(s); });

    lblProgress_ = newLabel(QStringLiteral("lblProgress"), 20, 143, 435, 20, QString());
    anchor(*lblProgress_, true, true);
    lblProgress_->Visible(false);
    Separator1_ = NewControl<DesktopSeparator>(QStringLiteral("Separator1"), 20, 62, 435, 20);
    anchor(*Separator1_, true, true);
    lblChipH_ = newLabel(QStringLiteral("lblChipH"), 20, 76, 67, 20, QStringLiteral("Chip/Flash"));
    lblFeaturesH_ = newLabel(QStringLiteral("lblFeaturesH"), 20, 98, 59, 20, QStringLiteral("Features"));
    lblFeatures_ = newLabel(QStringLiteral("lblFeatures"), 99, 100, 262, 32, QString());
    lblFeatures_->Multiline(true);
    lblFeatures_->FontSize(10);

    btnUpload_ = NewControl<DesktopButton>(QStringLiteral("btnUpload"), 375, 115, 80, 20);
    anchor(*btnUpload_, false, true);
    btnUpload_->Caption(QStringLiteral("Upload"));
    btnUpload_->Enabled(false);
    btnUpload_->Default(true);
    btnUpload_->Pressed.AddHandler([this](DesktopButton& b) { btnUpload_Pressed(b); });

    ProgressBar1_ = NewControl<DesktopProgressBar>(QStringLiteral("ProgressBar1"), 20, 123, 435, 20);
    anchor(*ProgressBar1_, true, true);
    ProgressBar1_->Visible(false);
    ProgressBar1_->MaximumValue(100);
    ProgressBar1_->Value(0);

    lblPartSelect_ = newLabel(QStringLiteral("lblPartSelect"), 169, 40, 35, 20, QStringLiteral("Flash"));
    popPart_ = NewControl<DesktopPopupMenu>(QStringLiteral("popPart"), 211, 41, 68, 20);
    anchor(*popPart_, true, false);
    popPart_->SelectionChanged.AddHandler([this](DesktopPopupMenu& p) { popPart_SelectionChanged(p); });

    lblChip_ = newLabel(QStringLiteral("lblChip"), 99, 78, 262, 16, QString());
    lblChip_->FontSize(10);
    lblTitle_ = newLabel(QStringLiteral("lblTitle"), 20, 9, 435, 20, QStringLiteral("Untitled"));

    btnScan_ = NewControl<DesktopButton>(QStringLiteral("btnScan"), 375, 83, 80, 20);
    anchor(*btnScan_, false, true);
    btnScan_->Caption(QStringLiteral("Chip Scan"));
    btnScan_->Default(true);
    btnScan_->Pressed.AddHandler([this](DesktopButton& b) { btnScan_Pressed(b); });
}

void winUploadKelvra::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
}

bool winUploadKelvra::_FileClose_Action()
{
    Close();
    return true;
}

// The port stays with the flasher for as long as the window is open; a
// closing window stops what esptool still does and then gives the port
// back, so that no run is left writing to a board the engine talks to.
void winUploadKelvra::Event_Closing()
{
    ESPTool_->Close(StopGraceMs);
    if (portTaken_) {
        portTaken_ = false;
        USB_Connect();
    }
}

void winUploadKelvra::prepare(QString const& port, QString const& driver)
{
    portName = withoutDevicePrefix(port);
    driverName = driver;
    USB_Disconnect();
}

void winUploadKelvra::Init_Upload(QString const& port, QString const& driver, QString const& version)
{
    DesktopWindow::Implicit<winLog>()->TabPanel1()->SelectedPanelIndex(winLog::TabApp);
    if (!CheckFolders()) {
        Close();
        return;
    }
    PopChip_Show();
    PopPart_Show();
    PopBaud_Show();
    // A window left in the erase set-up goes back to the write set-up, so
    // that its button starts what its title says.
    for (auto const& control : std::initializer_list<std::shared_ptr<DesktopUIControl>>{
             lblBaud_, popBaud_, lblPartSelect_, popPart_})
        control->Visible(true);
    btnUpload_->Caption(QStringLiteral("Upload"));
    prepare(port, driver);
    lblTitle_->Text(QStringLiteral("Upload to port ") + port + QStringLiteral(" with OS version ") + version);
}

void winUploadKelvra::Init_Erase(QString const& port, QString const& driver)
{
    DesktopWindow::Implicit<winLog>()->TabPanel1()->SelectedPanelIndex(winLog::TabApp);
    if (!CheckFolders()) {
        Close();
        return;
    }
    PopChip_Show();
    for (auto const& control : std::initializer_list<std::shared_ptr<DesktopUIControl>>{
             lblBaud_, popBaud_, lblPartSelect_, popPart_})
        control->Visible(false);
    prepare(port, driver);
    lblTitle_->Text(QStringLiteral("Complete erase flash for device ") + port);
    btnUpload_->Caption(QStringLiteral("Erase"));
}

void winUploadKelvra::PopChip_Show()
{
    isSetControl = true;
    popChip_->RemoveAllRows();
    for (QString const& row : FlasherBoards::BoardRows())
        popChip_->AddRow(row);
    popChip_->AddSeparator();
    for (QString const& row : FlasherBoards::ChipRows())
        popChip_->AddRow(row);
    isSetControl = false;
}

void winUploadKelvra::PopBaud_Show()
{
    isSetControl = true;
    popBaud_->RemoveAllRows();
    for (QString const& row : FlasherBoards::BaudRows())
        popBaud_->AddRow(row);
    popBaud_->SelectedRowIndex(FlasherBoards::DefaultBaudRow);
    isSetControl = false;
}

void winUploadKelvra::PopPart_Show()
{
    isSetControl = true;
    popPart_->RemoveAllRows();
    for (QString const& row : FlasherBoards::SizeRows())
        popPart_->AddRow(row);
    isSetControl = false;
}

void winUploadKelvra::popChip_SelectionChanged(DesktopPopupMenu& popup)
{
    if (isSetControl || !chosen(popup))
        return;
    FlasherBoards::ChipDefaults const defaults =
        FlasherBoards::DefaultsFor(popup.RowTextAt(popup.SelectedRowIndex()));
    selectIfThere(*popBaud_, defaults.baudRow);
    selectIfThere(*popPart_, defaults.sizeRow);
    btnUpload_->Enabled(true);
}

void winUploadKelvra::popBaud_SelectionChanged(DesktopPopupMenu& popup)
{
    if (isSetControl || !chosen(popup))
        return;
    btnUpload_->Enabled(true);
}

void winUploadKelvra::popPart_SelectionChanged(DesktopPopupMenu& popup)
{
    if (isSetControl || !chosen(popup))
        return;
    btnUpload_->Enabled(true);
}

void winUploadKelvra::btnUpload_Pressed(DesktopButton& button)
{
    if (same(button.Caption(), QStringLiteral("Upload")))
        Cmd_Upload();
    else
        Cmd_Erase();
}

void winUploadKelvra::btnScan_Pressed(DesktopButton&)
{
    Cmd_ChipDetect();
}

#include "designer/panes/Ctrl_Storage.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/app/DeviceErrors.h"
#include "designer/app/ROZirira.h"
#include "designer/catalogue/CommandsMenu.h"
#include "designer/catalogue/DriverCatalogue.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/ScriptText.h"
#include "designer/core/UIHelpers.h"
#include "designer/app/MessageRead.h"
#include "designer/panes/PaneProtocol.h"
#include "designer/ui/IconSet.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Timer.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/Dialogs.h"

#include <string>
#include <string_view>

namespace {

void storageLock(ravik::DesktopUIControl& control, bool left, bool top, bool right, bool bottom)
{
    control.LockLeft(left);
    control.LockTop(top);
    control.LockRight(right);
    control.LockBottom(bottom);
}

std::shared_ptr<RI20::Value> storageText(QString const& text)
{
    auto value = std::make_shared<RI20::Value>();
    value->setText(text.toStdString());
    return value;
}

} // namespace

Ctrl_Storage::Ctrl_Storage()
    : CtrlControl(DesignWidth, DesignHeight)
{
    CreateControls();
    Visible(false);
}

Ctrl_Storage::~Ctrl_Storage() = default;

void Ctrl_Storage::CreateControls()
{
    fldName_ = NewControl<ravik::DesktopLabel>(QStringLiteral("fldName"), 10, 4, 100, 20);
    storageLock(*fldName_, true, true, false, false);
    fldName_->Text(QStringLiteral("Untitled"));
    fldName_->TextColor(ravik::Color::RGB(0, 0, 0));

    GroupBox1_ = NewControl<ravik::DesktopGroupBox>(QStringLiteral("GroupBox1"), 0, 18, 250, 132);
    storageLock(*GroupBox1_, true, true, true, true);

    // The list, the button and the icon sit in the frame, in its coordinates.
    int const frameTop = GroupBox1_->Top();
    BoxData_ = GroupBox1_->NewControl<ravik::DesktopListBox>(QStringLiteral("BoxData"), 10, 36 - frameTop, 195, 104);
    storageLock(*BoxData_, true, false, true, true);
    BoxData_->FontSize(10);
    BoxData_->ColumnCount(1);
    BoxData_->DefaultRowHeight(18);
    BoxData_->RowExpanded.AddHandler([this](ravik::DesktopListBox&, int row) { BoxData_RowExpanded(row); });
    BoxData_->ConstructContextualMenu.AddHandler(
        [this](ravik::DesktopListBox&, ravik::DesktopMenuItem& base, int, int) {
            return BoxData_ConstructContextualMenu(base);
        });
    BoxData_->ContextualMenuItemSelected.AddHandler(
        [this](ravik::DesktopListBox&, ravik::DesktopMenuItem& item) { return BoxData_ContextualMenuItemSelected(item); });
    BoxData_->DoublePressed.AddHandler([this](ravik::DesktopListBox&, int) { BoxData_DoublePressed(); });
    BoxData_->DragRow.AddHandler(
        [this](ravik::DesktopListBox&, ravik::DragItem& item, int row) { return BoxData_DragRow(item, row); });
    BoxData_->DropObjectOnRow.AddHandler(
        [this](ravik::DesktopListBox&, ravik::DragItem& item, int row) { BoxData_DropObjectOnRow(item, row); });

    btnFunctions_ = GroupBox1_->NewControl<ravik::DesktopBevelButton>(QStringLiteral("btnFunctions"), 211, 36 - frameTop, 32, 22);
    storageLock(*btnFunctions_, false, false, true, true);
    btnFunctions_->MenuStyle(ravik::DesktopBevelButton::MenuStyles::Normal);
    btnFunctions_->MenuSelected.AddHandler(
        [this](ravik::DesktopBevelButton& button, std::shared_ptr<ravik::DesktopMenuItem> item) {
            btnFunctions_MenuSelected(button, std::move(item));
        });

    fldIcon_ = GroupBox1_->NewControl<ravik::DesktopCanvas>(QStringLiteral("fldIcon"), 227, 124 - frameTop, 16, 16);
    storageLock(*fldIcon_, false, false, true, true);
}

std::shared_ptr<CtrlControl> Ctrl_Storage::Get_NewControl()
{
    return std::make_shared<Ctrl_Storage>();
}

std::shared_ptr<MessageHandler> Ctrl_Storage::self()
{
    // The pane is its own handler: a plain conversion, no search of its
    // classes (each chunk of a transfer passes here before it is sent).
    return std::shared_ptr<MessageHandler>(shared_from_this(), static_cast<MessageHandler*>(this));
}

bool Ctrl_Storage::isLocal() const
{
    return PaneProtocol::IsLocal(deviceName);
}

void Ctrl_Storage::Event_Opening()
{
    Init();
}

void Ctrl_Storage::Init()
{
    fldName_->Text(driverName);
    fldIcon_->Backdrop(Globals::Driver_GetIcon(driverID, 16));
    fldIcon_->Tooltip(driverType + QLatin1Char('(') + QString::number(driverID) + QStringLiteral(") ") + Globals_lib::quote
                      + Globals::Driver_GetDescription(driverID) + Globals_lib::quote);
    btnFunctions_->Icon(settings_x16());
    dictRoot = std::make_shared<StorageFolder>();
    BoxData_Init();
    MenuFunctions_Show();
}

void Ctrl_Storage::BoxData_Init()
{
    BoxData_->ColumnCount(1);
    BoxData_->HasHeader(false);
    BoxData_->AcceptFileDrop(QStringLiteral("????"));
    BoxData_->AllowRowDragging(true);
    // The frame moves down and shrinks by as much: its bottom edge, and the
    // controls kept to it, stay where they were.
    GroupBox1_->SetBounds(GroupBox1_->Left(), GroupBox1_->Top() + 8, GroupBox1_->Width(), GroupBox1_->Height() - 8);
    BoxData_->DefaultRowHeight(-1);
    Cmd_DirList(QStringLiteral("/"), QStringLiteral("true"));
}

void Ctrl_Storage::Event_Update(std::shared_ptr<ravik::Dictionary> const&)
{
    if (hasFocus) {
        fldName_->TextColor(ravik::Color::RGB(255, 0, 0));
        fldName_->Bold(true);
        if (TakesKeyboard())
            BoxData_->SetFocus();
    } else {
        fldName_->TextColor(ravik::Color::RGB(0, 0, 0));
        fldName_->Bold(false);
    }
}

void Ctrl_Storage::MenuFunctions_Show()
{
    auto menu = std::make_shared<ravik::DesktopMenuItem>();
    auto commands = std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("Available Commands"));
    menu->AddMenu(Globals::Menu_CommandsAvailable(commands, Globals::qvGlobals, Globals::deviceDefault(), deviceName,
                                                  driverName));
    btnFunctions_->Menu(menu);
}

void Ctrl_Storage::btnFunctions_MenuSelected(ravik::DesktopBevelButton&, std::shared_ptr<ravik::DesktopMenuItem> item)
{
    if (item)
        MenuFunctions_Action(*item);
}

void Ctrl_Storage::MenuFunctions_Action(ravik::DesktopMenuItem& item)
{
    if (btnFunctions_->Menu())
        Globals::MenuItem_UnCheckAll(*btnFunctions_->Menu());
    QString const text = item.Text();
    if (ravik::same(text, QStringLiteral("Available Commands"))) {
        // The desktop's own engine is no mirrored device: its driver is
        // read where it lives, so the menu is built again at once.
        if (isLocal()) {
            MenuFunctions_Show();
            return;
        }
        Commands::Cmd_GetConfig(deviceName, driverName, self(), false);
        btnFunctions_->Enabled(false);
        return;
    }
    Commands::Cmd_SimpleMessage(deviceName, driverName, text, self(), QStringLiteral("result"));
}

QString Ctrl_Storage::call(QString const& method, QStringList const& arguments)
{
    QString const text = PaneProtocol::Call(driverName, method, arguments);
    if (text.isEmpty())
        ravik::MessageBox(QStringLiteral("The driver name \"%1\" cannot be used in a command").arg(driverName));
    return text;
}

std::shared_ptr<RI20::Value> Ctrl_Storage::runLocal(QString const& method,
                                                    std::vector<std::shared_ptr<RI20::Value>> const& args)
{
    if (!ScriptText::IsIdentifier(driverName)) {
        ravik::MessageBox(QStringLiteral("The driver name \"%1\" cannot be used in a command").arg(driverName));
        return nullptr;
    }
    return Commands::RunAt(QStringLiteral(":drv.") + driverName + QLatin1Char('.') + method, args);
}

bool Ctrl_Storage::localOK(std::shared_ptr<RI20::Value> const& result)
{
    if (!result)
        return false;
    if (result->Type() == qv2core::V_ERROR) {
        ravik::MessageBox(DeviceErrors::Failed(QStringLiteral("The storage driver ") + driverName, deviceName,
                                               result->value()));
        return false;
    }
    return true;
}

void Ctrl_Storage::sendRequest(QString const& cmd, QString const& callText,
                               std::vector<std::pair<QString, QString>> const& context)
{
    if (callText.isEmpty())
        return;
    std::shared_ptr<RI20::Message> const msg = Commands::GetQVM(deviceName, {});
    msg->Subscript(rvk::Variant(":cmd"), storageText(cmd));
    for (auto const& [key, text] : context)
        msg->Subscript(rvk::Variant((QLatin1Char(':') + key).toStdString()), storageText(text));
    msg->Subscript(rvk::Variant(":onReceive"),
                   std::make_shared<RI20::Value>(rvk::Variant((QStringLiteral(":me.result = ") + callText).toStdString())));
    Globals::qvSys->SendMessage(msg, self());
}

bool Ctrl_Storage::MessageError(std::shared_ptr<RI20::Message> reply)
{
    // A transfer stops at the failed chunk; the engine bridge shows the error.
    std::uint32_t const id = reply->ID();
    if (upload_ && upload_->waitingFor == id)
        uploadFailed(QStringLiteral("the device refused it"));
    for (auto const& [device, download] : downloads_) {
        if (download.waitingFor == id) {
            downloadFailed(device, QStringLiteral("the device refused it"));
            break;
        }
    }
    return false;
}

void Ctrl_Storage::MessageReceived(std::shared_ptr<RI20::Message> reply)
{
    qv2core::PNewValue& members = reply->value();
    if (!members.contains("cmd"))
        return;
    qv2core::PNewValue const cmd = members["cmd"];
    // Command names compare as engine texts do: byte for byte, letter case
    // counting. A command that is no text names none of them.
    std::string const command = cmd.Type() == qv2core::V_STRING ? static_cast<std::string>(cmd) : std::string();
    auto is = [&command](std::string_view name) { return command == name; };
    if (is("GetConfig")) {
        MenuFunctions_Show();
        btnFunctions_->Enabled(true);
    } else if (is("readDir")) {
        QString const path = MessageRead::EntryText(*reply, QStringLiteral("path"));
        std::shared_ptr<RI20::Value> const result = MessageRead::Entry(*reply, QStringLiteral("result"));
        std::shared_ptr<StorageFolder> const listing = result ? StorageTree::FromValue(result->value()) : nullptr;
        applyListing(path, listing.get());
    } else if (is("createDir") || is("remove") || is("rename")) {
        Cmd_DirList(MessageRead::EntryText(*reply, QStringLiteral("pathParent")), QStringLiteral("true"));
    } else if (is("read")) {
        downloadStep(reply);
    } else if (is("write")) {
        uploadStep(reply);
    }
}

std::int64_t Ctrl_Storage::preference(QString const& key, std::int64_t fallback)
{
    return Globals::Prefs ? Globals::Prefs->GetInteger(key, fallback) : fallback;
}

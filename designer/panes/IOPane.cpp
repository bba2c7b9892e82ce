#include "designer/panes/IOPane.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/catalogue/CommandsMenu.h"
#include "designer/catalogue/DriverCatalogue.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/ScriptText.h"
#include "designer/core/UIHelpers.h"
#include "designer/monitor/winLog.h"
#include "designer/panes/PaneProtocol.h"
#include "designer/ui/IconSet.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/TextCompare.h"
#include "ravik/host/QtHost.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/Dialogs.h"

namespace {

void ioPaneLock(ravik::DesktopUIControl& control, bool left, bool top, bool right, bool bottom)
{
    control.LockLeft(left);
    control.LockTop(top);
    control.LockRight(right);
    control.LockBottom(bottom);
}

} // namespace

IOPane::IOPane(Geometry const& geometry)
    : CtrlControl(geometry.width, geometry.height)
{
    BackgroundColor(ravik::Color::RGB(255, 255, 255));
    CreateCommonControls(geometry);
    Visible(false);
}

void IOPane::CreateCommonControls(Geometry const& g)
{
    GroupBox1_ = NewControl<ravik::DesktopGroupBox>(QStringLiteral("GroupBox1"), g.groupBox.left(), g.groupBox.top(),
                                                    g.groupBox.width(), g.groupBox.height());
    ioPaneLock(*GroupBox1_, true, true, true, true);
    // The frame's children are placed in its coordinates.
    int const left = g.groupBox.left();
    int const top = g.groupBox.top();

    if (!g.list.isEmpty()) {
        BoxData_ = g.listInFrame ? GroupBox1_->NewControl<ravik::DesktopListBox>(QStringLiteral("BoxData"), g.list.left() - left,
                                                                                 g.list.top() - top, g.list.width(), g.list.height())
                                 : NewControl<ravik::DesktopListBox>(QStringLiteral("BoxData"), g.list.left(), g.list.top(),
                                                                     g.list.width(), g.list.height());
        ioPaneLock(*BoxData_, true, false, true, true);
        BoxData_->FontSize(10);
        BoxData_->ColumnCount(1);
        BoxData_->DefaultRowHeight(g.listRowHeight);
        BoxData_->RowExpanded.AddHandler([this](ravik::DesktopListBox& list, int row) { BoxData_RowExpanded(list, row); });
    }

    fldIcon_ = GroupBox1_->NewControl<ravik::DesktopCanvas>(QStringLiteral("fldIcon"), g.icon.x() - left, g.icon.y() - top, 16, 16);
    ioPaneLock(*fldIcon_, false, false, true, true);

    btnFunctions_ = GroupBox1_->NewControl<ravik::DesktopBevelButton>(QStringLiteral("btnFunctions"), g.functions.x() - left,
                                                                      g.functions.y() - top, 32, 22);
    switch (g.functionsAnchor) {
    case Geometry::FunctionsAnchor::RightBottom: ioPaneLock(*btnFunctions_, false, false, true, true); break;
    case Geometry::FunctionsAnchor::LeftBottom: ioPaneLock(*btnFunctions_, true, false, false, true); break;
    case Geometry::FunctionsAnchor::TopRight: ioPaneLock(*btnFunctions_, false, true, true, false); break;
    }
    btnFunctions_->MenuStyle(ravik::DesktopBevelButton::MenuStyles::Normal);
    btnFunctions_->MenuSelected.AddHandler(
        [this](ravik::DesktopBevelButton& button, std::shared_ptr<ravik::DesktopMenuItem> item) {
            btnFunctions_MenuSelected(button, std::move(item));
        });

    fldName_ = NewControl<ravik::DesktopLabel>(QStringLiteral("fldName"), g.name.x(), g.name.y(), 100, 20);
    ioPaneLock(*fldName_, true, true, false, false);
    fldName_->Text(QStringLiteral("Untitled"));
    fldName_->TextColor(ravik::Color::RGB(0, 0, 0));
}

std::shared_ptr<MessageHandler> IOPane::self()
{
    return std::dynamic_pointer_cast<MessageHandler>(shared_from_this());
}

void IOPane::Event_Opening()
{
    Init();
}

void IOPane::Init()
{
    fldName_->Text(driverName);
    fldIcon_->Backdrop(Globals::Driver_GetIcon(driverID, 16));
    fldIcon_->Tooltip(driverType + QLatin1Char('(') + QString::number(driverID) + QStringLiteral(") ") + Globals_lib::quote
                      + Globals::Driver_GetDescription(driverID) + Globals_lib::quote);
    btnFunctions_->Icon(settings_x16());
    InitSteps();
}

void IOPane::BoxData_Init()
{
    if (!BoxData_)
        return;
    BoxData_->ColumnCount(2);
    BoxData_->HasHeader(true);
    BoxData_->HeaderAt(0, QStringLiteral("Param"));
    BoxData_->HeaderAt(1, QStringLiteral("Value"));
    BoxData_->ColumnWidths(QStringLiteral("70"));
    GroupBox1_->SetBounds(GroupBox1_->Left(), GroupBox1_->Top() + 8, GroupBox1_->Width(), GroupBox1_->Height() - 8);
    BoxData_->DefaultRowHeight(-1);
}

void IOPane::MenuFunctions_Show()
{
    auto menu = std::make_shared<ravik::DesktopMenuItem>();
    if (HasReadItem()) {
        menu->AddMenu(std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("Read")));
        menu->AddMenu(std::make_shared<ravik::DesktopMenuItem>(ravik::DesktopMenuItem::TextSeparator));
    }
    auto commands = std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("Available Commands"));
    menu->AddMenu(Globals::Menu_CommandsAvailable(commands, Globals::qvGlobals, Globals::deviceDefault(), deviceName,
                                                  driverName));
    btnFunctions_->Menu(menu);
}

void IOPane::btnFunctions_MenuSelected(ravik::DesktopBevelButton&, std::shared_ptr<ravik::DesktopMenuItem> item)
{
    if (item)
        MenuFunctions_Action(*item);
}

void IOPane::MenuFunctions_Action(ravik::DesktopMenuItem& item)
{
    if (btnFunctions_->Menu())
        Globals::MenuItem_UnCheckAll(*btnFunctions_->Menu());
    QString const text = item.Text();
    if (ravik::same(text, QStringLiteral("Available Commands"))) {
        // Also the application's own engine answers the request; the reply
        // rebuilds the menu and enables the button again.
        Commands::Cmd_GetConfig(deviceName, driverName, self(), false);
        btnFunctions_->Enabled(false);
    } else if (ravik::same(text, QStringLiteral("Read"))) {
        ReadRequest();
    } else if (DriverNameUsable()) {
        Commands::Cmd_SimpleMessage(deviceName, driverName, text, self(), QStringLiteral("result"));
    }
}

void IOPane::ReadRequest()
{
    Commands::Cmd_Read(deviceName, driverName, self());
}

void IOPane::Event_Update(std::shared_ptr<ravik::Dictionary> const& values)
{
    if (hasFocus) {
        fldName_->TextColor(ravik::Color::RGB(255, 0, 0));
        fldName_->Bold(true);
        if (ravik::DesktopUIControl* target = FocusTarget(); target && TakesKeyboard() && !KeepsKeyboard())
            target->SetFocus();
    } else {
        fldName_->TextColor(ravik::Color::RGB(0, 0, 0));
        fldName_->Bold(false);
    }
    if (values)
        ShowValues(values);
}

void IOPane::BoxData_Show(std::shared_ptr<ravik::Dictionary> const& values)
{
    Globals::Box_Show(BoxData_.get(), values);
}

void IOPane::BoxData_RowExpanded(ravik::DesktopListBox&, int) {}

bool IOPane::MessageError(std::shared_ptr<RI20::Message>)
{
    return false;
}

bool IOPane::RepliesTo(RI20::Message& reply, char const* cmd)
{
    if (!reply.Contains(rvk::Variant("cmd")))
        return false;
    std::shared_ptr<RI20::Value> const sent = reply.Subscript(rvk::Variant("cmd"));
    RI20::Value expected{rvk::Variant(std::string(cmd))};
    return sent && sent->Compare(&expected) == 0;
}

void IOPane::MessageReceived(std::shared_ptr<RI20::Message> reply)
{
    if (RepliesTo(*reply, "GetConfig")) {
        // The reply's own script has refreshed the driver's node.
        MenuFunctions_Show();
        btnFunctions_->Enabled(true);
        return;
    }
    if (ListsDriverState() && !RepliesTo(*reply, "Read")) {
        StatusText.Raise(PaneProtocol::AnswerText(driverName, *reply));
        return;
    }
    std::shared_ptr<RI20::Value> const result =
        reply->Contains(rvk::Variant("result")) ? reply->Subscript(rvk::Variant("result")) : nullptr;
    ShowValues(ReplyDictionary(result));
}

std::shared_ptr<ravik::Dictionary> IOPane::ReplyDictionary(std::shared_ptr<RI20::Value> const& result)
{
    qv2core::vtype const type = result ? result->Type() : qv2core::V_NONE;
    if (type == qv2core::V_MAP) {
        ravik::Variant const map = ravik::QtHost::fromPlugin(result->Val());
        if (map.IsA<ravik::Dictionary>())
            return map.ObjectValue<ravik::Dictionary>();
        return std::make_shared<ravik::Dictionary>();
    }
    auto dictionary = std::make_shared<ravik::Dictionary>();
    if (type == qv2core::V_ARRAY) {
        for (std::int64_t i = 0; i < result->Size(); ++i) {
            std::shared_ptr<RI20::Value> const element = result->Subscript(rvk::Variant(i));
            qv2core::vtype const elementType = element ? element->Type() : qv2core::V_NONE;
            // A container element in its printed form; anything else as the
            // framework writes its value.
            QString const text = elementType == qv2core::V_MAP || elementType == qv2core::V_ARRAY || elementType == qv2core::V_LIST
                                     ? QString::fromStdString(element->toText())
                                     : element ? ravik::QtHost::fromPlugin(element->Val()).StringValue() : QString();
            dictionary->Value(ravik::Variant(QString::number(dictionary->KeyCount())), ravik::Variant(text));
        }
        return dictionary;
    }
    dictionary->Value(ravik::Variant(QStringLiteral("result")),
                      result ? ravik::QtHost::fromPlugin(result->Val()) : ravik::Variant());
    return dictionary;
}

bool IOPane::IsLocal() const
{
    return Commands::IsLocalDevice(deviceName);
}

bool IOPane::DriverNameUsable()
{
    if (ScriptText::IsIdentifier(driverName))
        return true;
    ravik::MessageBox(QStringLiteral("The driver name \"") + driverName
                      + QStringLiteral("\" is no plain name: nothing was sent to the driver."));
    return false;
}

void IOPane::RunLocalNow(QString const& call)
{
    std::shared_ptr<RI20::Value> const result = PaneProtocol::RunLocal(call);
    if (result && result->Type() == qv2core::V_ERROR) {
        ravik::DesktopWindow::Implicit<winLog>()->Add_AppLog(driverName + QStringLiteral(": ") + call + QStringLiteral(" failed: ")
                                                             + QString::fromStdString(result->toText()) + QLatin1Char('\n'));
    }
}

/*
 * Provides the working base of the device panes: it creates the standard controls, fills them when
 * the pane opens, and carries menu choices to the driver and replies back to the screen. The
 * constructor only builds controls; Init fills in what depends on the driver, so the driver's
 * fields must be set before the pane opens. A chosen menu entry becomes a request carrying self(),
 * and the reply comes back to MessageReceived, which sorts it by its "cmd" into a menu rebuild, a
 * status text or new list rows. Derived panes change single steps through the virtual methods.
 */
#include "designer/panes/Ctrl_Master.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/catalogue/CommandsMenu.h"
#include "designer/catalogue/DriverCatalogue.h"
#include "designer/catalogue/TreeWalk.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/UIHelpers.h"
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

namespace {

// The flags run left, top, right, bottom. Locking two opposite edges makes a control stretch with
// its parent; locking one makes it keep its size and follow that edge.
void masterLock(ravik::DesktopUIControl& control, bool left, bool top, bool right, bool bottom)
{
    control.LockLeft(left);
    control.LockTop(top);
    control.LockRight(right);
    control.LockBottom(bottom);
}

// The text a list row shows for one element of an array result: a map or
// an array in its printed form, anything else as the framework writes it.
QString masterElementText(std::shared_ptr<RI20::Value> const& element)
{
    // A missing element gives empty text, so its row remains and the row numbers still match the
    // array's positions.
    if (!element)
        return {};
    qv2core::vtype const type = element->Type();
    if (type == qv2core::V_MAP || type == qv2core::V_ARRAY || type == qv2core::V_LIST)
        return QString::fromStdString(element->toText());
    return ravik::QtHost::fromPlugin(element->Val()).StringValue();
}

} // namespace

Ctrl_Master::Ctrl_Master()
    : Ctrl_Master(PaneLayout{})
{
}

Ctrl_Master::Ctrl_Master(PaneLayout const& layout)
    : CtrlControl(layout.width, layout.height)
{
    // The controls exist once this constructor returns, and derived constructors rely on that when
    // they add their own to GroupBox1. Nothing virtual is called here, since an override would not
    // be reached yet.
    CreateControls(layout);
    Visible(false);
}

std::shared_ptr<ravik::Dictionary> Ctrl_Master::ResultRows(std::shared_ptr<RI20::Value> const& result)
{
    // A null result is treated as V_NONE. It falls through to the end and gives one "result" row
    // with an empty value.
    qv2core::vtype const type = result ? result->Type() : qv2core::V_NONE;
    if (type == qv2core::V_MAP)
        return TreeWalk::mapOf(result);
    auto rows = std::make_shared<ravik::Dictionary>();
    if (type == qv2core::V_ARRAY || type == qv2core::V_LIST) {
        // The keys are the positions as text: an array of 7 and 9 gives "0" with 7 and "1" with 9.
        // An empty array gives a dictionary without rows.
        for (std::int64_t i = 0; i < result->Size(); ++i)
            rows->Value(ravik::Variant(QString::number(i)), ravik::Variant(masterElementText(result->Subscript(rvk::Variant(i)))));
        return rows;
    }
    rows->Value(ravik::Variant(QStringLiteral("result")),
                result ? ravik::QtHost::fromPlugin(result->Val()) : ravik::Variant());
    return rows;
}

bool Ctrl_Master::IsCommand(RI20::Message& reply, char const* command)
{
    // A reply without "cmd" simply matches no command.
    if (!reply.Contains(rvk::Variant("cmd")))
        return false;
    std::shared_ptr<RI20::Value> const cmd = reply.Subscript(rvk::Variant("cmd"));
    // The type is tested too, so a "cmd" that is not a string never matches, whatever its printed
    // form.
    return cmd && cmd->Type() == qv2core::V_STRING && cmd->toText() == command;
}

void Ctrl_Master::CreateControls(PaneLayout const& layout)
{
    fldName_ = NewControl<ravik::DesktopLabel>(QStringLiteral("fldName"), 10, 4, 100, 20);
    masterLock(*fldName_, true, true, false, false);
    fldName_->Text(QStringLiteral("Untitled"));
    fldName_->TextColor(ravik::Color::RGB(0, 0, 0));

    // The label starts 130 before the right edge and is 120 wide, so 10 remain free: in a pane 250
    // wide it covers 120 to 240. Locked right but not left, it keeps that margin when the pane
    // grows.
    fldLink_ = NewControl<ravik::DesktopLabel>(QStringLiteral("fldLink"), layout.width - 130, 4, 120, 16);
    masterLock(*fldLink_, false, true, true, false);
    fldLink_->TextAlignment(ravik::DesktopLabel::TextAlignments::Right);
    fldLink_->FontSize(10);

    GroupBox1_ = NewControl<ravik::DesktopGroupBox>(QStringLiteral("GroupBox1"), 0, 18, layout.width, layout.height - 18);
    masterLock(*GroupBox1_, true, true, true, true);

    // The list, the icon and the button sit in the frame, in its coordinates.
    int const frameTop = GroupBox1_->Top();
    // A list width of 0 creates no list and BoxData_ stays null, which Init and Event_Update test
    // for. The tops here are pane coordinates less the frame's top: with the frame at 18, 36
    // becomes 18 and 124 becomes 106.
    if (layout.listWidth > 0) {
        BoxData_ = GroupBox1_->NewControl<ravik::DesktopListBox>(QStringLiteral("BoxData"), 10, 36 - frameTop,
                                                                  layout.listWidth, layout.listHeight);
        // The list hangs on the bottom edge and not the top, so it stays in place on the pane when
        // BoxData_Init lowers the frame's top edge.
        masterLock(*BoxData_, true, false, true, true);
        BoxData_->FontSize(10);
        BoxData_->ColumnCount(1);
        BoxData_->DefaultRowHeight(18);
        BoxData_->RowExpanded.AddHandler([this](ravik::DesktopListBox& list, int row) { BoxData_RowExpanded(list, row); });
    }

    fldIcon_ = GroupBox1_->NewControl<ravik::DesktopCanvas>(QStringLiteral("fldIcon"), layout.iconLeft, 124 - frameTop, 16, 16);
    masterLock(*fldIcon_, false, false, true, true);

    btnFunctions_ = GroupBox1_->NewControl<ravik::DesktopBevelButton>(QStringLiteral("btnFunctions"), layout.buttonLeft,
                                                                       36 - frameTop, 32, 22);
    masterLock(*btnFunctions_, false, false, true, true);
    btnFunctions_->MenuStyle(ravik::DesktopBevelButton::MenuStyles::Normal);
    btnFunctions_->MenuSelected.AddHandler(
        [this](ravik::DesktopBevelButton& button, std::shared_ptr<ravik::DesktopMenuItem> item) {
            btnFunctions_MenuSelected(button, std::move(item));
        });
}

void Ctrl_Master::ShowLink(QString const& state)
{
    fldLink_->Text(state);
    // Grey is the colour for every state not named below, the empty one included. The names are
    // compared exactly, letter case included.
    ravik::Color colour = ravik::Color::RGB(110, 110, 110);
    if (state == QLatin1String("connected"))
        colour = ravik::Color::RGB(0, 130, 0);
    else if (state == QLatin1String("lost"))
        colour = ravik::Color::RGB(200, 0, 0);
    else if (state == QLatin1String("connecting"))
        colour = ravik::Color::RGB(170, 110, 0);
    fldLink_->TextColor(colour);
}

std::shared_ptr<CtrlControl> Ctrl_Master::Get_NewControl()
{
    return std::make_shared<Ctrl_Master>();
}

std::shared_ptr<MessageHandler> Ctrl_Master::self()
{
    // shared_from_this() needs a pane already owned by a shared_ptr, so self() cannot be used in a
    // constructor; Get_NewControl meets this with make_shared. The cast is needed because
    // MessageHandler is a separate base beside CtrlControl.
    return std::dynamic_pointer_cast<MessageHandler>(shared_from_this());
}

void Ctrl_Master::Event_Opening()
{
    Init();
}

void Ctrl_Master::Init()
{
    fldName_->Text(driverName);
    fldIcon_->Backdrop(Globals::Driver_GetIcon(driverID, 16));
    // Type "Foo" with id 7 reads Foo(7), followed by the quoted description.
    fldIcon_->Tooltip(driverType + QLatin1Char('(') + QString::number(driverID) + QStringLiteral(") ") + Globals_lib::quote
                      + Globals::Driver_GetDescription(driverID) + Globals_lib::quote);
    btnFunctions_->Icon(settings_x16());
    if (BoxData_) {
        BoxData_Init();
    } else {
        // Without a list the frame moves down and shrinks all the same.
        GroupBox1_->SetBounds(GroupBox1_->Left(), GroupBox1_->Top() + 8, GroupBox1_->Width(), GroupBox1_->Height() - 8);
    }
    // The call is virtual, so a derived pane gets its own menu here. The commands entry looks the
    // driver up by deviceName and driverName, which must be set by now.
    MenuFunctions_Show();
}

// Needs a list, as BoxData_ is used untested. Each call moves the frame by another 8, so it
// belongs in the opening steps and not in a refresh. In the default layout the top goes from 18 to
// 26 and the height from 132 to 124, which keeps the bottom at 150.
void Ctrl_Master::BoxData_Init()
{
    BoxData_->ColumnCount(2);
    BoxData_->HasHeader(true);
    BoxData_->HeaderAt(0, QStringLiteral("Param"));
    BoxData_->HeaderAt(1, QStringLiteral("Value"));
    BoxData_->ColumnWidths(QStringLiteral("70"));
    // The frame moves down and shrinks by as much: its bottom edge, and the
    // controls kept to it, stay where they were.
    GroupBox1_->SetBounds(GroupBox1_->Left(), GroupBox1_->Top() + 8, GroupBox1_->Width(), GroupBox1_->Height() - 8);
    BoxData_->DefaultRowHeight(-1);
}

void Ctrl_Master::MenuFunctions_Show()
{
    auto menu = std::make_shared<ravik::DesktopMenuItem>();
    menu->AddMenu(std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("Read")));
    menu->AddMenu(std::make_shared<ravik::DesktopMenuItem>(ravik::DesktopMenuItem::TextSeparator));
    menu->AddMenu(CommandsEntry());
    btnFunctions_->Menu(menu);
}

std::shared_ptr<ravik::DesktopMenuItem> Ctrl_Master::CommandsEntry()
{
    auto commands = std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("Available Commands"));
    // The item handed back by Menu_CommandsAvailable is the one that callers add to their menu.
    return Globals::Menu_CommandsAvailable(commands, Globals::qvGlobals, Globals::deviceDefault(), deviceName, driverName);
}

void Ctrl_Master::btnFunctions_MenuSelected(ravik::DesktopBevelButton&, std::shared_ptr<ravik::DesktopMenuItem> item)
{
    if (item)
        MenuFunctions_Action(*item);
}

void Ctrl_Master::MenuFunctions_Action(ravik::DesktopMenuItem& item)
{
    if (btnFunctions_->Menu())
        Globals::MenuItem_UnCheckAll(*btnFunctions_->Menu());
    QString const text = item.Text();
    if (ravik::same(text, QStringLiteral("Available Commands"))) {
        // The desktop's own engine is no mirrored device: its driver is
        // read where it lives, so the menu is built again at once.
        if (PaneProtocol::IsLocal(deviceName)) {
            // No request is sent on this path, so the button stays enabled.
            MenuFunctions_Show();
            return;
        }
        Commands::Cmd_GetConfig(deviceName, driverName, self(), false);
        // The menu is out of date until the reply arrives, so it cannot be opened meanwhile;
        // GetConfigArrived rebuilds it and enables the button.
        btnFunctions_->Enabled(false);
    } else if (!MenuFunctions_Own(item)) {
        // The entry's own text is sent as the call, so an entry the pane does not claim must read
        // exactly as the driver expects it.
        Commands::Cmd_SimpleMessage(deviceName, driverName, text, self(), QStringLiteral("result"));
    }
}

bool Ctrl_Master::MenuFunctions_Own(ravik::DesktopMenuItem& item)
{
    // An override that does not call this one has to handle "Read" itself, as Ctrl_GPS does;
    // otherwise the word would go to the driver as a command.
    if (!ravik::same(item.Text(), QStringLiteral("Read")))
        return false;
    Commands::Cmd_Read(deviceName, driverName, self());
    return true;
}

void Ctrl_Master::ShowFocus()
{
    fldName_->TextColor(hasFocus ? ravik::Color::RGB(255, 0, 0) : ravik::Color::RGB(0, 0, 0));
    fldName_->Bold(hasFocus);
}

void Ctrl_Master::Event_Update(std::shared_ptr<ravik::Dictionary> const& values)
{
    // The focus is shown even when no values come, so an update with null values changes only the
    // name's style and the keyboard focus.
    ShowFocus();
    if (TakesKeyboard() && BoxData_)
        BoxData_->SetFocus();
    if (values)
        BoxData_Show(values);
}

void Ctrl_Master::BoxData_Show(std::shared_ptr<ravik::Dictionary> const& values)
{
    Globals::Box_Show(BoxData_.get(), values);
}

void Ctrl_Master::BoxData_RowExpanded(ravik::DesktopListBox&, int) {}

bool Ctrl_Master::MessageError(std::shared_ptr<RI20::Message>)
{
    return false;
}

void Ctrl_Master::GetConfigArrived()
{
    // The reply's own script has refreshed the driver's node.
    MenuFunctions_Show();
    btnFunctions_->Enabled(true);
}

void Ctrl_Master::MessageReceived(std::shared_ptr<RI20::Message> reply)
{
    // The reply is dereferenced at once and must not be null. GetConfig comes first because its
    // answer concerns the menu; the test for "Read" below would send it to the status line.
    if (IsCommand(*reply, "GetConfig")) {
        GetConfigArrived();
        return;
    }
    // The rows show the driver's variables: a read brings them, a command's
    // answer goes to the status line.
    if (!IsCommand(*reply, "Read")) {
        StatusText.Raise(PaneProtocol::AnswerText(driverName, *reply));
        return;
    }
    // A read answered without "result" passes null on, and ResultRows turns that into a single
    // "result" row with no value.
    std::shared_ptr<RI20::Value> const result =
        reply->Contains(rvk::Variant("result")) ? reply->Subscript(rvk::Variant("result")) : nullptr;
    Globals::Box_Show(BoxData_.get(), ResultRows(result));
}

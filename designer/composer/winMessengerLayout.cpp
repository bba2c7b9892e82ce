#include "designer/composer/winMessenger.h"

#include "ravik/ui/DesktopMenuItem.h"

using namespace ravik;

namespace {

// Every control of the composer keeps its place and size when the window is
// resized.
void anchorTopLeft(DesktopUIControl& control)
{
    control.LockLeft(true);
    control.LockTop(true);
    control.LockRight(false);
    control.LockBottom(false);
}

template <class C>
std::shared_ptr<C> placed(ControlParent& parent, QString const& name, int left, int top, int width, int height)
{
    auto control = std::make_shared<C>();
    control->Name(name);
    control->SetBounds(left, top, width, height);
    anchorTopLeft(*control);
    parent.AddControl(control);
    return control;
}

std::shared_ptr<DesktopLabel> label(ControlParent& parent, QString const& name, int left, int top, QString const& text)
{
    auto control = placed<DesktopLabel>(parent, name, left, top, 100, 20);
    control->TextColor(Color::RGB(0, 0, 0));
    control->Text(text);
    control->Selectable(false);
    return control;
}

std::shared_ptr<DesktopTextField> textField(ControlParent& parent, QString const& name, int left, int top, int width,
                                            QString const& text)
{
    auto control = placed<DesktopTextField>(parent, name, left, top, width, 22);
    control->BackgroundColor(Color::RGB(255, 255, 255));
    control->TextColor(Color::RGB(0, 0, 0));
    control->HasBorder(true);
    control->Text(text);
    return control;
}

std::shared_ptr<DesktopButton> button(ControlParent& parent, QString const& name, int left, int top,
                                      QString const& caption)
{
    auto control = placed<DesktopButton>(parent, name, left, top, 80, 20);
    control->Caption(caption);
    return control;
}

} // namespace

winMessenger::winMessenger()
{
    Layout();
    CreateControls();
    Opening.AddHandler([this] { Event_Opening(); });
    Closing.AddHandler([this] { Event_Closing(); });
    AddMenuHandlers();
}

void winMessenger::Layout()
{
    BackgroundColor(Color::RGB(255, 255, 255));
    HasBackgroundColor(false);
    Title(QStringLiteral("Messenger"));
    Type(Types::Document);
    Width(522);
    Height(505);
    MinimumWidth(300);
    MinimumHeight(150);
    MaximumWidth(32000);
    MaximumHeight(32000);
    Resizeable(true);
    HasCloseButton(true);
    HasMinimizeButton(true);
    HasMaximizeButton(true);
    HasFullScreenButton(false);
    DefaultLocation(Locations::MainScreen);
    // A small window of its own: the application's menu would crowd it.
    MenuBarVisible(false);
    Visible(true);
}

void winMessenger::CreateControls()
{
    _CreateControls0();
}

void winMessenger::_CreateControls0()
{
    // The group boxes are drawn behind the controls placed over them, which
    // sit on the window.
    GroupBox1_ = placed<DesktopGroupBox>(*this, QStringLiteral("GroupBox1"), 20, 9, 216, 147);
    GroupBox1_->Caption(QStringLiteral("Message to device"));
    Label1_ = label(*this, QStringLiteral("Label1"), 40, 71, QStringLiteral("User"));
    Label3_ = label(*this, QStringLiteral("Label3"), 40, 95, QStringLiteral("Project"));
    Label4_ = label(*this, QStringLiteral("Label4"), 40, 119, QStringLiteral("Device"));
    fldUser_ = placed<DesktopComboBox>(*this, QStringLiteral("fldUser"), 91, 71, 128, 20);
    fldProject_ = placed<DesktopComboBox>(*this, QStringLiteral("fldProject"), 91, 95, 128, 20);
    fldDevice_ = placed<DesktopComboBox>(*this, QStringLiteral("fldDevice"), 91, 119, 128, 20);
    Label7_ = label(*this, QStringLiteral("Label7"), 40, 34, QStringLiteral("Online"));
    Separator1_ = placed<DesktopSeparator>(*this, QStringLiteral("Separator1"), 40, 54, 176, 20);
    popDeviceOnline_ = placed<DesktopPopupMenu>(*this, QStringLiteral("popDeviceOnline"), 91, 35, 128, 20);

    GroupBox2_ = placed<DesktopGroupBox>(*this, QStringLiteral("GroupBox2"), 248, 9, 254, 91);
    GroupBox2_->Caption(QStringLiteral("Message Config"));
    Label5_ = label(*this, QStringLiteral("Label5"), 268, 59, QStringLiteral("Driver Name"));
    fldCmd_ = textField(*this, QStringLiteral("fldCmd"), 387, 35, 97, QString());
    Label2_ = label(*this, QStringLiteral("Label2"), 268, 35, QStringLiteral("Command Name"));
    fldDriver_ = placed<DesktopComboBox>(*this, QStringLiteral("fldDriver"), 386, 59, 96, 20);

    Label6_ = label(*this, QStringLiteral("Label6"), 20, 434, QStringLiteral("Message path:"));
    btnSaveMessage_ = button(*this, QStringLiteral("btnSaveMessage"), 422, 465, QStringLiteral("Save"));

    TabPanel1_ = placed<DesktopTabPanel>(*this, QStringLiteral("TabPanel1"), 20, 161, 482, 260);
    TabPanel1_->AddTab(QStringLiteral("onSend"));
    TabPanel1_->AddTab(QStringLiteral("onReceive"));
    TabPanel1_->AddTab(QStringLiteral("onResponse"));
    TabPanel1_->SmallTabs(true);
    TabPanel1_->Tooltip(QStringLiteral("OnSend = execute before sender send\n"
                                       "OnReceive = execute when destination receives\n"
                                       "OnResponse = execute when sender receives"));
    // Page controls sit relative to the panel; the areas are at (40, 199) of
    // the window.
    auto scriptArea = [this](int page, QString const& name) {
        auto area = placed<DesktopTextArea>(TabPanel1_->Panel(page), name, 40 - 20, 199 - 161, 442, 202);
        area->BackgroundColor(Color::RGB(255, 255, 255));
        area->TextColor(Color::RGB(0, 0, 0));
        area->HasBorder(true);
        area->HasVerticalScrollbar(true);
        area->HasHorizontalScrollbar(false);
        area->AllowTabs(false);
        area->ConstructContextualMenu.AddHandler(
            [this](DesktopTextArea& a, DesktopMenuItem& base, int, int) { return ScriptArea_ConstructContextualMenu(a, base); });
        area->ContextualMenuItemSelected.AddHandler(
            [this](DesktopTextArea& a, DesktopMenuItem& item) { return ScriptArea_ContextualMenuItemSelected(a, item); });
        return area;
    };
    fldOnReceive_ = scriptArea(1, QStringLiteral("fldOnReceive"));
    fldOnResponse_ = scriptArea(2, QStringLiteral("fldOnResponse"));
    fldOnSend_ = scriptArea(0, QStringLiteral("fldOnSend"));

    btnSendMessage_ = button(*this, QStringLiteral("btnSendMessage"), 20, 465, QStringLiteral("Send"));
    fldMessagePath_ = textField(*this, QStringLiteral("fldMessagePath"), 110, 433, 300, QStringLiteral(":home.smsg.user.TEST"));
    btnOpenMessage_ = button(*this, QStringLiteral("btnOpenMessage"), 422, 433, QStringLiteral("Open"));
    btnSaveAs_ = button(*this, QStringLiteral("btnSaveAs"), 330, 466, QStringLiteral("Save As"));

    fldUser_->TextChanged.AddHandler([this](DesktopComboBox& box) { fldUser_TextChanged(box); });
    fldProject_->TextChanged.AddHandler([this](DesktopComboBox& box) { fldProject_TextChanged(box); });
    fldDevice_->TextChanged.AddHandler([this](DesktopComboBox& box) { fldDevice_TextChanged(box); });
    popDeviceOnline_->SelectionChanged.AddHandler([this](DesktopPopupMenu& popup) { popDeviceOnline_SelectionChanged(popup); });
    btnSaveMessage_->Pressed.AddHandler([this](DesktopButton&) { btnSaveMessage_Pressed(); });
    btnSendMessage_->Pressed.AddHandler([this](DesktopButton&) { btnSendMessage_Pressed(); });
    btnOpenMessage_->Pressed.AddHandler([this](DesktopButton&) { btnOpenMessage_Pressed(); });
    btnSaveAs_->Pressed.AddHandler([this](DesktopButton&) { btnSaveAs_Pressed(); });
}

void winMessenger::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
}

bool winMessenger::_FileClose_Action()
{
    Close();
    return true;
}

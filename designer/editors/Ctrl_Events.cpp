#include "designer/editors/Ctrl_Events.h"

#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/codeeditor/EditorRecoveryFolder.h"
#include "designer/codeeditor/RecoveredDocument.h"
#include "designer/valuetools/QVBrowser.h"
#include "designer/valuetools/RI20ValueEdit.h"
#include "ravik/core/Color.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCheckBox.h"
#include "ravik/ui/DesktopComboBox.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopTextField.h"

namespace {

void eventsLock(ravik::DesktopUIControl& control, bool left, bool top, bool right, bool bottom)
{
    control.LockLeft(left);
    control.LockTop(top);
    control.LockRight(right);
    control.LockBottom(bottom);
}

// Group boxes place their children in their own coordinates; the form is
// laid out in the pane's.
struct Frame {
    int left;
    int top;
};
constexpr Frame EventsFrame{10, 0};
constexpr Frame InstallFrame{464, 0};
constexpr Frame CodeFrame{10, 208};

} // namespace

QStringList const& Ctrl_Events::ConditionNames()
{
    static QStringList const names{"Equal",      "Below",           "EqualBelow", "Above",
                                   "EqualAbove", "WhileEqual",      "WhileBelow", "WhileEqualBelow",
                                   "WhileAbove", "WhileEqualAbove", "Change",     "Timer"};
    return names;
}

Ctrl_Events::Ctrl_Events() : ravik::DesktopContainer(DesignWidth, DesignHeight)
{
    eventsLock(*this, true, true, true, true);
    createControls();
    Opening.AddHandler([this] { Event_Opening(); });
}

Ctrl_Events::~Ctrl_Events() = default;

std::shared_ptr<ravik::DesktopLabel> Ctrl_Events::label(QString const& name) const
{
    for (auto const& each : labels_) {
        if (each->Name() == name)
            return each;
    }
    return nullptr;
}

void Ctrl_Events::createControls()
{
    auto newLabel = [this](ravik::ControlParent& parent, Frame frame, char const* name, char const* text, int left,
                           int top, int width, int height) {
        auto made = parent.NewControl<ravik::DesktopLabel>(QString::fromLatin1(name), left - frame.left,
                                                           top - frame.top, width, height);
        made->Text(QString::fromLatin1(text));
        made->TextColor(ravik::Color::RGB(0, 0, 0));
        eventsLock(*made, true, true, false, false);
        labels_.push_back(made);
        return made;
    };
    Frame const pane{0, 0};

    GroupBox2_ = NewControl<ravik::DesktopGroupBox>(QStringLiteral("GroupBox2"), 10, 208, 666, 250);
    GroupBox2_->Caption(QStringLiteral("Code"));
    eventsLock(*GroupBox2_, true, true, true, true);

    fldCode_ = std::make_shared<Ctrl_CodeFinal>();
    fldCode_->Name(QStringLiteral("fldCode"));
    fldCode_->MultiFile = false;
    fldCode_->FormatHelper = true;
    fldCode_->HistoryDepth = 200;
    fldCode_->TabulatorLength = 4;
    fldCode_->KeywordColor = ravik::Color(0xFF00FF);
    fldCode_->StringColor = ravik::Color(0xF38701);
    fldCode_->NumberColor = ravik::Color(0x0000FF);
    fldCode_->VarColor = ravik::Color(0x00FF00);
    fldCode_->ErrorColor = ravik::Color(0xFF0000);
    fldCode_->CommentColor = ravik::Color(0xD3D3D3);
    fldCode_->SelectionColor = ravik::Color(0xB4D5FE);
    fldCode_->CompleteBoxColor = ravik::Color(0x606060);
    fldCode_->TempFolder = EditorRecoveryFolder::of(QStringLiteral("CtrlEvents"));
    recovered_ = std::make_unique<RecoveredDocument>(*fldCode_);
    fldCode_->SetBounds(19 - CodeFrame.left, 238 - CodeFrame.top, 649, 210);
    eventsLock(*fldCode_, true, true, true, true);
    GroupBox2_->AddControl(fldCode_);

    GroupBox1_ = NewControl<ravik::DesktopGroupBox>(QStringLiteral("GroupBox1"), 10, 0, 449, 163);
    GroupBox1_->Caption(QStringLiteral("Events"));
    eventsLock(*GroupBox1_, true, true, true, false);

    BoxEvents_ = GroupBox1_->NewControl<QVBrowser>(QStringLiteral("BoxEvents"), 20 - EventsFrame.left,
                                                   55 - EventsFrame.top, 240, 99);
    eventsLock(*BoxEvents_, true, true, false, false);
    BoxEvents_->ColumnCount(2);
    BoxEvents_->HasHeader(true);
    BoxEvents_->SelectionType(ravik::DesktopListBox::SelectionTypes::Single);
    // Reordering moves rows of the list only; the stored events stay put.
    BoxEvents_->AllowRowReordering(true);

    popLocation_ = GroupBox1_->NewControl<ravik::DesktopPopupMenu>(QStringLiteral("popLocation"), 80 - EventsFrame.left,
                                                                   26 - EventsFrame.top, 180, 20);
    eventsLock(*popLocation_, true, true, false, false);
    newLabel(*GroupBox1_, EventsFrame, "Label7", "Location", 20, 25, 58, 20);

    BoxVariables_ = std::make_shared<RI20ValueEdit>();
    BoxVariables_->Name(QStringLiteral("BoxVariables"));
    BoxVariables_->SetBounds(272 - EventsFrame.left, 26 - EventsFrame.top, 177, 129);
    eventsLock(*BoxVariables_, true, true, true, false);
    GroupBox1_->AddControl(BoxVariables_);

    btnSave_ = NewControl<ravik::DesktopButton>(QStringLiteral("btnSave"), 587, 466, 80, 20);
    btnSave_->Caption(QStringLiteral("Save"));
    eventsLock(*btnSave_, false, false, true, true);
    btnTest_ = NewControl<ravik::DesktopButton>(QStringLiteral("btnTest"), 120, 466, 80, 20);
    btnTest_->Caption(QStringLiteral("Test"));
    eventsLock(*btnTest_, true, false, false, true);
    btnInstall_ = NewControl<ravik::DesktopButton>(QStringLiteral("btnInstall"), 487, 466, 80, 20);
    btnInstall_->Caption(QStringLiteral("Install"));
    eventsLock(*btnInstall_, false, false, true, true);

    newLabel(*this, pane, "Label1", "If Variable", 20, 176, 65, 20);
    popCondition_ = NewControl<ravik::DesktopPopupMenu>(QStringLiteral("popCondition"), 263, 176, 120, 20);
    for (QString const& condition : ConditionNames())
        popCondition_->AddRow(condition);
    popCondition_->SelectedRowIndex(10);
    eventsLock(*popCondition_, true, true, false, false);
    newLabel(*this, pane, "Label2", "condition", 198, 175, 63, 20);
    fldValue_ = NewControl<ravik::DesktopTextField>(QStringLiteral("fldValue"), 434, 175, 100, 22);
    fldValue_->BackgroundColor(ravik::Color::RGB(255, 255, 255));
    fldValue_->TextColor(ravik::Color::RGB(0, 0, 0));
    eventsLock(*fldValue_, true, true, false, false);
    newLabel(*this, pane, "Label3", "Value", 395, 176, 37, 20);
    fldStartEnabled_ = NewControl<ravik::DesktopCheckBox>(QStringLiteral("fldStartEnabled"), 556, 176, 120, 20);
    fldStartEnabled_->Caption(QStringLiteral("onStartEnable"));
    eventsLock(*fldStartEnabled_, true, true, false, false);

    GroupBox3_ = NewControl<ravik::DesktopGroupBox>(QStringLiteral("GroupBox3"), 464, 0, 212, 163);
    GroupBox3_->Caption(QStringLiteral("Install event to"));
    eventsLock(*GroupBox3_, false, true, true, false);
    newLabel(*GroupBox3_, InstallFrame, "Label8", "Device", 470, 25, 50, 20);
    newLabel(*GroupBox3_, InstallFrame, "Label9", "Driver", 470, 51, 50, 19);
    popDeviceDriver_ = GroupBox3_->NewControl<ravik::DesktopPopupMenu>(
        QStringLiteral("popDeviceDriver"), 520 - InstallFrame.left, 51 - InstallFrame.top, 145, 20);
    eventsLock(*popDeviceDriver_, true, true, false, false);
    popDeviceOnline_ = GroupBox3_->NewControl<ravik::DesktopPopupMenu>(
        QStringLiteral("popDeviceOnline"), 521 - InstallFrame.left, 25 - InstallFrame.top, 145, 20);
    eventsLock(*popDeviceOnline_, true, true, false, false);
    fldEventName_ = GroupBox3_->NewControl<ravik::DesktopTextField>(QStringLiteral("fldEventName"),
                                                                    520 - InstallFrame.left, 76 - InstallFrame.top, 145, 22);
    fldEventName_->MaximumCharactersAllowed(12);
    fldEventName_->BackgroundColor(ravik::Color::RGB(255, 255, 255));
    fldEventName_->TextColor(ravik::Color::RGB(0, 0, 0));
    eventsLock(*fldEventName_, true, true, false, false);
    newLabel(*GroupBox3_, InstallFrame, "Label4", "Name", 470, 77, 65, 20);

    btnNew_ = NewControl<ravik::DesktopButton>(QStringLiteral("btnNew"), 20, 466, 80, 20);
    btnNew_->Caption(QStringLiteral("New"));
    eventsLock(*btnNew_, true, false, false, true);
    fldVariable_ = NewControl<ravik::DesktopComboBox>(QStringLiteral("fldVariable"), 90, 175, 100, 20);
    fldVariable_->AllowAutoComplete(false);
    eventsLock(*fldVariable_, true, true, false, false);

    for (auto const& button : {btnNew_, btnTest_, btnInstall_, btnSave_})
        button->Enabled(false);

    // Handlers are bound only once every control stands, so building the
    // form runs none of them.
    fldCode_->Data_Close.AddHandler([this](std::shared_ptr<CEditData>) { return fldCode_Data_Close(); });
    fldCode_->ContextualMenuItemSelected.AddHandler(
        [this](ravik::DesktopMenuItem& item) { return fldCode_ContextualMenuItemSelected(item); });
    fldCode_->ConstructContextualMenu.AddHandler(
        [this](ravik::DesktopMenuItem& base, int, int) { return fldCode_ConstructContextualMenu(base); });
    BoxEvents_->CellAction.AddHandler([this](ravik::DesktopListBox&, int row, int column) { BoxEvents_CellAction(row, column); });
    BoxEvents_->ContextualMenuItemSelected.AddHandler(
        [this](ravik::DesktopListBox&, ravik::DesktopMenuItem& item) { return BoxEvents_ContextualMenuItemSelected(item); });
    BoxEvents_->ConstructContextualMenu.AddHandler(
        [this](ravik::DesktopListBox&, ravik::DesktopMenuItem& base, int, int) { return BoxEvents_ConstructContextualMenu(base); });
    BoxEvents_->SelectionChanged.AddHandler([this](ravik::DesktopListBox&) { BoxEvents_SelectionChanged(); });
    BoxEvents_->DirectoryChanged.AddHandler([this](QString const& path) { BoxEvents_DirectoryChanged(path); });
    popLocation_->SelectionChanged.AddHandler([this](ravik::DesktopPopupMenu&) { popLocation_SelectionChanged(); });
    BoxVariables_->SelectionChanged.AddHandler([this] { BoxVariables_Detail(); });
    btnSave_->Pressed.AddHandler([this](ravik::DesktopButton&) { Cmd_EventSave(); });
    btnTest_->Pressed.AddHandler([this](ravik::DesktopButton&) { Cmd_EventTest(); });
    btnInstall_->Pressed.AddHandler([this](ravik::DesktopButton&) { Cmd_EventInstall(); });
    popCondition_->SelectionChanged.AddHandler([this](ravik::DesktopPopupMenu&) { popCondition_SelectionChanged(); });
    fldValue_->TextChanged.AddHandler([this](ravik::DesktopTextField&) { formChanged(); });
    fldStartEnabled_->ValueChanged.AddHandler([this](ravik::DesktopCheckBox&) { formChanged(); });
    popDeviceDriver_->SelectionChanged.AddHandler([this](ravik::DesktopPopupMenu&) { popDeviceDriver_SelectionChanged(); });
    popDeviceOnline_->SelectionChanged.AddHandler([this](ravik::DesktopPopupMenu&) { popDeviceOnline_SelectionChanged(); });
    fldEventName_->TextChanged.AddHandler([this](ravik::DesktopTextField&) { formChanged(); });
    btnNew_->Pressed.AddHandler([this](ravik::DesktopButton&) { Cmd_EventNew(); });
    fldVariable_->TextChanged.AddHandler([this](ravik::DesktopComboBox&) { formChanged(); });
}

void Ctrl_Events::Event_Opening()
{
    BoxEvents_Init(true);
}

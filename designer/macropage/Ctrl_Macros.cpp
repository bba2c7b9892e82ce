// The Macro page as a component: its controls and their wiring, Init and
// Reset, the enabling rules and the handlers of its popups, list and
// editor.
#include "designer/macropage/Ctrl_Macros.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/catalogue/AutoDict.h"
#include "designer/catalogue/ValuePickers.h"
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/codeeditor/EditorRecoveryFolder.h"
#include "designer/codeeditor/RecoveredDocument.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/ScriptText.h"
#include "designer/core/UIHelpers.h"
#include "designer/dialogs/winAsk.h"
#include "designer/dialogs/winMsg.h"
#include "designer/macropage/MacroPaths.h"
#include "designer/panes/PaneProtocol.h"
#include "designer/valuetools/QVBrowser.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/ContextualClick.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCheckBox.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopTextField.h"

namespace {

// The flags run left, top, right, bottom; the calls below rely on that order.
void macrosLock(ravik::DesktopUIControl& control, bool left, bool top, bool right, bool bottom)
{
    control.LockLeft(left);
    control.LockTop(top);
    control.LockRight(right);
    control.LockBottom(bottom);
}

// A control of a group box, placed by its pane coordinates.
template <class C>
std::shared_ptr<C> inGroup(ravik::DesktopGroupBox& group, char const* name, int left, int top, int width, int height)
{
    // The group expects positions relative to its own corner. popLocation, at 80, 28 on the pane,
    // becomes 70, 28 inside GroupBox1, which starts at 10, 0. The group therefore has to be placed
    // before its controls.
    return group.NewControl<C>(QString::fromLatin1(name), left - group.Left(), top - group.Top(), width, height);
}

} // namespace

Ctrl_Macros::Ctrl_Macros() : ravik::DesktopContainer(DesignWidth, DesignHeight)
{
    createControls();
    // The timer stays off until a command turns it on, so saveAllTimedOut cannot run for a save
    // that was never started.
    saveAllTimer_.RunMode(ravik::Timer::RunModes::Off);
    saveAllTimer_.Action.AddHandler([this](ravik::Timer&) { saveAllTimedOut(); });
    Opening.AddHandler([this] { Event_Opening(); });
}

Ctrl_Macros::~Ctrl_Macros()
{
    // The timer's handler holds a bare this. Switching the timer off first keeps it from calling
    // into an object that is being destroyed.
    saveAllTimer_.RunMode(ravik::Timer::RunModes::Off);
}

// Builds the page and connects its events. Save, Install and Test start disabled and follow
// Enable_ButtonSave from then on; New waits for the end of Init.
void Ctrl_Macros::createControls()
{
    GroupBox1_ = NewControl<ravik::DesktopGroupBox>(QStringLiteral("GroupBox1"), 10, 0, 250, 462);
    macrosLock(*GroupBox1_, true, true, false, true);
    GroupBox1_->Caption(QStringLiteral("Open macro from"));

    popLocation_ = inGroup<ravik::DesktopPopupMenu>(*GroupBox1_, "popLocation", 80, 28, 172, 20);
    macrosLock(*popLocation_, true, true, true, false);
    popLocation_->SelectionChanged.AddHandler([this](ravik::DesktopPopupMenu&) { popLocation_SelectionChanged(); });

    Label7_ = inGroup<ravik::DesktopLabel>(*GroupBox1_, "Label7", 20, 28, 58, 20);
    macrosLock(*Label7_, true, true, false, false);
    Label7_->Text(QStringLiteral("Location"));

    BoxMacros_ = inGroup<QVBrowser>(*GroupBox1_, "BoxMacros", 20, 57, 230, 396);
    macrosLock(*BoxMacros_, true, true, true, true);
    BoxMacros_->ColumnCount(1);
    BoxMacros_->HasHeader(false);
    BoxMacros_->SelectionType(ravik::DesktopListBox::SelectionTypes::Single);
    BoxMacros_->HasBorder(true);
    BoxMacros_->AllowRowDragging(false);
    BoxMacros_->AllowRowReordering(false);
    BoxMacros_->ConstructContextualMenu.AddHandler(
        [this](ravik::DesktopListBox&, ravik::DesktopMenuItem& base, int, int) { return BoxMacros_ConstructContextualMenu(base); });
    BoxMacros_->ContextualMenuItemSelected.AddHandler(
        [this](ravik::DesktopListBox&, ravik::DesktopMenuItem& item) { return BoxMacros_ContextualMenuItemSelected(item); });
    BoxMacros_->SelectionChanged.AddHandler([this](ravik::DesktopListBox&) { BoxMacros_SelectionChanged(); });
    BoxMacros_->DirectoryChanged.AddHandler([this](QString const& path) { BoxMacros_DirectoryChanged(path); });

    btnSave_ = NewControl<ravik::DesktopButton>(QStringLiteral("btnSave"), 889, 466, 80, 20);
    macrosLock(*btnSave_, false, false, true, true);
    btnSave_->Caption(QStringLiteral("Save"));
    btnSave_->Enabled(false);
    btnSave_->Pressed.AddHandler([this](ravik::DesktopButton&) { Cmd_MacroSave(QString()); });

    GroupBox2_ = NewControl<ravik::DesktopGroupBox>(QStringLiteral("GroupBox2"), 272, 0, 266, 168);
    macrosLock(*GroupBox2_, true, true, false, false);
    GroupBox2_->Caption(QStringLiteral("Install macro to"));

    Label8_ = inGroup<ravik::DesktopLabel>(*GroupBox2_, "Label8", 281, 28, 50, 20);
    Label8_->Text(QStringLiteral("Device"));
    popDeviceOnline_ = inGroup<ravik::DesktopPopupMenu>(*GroupBox2_, "popDeviceOnline", 332, 28, 194, 20);
    popDeviceOnline_->SelectionChanged.AddHandler([this](ravik::DesktopPopupMenu&) { popDeviceOnline_SelectionChanged(); });
    popDeviceDriver_ = inGroup<ravik::DesktopPopupMenu>(*GroupBox2_, "popDeviceDriver", 331, 54, 194, 20);
    popDeviceDriver_->SelectionChanged.AddHandler([this](ravik::DesktopPopupMenu&) { popDeviceDriver_SelectionChanged(); });
    Label9_ = inGroup<ravik::DesktopLabel>(*GroupBox2_, "Label9", 281, 54, 50, 20);
    Label9_->Text(QStringLiteral("Driver"));
    fldMacroName_ = inGroup<ravik::DesktopTextField>(*GroupBox2_, "fldMacroName", 331, 79, 194, 22);
    // Each change of the text decides anew whether the buttons may be used, including the changes
    // made by Reset and by loading a macro.
    fldMacroName_->TextChanged.AddHandler([this](ravik::DesktopTextField&) { Enable_ButtonSave(); });
    Label4_ = inGroup<ravik::DesktopLabel>(*GroupBox2_, "Label4", 281, 80, 50, 20);
    Label4_->Text(QStringLiteral("Name"));
    Label5_ = inGroup<ravik::DesktopLabel>(*GroupBox2_, "Label5", 281, 105, 50, 20);
    Label5_->Text(QStringLiteral("Params"));
    fldKeepMem_ = inGroup<ravik::DesktopCheckBox>(*GroupBox2_, "fldKeepMem", 281, 133, 123, 20);
    fldKeepMem_->Caption(QStringLiteral("Keep in Memory"));
    fldKeepMem_->Value(false);
    fldParams_ = inGroup<ravik::DesktopTextField>(*GroupBox2_, "fldParams", 331, 104, 194, 22);
    fldParams_->TextChanged.AddHandler([this](ravik::DesktopTextField&) { Enable_ButtonSave(); });
    fldKeepOriginal_ = inGroup<ravik::DesktopCheckBox>(*GroupBox2_, "fldKeepOriginal", 416, 133, 114, 20);
    fldKeepOriginal_->Caption(QStringLiteral("Keep Original"));
    fldKeepOriginal_->Value(true);
    // Covers the controls the group holds at this moment, so it must stay behind the last one
    // created. A control added further down would need its own lock.
    GroupBox2_->ForEachControl([](ravik::DesktopUIControl& control) { macrosLock(control, true, true, false, false); });

    btnInstall_ = NewControl<ravik::DesktopButton>(QStringLiteral("btnInstall"), 789, 466, 80, 20);
    macrosLock(*btnInstall_, false, false, true, true);
    btnInstall_->Caption(QStringLiteral("Install"));
    btnInstall_->Enabled(false);
    btnInstall_->Pressed.AddHandler([this](ravik::DesktopButton&) { Cmd_MacroInstall(); });

    btnTest_ = NewControl<ravik::DesktopButton>(QStringLiteral("btnTest"), 120, 466, 80, 20);
    macrosLock(*btnTest_, true, false, false, true);
    btnTest_->Caption(QStringLiteral("Test"));
    btnTest_->Enabled(false);
    btnTest_->Pressed.AddHandler([this](ravik::DesktopButton&) { Cmd_MacroTest(); });

    GroupBox3_ = NewControl<ravik::DesktopGroupBox>(QStringLiteral("GroupBox3"), 272, 180, 706, 282);
    macrosLock(*GroupBox3_, true, true, true, true);
    GroupBox3_->Caption(QStringLiteral("Code"));

    fldCode_ = std::make_shared<Ctrl_CodeFinal>();
    fldCode_->Name(QStringLiteral("fldCode"));
    fldCode_->MultiFile = false;
    fldCode_->AllowNew = false;
    fldCode_->FormatHelper = true;
    fldCode_->HistoryDepth = 200;
    fldCode_->TabulatorLength = 4;
    fldCode_->SimpleContextualMenu = false;
    fldCode_->CommentColor = ravik::Color(0xD3D3D3);
    fldCode_->CompleteBoxColor = ravik::Color(0x606060);
    fldCode_->TempFolder = EditorRecoveryFolder::of(QStringLiteral("CtrlMacros"));
    // Takes the editor by reference, so fldCode_ must exist first; its TempFolder has also been
    // set by this point.
    recovered_ = std::make_unique<RecoveredDocument>(*fldCode_);
    fldCode_->ErrorColor = ravik::Color(0xFF0000);
    fldCode_->KeywordColor = ravik::Color(0xFF00FF);
    fldCode_->NumberColor = ravik::Color(0x0000FF);
    fldCode_->SelectionColor = ravik::Color(0xB4D5FE);
    fldCode_->StringColor = ravik::Color(0xF38701);
    fldCode_->VarColor = ravik::Color(0x00FF00);
    // The subtractions turn pane coordinates into positions inside GroupBox3, whose corner is at
    // 272, 180; the editor lands at 9, 27. If the group is moved, these two numbers must change
    // with it.
    fldCode_->EmbedWithin(*GroupBox3_, 281 - 272, 207 - 180, 689, 244);
    macrosLock(*fldCode_, true, true, true, true);
    fldCode_->Data_Close.AddHandler([this](std::shared_ptr<CEditData>) { return fldCode_Data_Close(); });
    fldCode_->ConstructContextualMenu.AddHandler(
        [this](ravik::DesktopMenuItem& base, int, int) { return fldCode_ConstructContextualMenu(base); });
    fldCode_->ContextualMenuItemSelected.AddHandler(
        [this](ravik::DesktopMenuItem& item) { return fldCode_ContextualMenuItemSelected(item); });

    btnNew_ = NewControl<ravik::DesktopButton>(QStringLiteral("btnNew"), 20, 466, 80, 20);
    macrosLock(*btnNew_, true, false, false, true);
    btnNew_->Caption(QStringLiteral("New"));
    btnNew_->Enabled(false);
    btnNew_->Pressed.AddHandler([this](ravik::DesktopButton&) { Cmd_MacroNew(); });
}

// Gives commands a shared pointer through which they can report back to this page.
// shared_from_this needs an existing shared owner and throws without one, so this must not be
// called from the constructor.
std::shared_ptr<MessageHandler> Ctrl_Macros::self()
{
    return std::dynamic_pointer_cast<MessageHandler>(shared_from_this());
}

void Ctrl_Macros::Event_Opening()
{
    BoxMacros_Init();
}

void Ctrl_Macros::BoxMacros_Init()
{
    BoxMacros_->ColumnWidths(QStringLiteral("*,25"));
    BoxMacros_->DefaultRowHeight(-1);
    BoxMacros_->RemoveAllRows();
}

// An empty device name counts as the local device and reads the local tree; any other device is
// read from its mirror. The result feeds the editor's completion and its contextual menu.
std::shared_ptr<ravik::Dictionary> Ctrl_Macros::deviceAutoDict() const
{
    bool const local = deviceName.isEmpty() || Commands::IsLocalDevice(deviceName);
    qv2core::PNewValue const tree = local ? Commands::TreeValue({}) : Commands::MirrorValue(deviceName, {});
    return Globals::CreateAutoDict(MacroPaths::dictionaryOf(tree), true);
}

void Ctrl_Macros::openCode(QString const& text, std::shared_ptr<ravik::Dictionary> const& dict)
{
    fldCode_->Cmd_Open(QString(), text, dict, true, false);
}

void Ctrl_Macros::Init(QString const& device, QString const& driver)
{
    // Both names are stored before Reset, because Reset opens an empty macro with the dictionary
    // of deviceName.
    deviceName = device;
    driverName = driver;
    Reset(true);

    // While the flag is set, popLocation_SelectionChanged ignores what the filling of the popup
    // reports. It is released before the selection below, since that one is meant to load the list
    // of macros.
    isSetControl = true;
    PopLocation_Show(QStringLiteral(":home.mcr"));
    isSetControl = false;
    int const row = Pop_Find(*popLocation_, driver);
    // A driver without a location of its own falls back to the last row: with four rows and no
    // match, row 3 is selected.
    popLocation_->SelectedRowIndex(row >= 0 ? row : popLocation_->RowCount() - 1);

    popDeviceOnline_->AddRow(Globals::deviceDefault());
    for (QString const& key : Commands::KeysOf(Commands::TreeValue({QStringLiteral("dev")})))
        popDeviceOnline_->AddRow(key);
    // The device comes before the driver, because popDeviceOnline_SelectionChanged empties the
    // driver popup and fills it for the new device. A driver chosen earlier would be lost.
    Pop_Select(popDeviceOnline_.get(), deviceName);
    // Uses the argument and not driverName, which the choice of a location above may have changed.
    Pop_Select(popDeviceDriver_.get(), driver);
    btnNew_->Enabled(true);
}

// With all set to false only the macro being edited is cleared, as when the list loses its
// selection. With true the popups and the list are emptied too, ready for Init to fill them.
void Ctrl_Macros::Reset(bool all)
{
    if (all) {
        isSetControl = true;
        popLocation_->RemoveAllRows();
        isSetControl = false;
        BoxMacros_->RemoveAllRows();
    }
    // Code typed before a crash stays, editable, until it is stored or the
    // user moves on.
    bool const keepsRecovered = recovered_->shown();
    if (!keepsRecovered)
        openCode(QStringLiteral("{") + Globals_lib::lf + QStringLiteral("}"), deviceAutoDict());
    shownMacro_.clear();
    if (all) {
        popDeviceOnline_->RemoveAllRows();
        popDeviceDriver_->RemoveAllRows();
    }
    fldMacroName_->Text(QString());
    fldParams_->Text(QString());
    Enable_Fields(false);
    fldCode_->Enabled(keepsRecovered);
    // The name is empty by now, so this turns Install, Save and Test off.
    Enable_ButtonSave();
}

// A macro needs a name and a device before it can be installed, saved or tested. The driver and
// the parameters play no part in this rule.
void Ctrl_Macros::Enable_ButtonSave()
{
    bool const on = !fldMacroName_->Text().isEmpty() && popDeviceOnline_->SelectedRowIndex() >= 0;
    btnInstall_->Enabled(on);
    btnSave_->Enabled(on);
    btnTest_->Enabled(on);
}

// Covers the install fields and the editor. The buttons sit outside GroupBox2 and keep their own
// rule in Enable_ButtonSave.
void Ctrl_Macros::Enable_Fields(bool enabled)
{
    GroupBox2_->Enabled(enabled);
    fldCode_->Enabled(enabled);
}

void Ctrl_Macros::popLocation_SelectionChanged()
{
    int const row = popLocation_->SelectedRowIndex();
    // Emptying the popup reports a selection change of its own.
    if (isSetControl || row < 0)
        return;
    QString const tag = popLocation_->RowTagAt(row).StringValue();
    // A place under home has the popup rebuilt around it. The rows may then stand elsewhere, so
    // the chosen one is found again by its tag, and the flag keeps this handler from being entered
    // a second time by its own changes.
    if (MacroPaths::isHome(tag)) {
        isSetControl = true;
        PopLocation_Show(tag);
        for (int i = 0; i < popLocation_->RowCount(); ++i) {
            if (popLocation_->RowTagAt(i).StringValue() == tag) {
                popLocation_->SelectedRowIndex(i);
                break;
            }
        }
        isSetControl = false;
    }
    BoxMacros_->RemoveAllRows();
    BoxMacros_Show(tag);
    // Read again, as the rebuild may have moved the selection; without one the text is empty.
    int const selected = popLocation_->SelectedRowIndex();
    QString const text = selected >= 0 ? popLocation_->RowTextAt(selected) : QString();
    // The home row is no driver, so the driver popup and driverName keep their values.
    if (ravik::same(text, QStringLiteral("home")))
        return;
    Pop_Select(popDeviceDriver_.get(), text);
    // Remembered so that popDeviceOnline_SelectionChanged can pick the same driver again after a
    // change of device.
    driverName = text;
}

// The browser has already moved to the new path and only the popup has to follow. Without the
// flag, selecting the row would load the list a second time.
void Ctrl_Macros::BoxMacros_DirectoryChanged(QString const& path)
{
    isSetControl = true;
    PopLocation_Show(path);
    for (int i = 0; i < popLocation_->RowCount(); ++i) {
        if (popLocation_->RowTagAt(i).StringValue() == path) {
            popLocation_->SelectedRowIndex(i);
            break;
        }
    }
    isSetControl = false;
}

void Ctrl_Macros::BoxMacros_SelectionChanged()
{
    // A right click selects a row just to open its menu and must not replace the text in the
    // editor. deselecting_ likewise mutes changes of selection that are not meant to load or clear
    // anything.
    if (ravik::IsContextualClick() || deselecting_)
        return;
    int const row = BoxMacros_->SelectedRowIndex();
    if (row < 0) {
        // Only the editor and its fields are cleared; the list and the popups stay, so the user
        // can pick another macro.
        Reset(false);
        return;
    }
    Enable_Fields(true);
    Enable_ButtonSave();
    QString const tag = BoxMacros_->RowTagAt(row).StringValue();
    // Macros outside home go through Cmd_MacroLoad. Those in home are plain strings in the tree
    // and are opened directly below.
    if (!MacroPaths::isHome(tag)) {
        Cmd_MacroLoad(tag);
        return;
    }
    std::shared_ptr<RI20::Value> const value = MacroPaths::entryAt(tag);
    // A folder or a missing entry has no source text, so the editor keeps what it shows.
    if (!value || value->Type() != qv2core::V_STRING)
        return;
    fldMacroName_->Text(BoxMacros_->CellTextAt(row, 0));
    // Home keeps macros in a folder named after the driver, so the last field of the parent path
    // is the driver: gpio for a macro in :home.mcr.gpio.
    Pop_Select(popDeviceDriver_.get(), MacroPaths::lastField(MacroPaths::parentOf(tag)));
    openCode(QString::fromStdString(static_cast<std::string>(value->value())), nullptr);
    // shownMacro_ is given up only when the editor reports no unsaved change; while edited text is
    // still there it keeps its value.
    if (!fldCode_->isChanged(QString()))
        shownMacro_.clear();
}

// Builds the menu from the kind of entry selected. BoxMacros_ContextualMenuItemSelected compares
// these captions letter by letter, so both places must use the same text.
bool Ctrl_Macros::BoxMacros_ConstructContextualMenu(ravik::DesktopMenuItem& base)
{
    auto add = [&base](QString const& text) { base.AddMenu(std::make_shared<ravik::DesktopMenuItem>(text)); };
    ravik::Clipboard clipboard;
    // Pasting needs macro data on the clipboard and also a loaded dictHelp; if either is missing
    // the entry is left out.
    bool const canPaste = clipboard.RawDataAvailable(QStringLiteral("MCR")) && Globals_lib::dictHelp != nullptr;
    // Closed as soon as the question is answered, since the system clipboard is shared with other
    // programs.
    clipboard.Close();
    add(QStringLiteral("New Macro"));
    int const row = BoxMacros_->SelectedRowIndex();
    if (row < 0) {
        if (canPaste) {
            add(QStringLiteral("-"));
            add(QStringLiteral("Paste Macro"));
        }
        return true;
    }
    QString const tag = BoxMacros_->RowTagAt(row).StringValue();
    std::shared_ptr<RI20::Value> const value = MacroPaths::entryAt(tag);
    // A missing entry is given V_NONE, a type an existing object may report too. The macro branch
    // below therefore tests the pointer again before it calls isA.
    qv2core::vtype const type = value ? value->Type() : qv2core::V_NONE;
    if ((type == qv2core::V_STRING || type == qv2core::V_MAP) && MacroPaths::isHome(tag)) {
        add(QStringLiteral("-"));
        add(QStringLiteral("Delete Folder"));
    } else if ((type == qv2core::V_BINEXEC || type == qv2core::V_NONE) && value && value->isA("RI20.Macro")) {
        add(QStringLiteral("-"));
        add(QStringLiteral("Copy Macro"));
        add(QStringLiteral("Cut Macro"));
        if (canPaste)
            add(QStringLiteral("Paste Macro"));
        add(QStringLiteral("-"));
        add(QStringLiteral("Delete Macro"));
        add(QStringLiteral("Rename Macro"));
    }
    add(QStringLiteral("-"));
    add(QStringLiteral("Save All"));
    return true;
}

// Both lookups of the selected row are repeated here, because the menu hands over only the item
// and not the row it was opened for.
bool Ctrl_Macros::BoxMacros_ContextualMenuItemSelected(ravik::DesktopMenuItem& item)
{
    QString const text = item.Text();
    if (text == QLatin1String("New Macro")) {
        Cmd_MacroNew();
    } else if (text == QLatin1String("Copy Macro")) {
        Cmd_MacroCopy();
    } else if (text == QLatin1String("Cut Macro")) {
        Cmd_MacroCut();
    } else if (text == QLatin1String("Paste Macro")) {
        Cmd_MacroPaste();
    } else if (text == QLatin1String("Delete Macro")) {
        Cmd_MacroDelete(true);
    } else if (text == QLatin1String("Rename Macro")) {
        int const row = BoxMacros_->SelectedRowIndex();
        if (row < 0)
            return false;
        QString const current = BoxMacros_->CellTextAt(row, 0);
        // The dialog leaves the new name in Globals_lib::dState; an empty one changes nothing.
        ravik::DesktopWindow::Implicit<winAsk>()->Cmd_Ask(QStringLiteral("Macro Name"),
                                                          QStringLiteral("Change the name of your macro"), current);
        if (!Globals_lib::dState.isEmpty())
            Cmd_MacroRename(row, current, Globals_lib::dState);
    } else if (text == QLatin1String("Save All")) {
        Cmd_MacroSaveAll();
    } else if (text == QLatin1String("Delete Folder")) {
        int const row = BoxMacros_->SelectedRowIndex();
        if (row < 0)
            return false;
        // The parent path is worked out before the deletion, because the row whose tag names the
        // folder may be gone afterwards. The list then shows that parent.
        QString const parent = MacroPaths::parentOf(BoxMacros_->RowTagAt(row).StringValue());
        BoxMacros_->Cmd_DeleteFolder();
        BoxMacros_Show(parent);
    }
    return false;
}

void Ctrl_Macros::popDeviceOnline_SelectionChanged()
{
    // Emptying the popup in Reset also ends up here with no row selected, and there is then no
    // device to list drivers for.
    int const row = popDeviceOnline_->SelectedRowIndex();
    if (row < 0)
        return;
    QString const device = popDeviceOnline_->RowTextAt(row);
    popDeviceDriver_->RemoveAllRows();
    for (QString const& key : Commands::KeysOf(PaneProtocol::DriversMap(device)))
        popDeviceDriver_->AddRow(key);
    // Tries to keep the driver in use, as the new device may have one of the same name.
    Pop_Select(popDeviceDriver_.get(), driverName);
    Enable_ButtonSave();
}

// Points the completion entry "me" at the chosen driver, so that the editor offers that driver's
// own fields. The other entries of the dictionary stay as they are.
void Ctrl_Macros::popDeviceDriver_SelectionChanged()
{
    Enable_ButtonSave();
    std::shared_ptr<ravik::Dictionary> const dict = fldCode_->getAutoDict(QString());
    int const deviceRow = popDeviceOnline_->SelectedRowIndex();
    int const driverRow = popDeviceDriver_->SelectedRowIndex();
    // The editor may have been opened without a dictionary, and either popup may be empty while it
    // is being refilled; in these cases there is nothing to adapt.
    if (!dict || deviceRow < 0 || driverRow < 0)
        return;
    QString const device = popDeviceOnline_->RowTextAt(deviceRow);
    QString const driver = popDeviceDriver_->RowTextAt(driverRow);
    dict->Value(ravik::Variant(QStringLiteral("me")),
                ravik::Variant(Globals::CreateAutoDict(MacroPaths::dictionaryOf(PaneProtocol::DriverNode(device, driver)), false)));
    // The changed dictionary is handed back to the editor explicitly, after "me" has been
    // replaced.
    fldCode_->setAutoDict(QString(), dict);
}

// Returns 1 only for No, the answer that gives up the changes. OK saves first and returns 0, and
// any other answer, such as Cancel, returns 0 without saving.
std::int64_t Ctrl_Macros::fldCode_Data_Close()
{
    ravik::DesktopWindow::Implicit<winMsg>()->Cmd_OKNoCancel(
        QStringLiteral("Save"), QStringLiteral("You have unsaved changes. Do you want to save this message in designer home?"));
    // Copied at once, since dState is shared by the dialogs and a later one would overwrite the
    // answer.
    QString const answer = Globals_lib::dState;
    if (ravik::same(answer, QStringLiteral("OK"))) {
        Cmd_MacroSave(QString());
        return 0;
    }
    if (ravik::same(answer, QStringLiteral("No")))
        return 1;
    return 0;
}

bool Ctrl_Macros::fldCode_ConstructContextualMenu(ravik::DesktopMenuItem& base)
{
    // With no document open there is no dictionary to ask for, and the menu gets no entries from
    // here.
    std::shared_ptr<ravik::Dictionary> const dict = fldCode_->currentEdit ? fldCode_->getAutoDict(QString()) : nullptr;
    if (dict)
        Globals::DictionaryToContextual(base.shared_from_this(), dict);
    return true;
}

bool Ctrl_Macros::fldCode_ContextualMenuItemSelected(ravik::DesktopMenuItem& item)
{
    QStringList fields;
    // Each item's tag holds the item above it, so the loop climbs from the chosen entry and
    // prepends each caption, giving the path from the top down. An item with a null tag ends the
    // climb and its own caption is left out.
    for (std::shared_ptr<ravik::DesktopMenuItem> at = item.shared_from_this(); at && !at->Tag().IsNull();
         at = at->Tag().ObjectValue<ravik::DesktopMenuItem>())
        fields.prepend(at->Text());
    // A path of exactly two fields under drv names a driver itself: drv, gpio asks for gpio to be
    // refreshed and inserts nothing. A longer path such as drv, gpio, read is inserted below as
    // drv.gpio.read.
    if (fields.size() == 2 && fields[0] == QLatin1String("drv")) {
        // Only a caption that is an identifier is passed on as a driver name. self() lets the
        // command report back to this page.
        if (ScriptText::IsIdentifier(fields[1]))
            Commands::Cmd_RefreshDriver(deviceName, fields[1], self());
        return true;
    }
    // An empty path means the chosen item had no item above it, so there is nothing to insert.
    if (fldCode_->currentEdit && !fields.isEmpty()) {
        fldCode_->currentEdit->insertText(fields.join(QLatin1Char('.')));
        fldCode_->drawText(-1);
    }
    return true;
}

// The Message page's controls, its Init and Reset, and the handlers of its
// selectors and buttons.

#include "designer/messagepage/Ctrl_Messages.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/catalogue/AutoDict.h"
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/codeeditor/EditorRecoveryFolder.h"
#include "designer/core/Globals.h"
#include "designer/core/ScriptText.h"
#include "designer/core/UIHelpers.h"
#include "designer/panes/PaneProtocol.h"
#include "designer/valuetools/QVBrowser.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/ContextualClick.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCheckBox.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopTextField.h"

namespace {

void lockEdges(ravik::DesktopUIControl& control, char const* edges)
{
    QString const e = QString::fromLatin1(edges);
    control.LockLeft(e.contains(QLatin1Char('L')));
    control.LockTop(e.contains(QLatin1Char('T')));
    control.LockRight(e.contains(QLatin1Char('R')));
    control.LockBottom(e.contains(QLatin1Char('B')));
}

std::shared_ptr<ravik::DesktopLabel> blackLabel(ravik::DesktopLabel& label, char const* text)
{
    label.TextColor(ravik::Color::RGB(0, 0, 0));
    label.Text(QString::fromLatin1(text));
    return std::static_pointer_cast<ravik::DesktopLabel>(label.shared_from_this());
}

} // namespace

QStringList const& Ctrl_Messages::DocumentKeys()
{
    static QStringList const keys = {QStringLiteral("onSend"), QStringLiteral("onReceive"), QStringLiteral("onResponse")};
    return keys;
}

QString Ctrl_Messages::EmptyScript()
{
    return QStringLiteral("{\n}");
}

Ctrl_Messages::Ctrl_Messages()
    : ravik::DesktopContainer(DesignWidth, DesignHeight)
{
    BackgroundColor(ravik::Color::RGB(255, 255, 255));
    HasBackgroundColor(false);

    // Every control is the pane's own, placed and locked in the pane's
    // coordinates; a group box is created before the controls it frames, so
    // they lie above it.
    btnTest_ = NewControl<ravik::DesktopButton>(QStringLiteral("btnTest"), 118, 598, 80, 20);
    lockEdges(*btnTest_, "LB");
    btnTest_->Caption(QStringLiteral("Test"));
    btnTest_->Enabled(false);
    btnTest_->Pressed.AddHandler([this](ravik::DesktopButton&) { btnTest_Pressed(); });

    btnSave_ = NewControl<ravik::DesktopButton>(QStringLiteral("btnSave"), 593, 598, 80, 20);
    lockEdges(*btnSave_, "RB");
    btnSave_->Caption(QStringLiteral("Save"));
    btnSave_->Enabled(false);
    btnSave_->Pressed.AddHandler([this](ravik::DesktopButton&) { btnSave_Pressed(); });

    // Laid out for the main window's page at the window's default size:
    // the receiver's group lies below the install group, the code below
    // both.
    GroupBox2_ = NewControl<ravik::DesktopGroupBox>(QStringLiteral("GroupBox2"), 272, 0, 401, 140);
    lockEdges(*GroupBox2_, "LTR");
    GroupBox2_->Caption(QStringLiteral("Install message to"));

    Label8_ = blackLabel(*NewControl<ravik::DesktopLabel>(QStringLiteral("Label8"), 281, 28, 50, 20), "Device");
    lockEdges(*Label8_, "LT");
    popDeviceOnline_ = NewControl<ravik::DesktopPopupMenu>(QStringLiteral("popDeviceOnline"), 332, 28, 194, 20);
    lockEdges(*popDeviceOnline_, "LT");
    popDeviceOnline_->SelectionChanged.AddHandler([this](ravik::DesktopPopupMenu&) { popDeviceOnline_SelectionChanged(); });

    Label2_ = blackLabel(*NewControl<ravik::DesktopLabel>(QStringLiteral("Label2"), 281, 80, 50, 20), "Name");
    lockEdges(*Label2_, "LT");
    fldMessageName_ = NewControl<ravik::DesktopTextField>(QStringLiteral("fldMessageName"), 332, 79, 194, 22);
    lockEdges(*fldMessageName_, "LT");
    fldMessageName_->BackgroundColor(ravik::Color::RGB(255, 255, 255));
    fldMessageName_->HasBorder(true);
    fldMessageName_->TextChanged.AddHandler([this](ravik::DesktopTextField&) { fldMessageName_TextChanged(); });

    Label10_ = blackLabel(*NewControl<ravik::DesktopLabel>(QStringLiteral("Label10"), 281, 54, 50, 20), "Driver");
    lockEdges(*Label10_, "LT");
    popDeviceDriver_ = NewControl<ravik::DesktopPopupMenu>(QStringLiteral("popDeviceDriver"), 332, 54, 194, 20);
    lockEdges(*popDeviceDriver_, "LT");
    popDeviceDriver_->SelectionChanged.AddHandler([this](ravik::DesktopPopupMenu&) { popDeviceDriver_SelectionChanged(); });

    // The keep flags are read only when a message is installed.
    fldKeepOriginal_ = NewControl<ravik::DesktopCheckBox>(QStringLiteral("fldKeepOriginal"), 416, 106, 114, 20);
    lockEdges(*fldKeepOriginal_, "LT");
    fldKeepOriginal_->Caption(QStringLiteral("Keep Original"));
    fldKeepOriginal_->Value(true);
    fldKeepMem_ = NewControl<ravik::DesktopCheckBox>(QStringLiteral("fldKeepMem"), 281, 106, 123, 20);
    lockEdges(*fldKeepMem_, "LT");
    fldKeepMem_->Caption(QStringLiteral("Keep in Memory"));
    fldKeepMem_->Value(false);

    GroupBox1_ = NewControl<ravik::DesktopGroupBox>(QStringLiteral("GroupBox1"), 10, 0, 250, 594);
    lockEdges(*GroupBox1_, "LTB");
    GroupBox1_->Caption(QStringLiteral("Open message from"));
    Label7_ = blackLabel(*NewControl<ravik::DesktopLabel>(QStringLiteral("Label7"), 20, 28, 58, 20), "Location");
    lockEdges(*Label7_, "LT");
    popLocation_ = NewControl<ravik::DesktopPopupMenu>(QStringLiteral("popLocation"), 80, 28, 172, 20);
    lockEdges(*popLocation_, "LT");
    popLocation_->AddRow(QStringLiteral("Home"));
    popLocation_->AddRow(QStringLiteral("System"));
    popLocation_->SelectionChanged.AddHandler([this](ravik::DesktopPopupMenu&) { popLocation_SelectionChanged(); });

    BoxMessages_ = NewControl<QVBrowser>(QStringLiteral("BoxMessages"), 20, 57, 232, 528);
    lockEdges(*BoxMessages_, "LTB");
    BoxMessages_->HasHeader(false);
    BoxMessages_->SelectionType(ravik::DesktopListBox::SelectionTypes::Single);
    BoxMessages_->ConstructContextualMenu.AddHandler(
        [this](ravik::DesktopListBox&, ravik::DesktopMenuItem& base, int, int) { return BoxMessages_ConstructContextualMenu(base); });
    BoxMessages_->ContextualMenuItemSelected.AddHandler(
        [this](ravik::DesktopListBox&, ravik::DesktopMenuItem& item) { return BoxMessages_ContextualMenuItemSelected(item); });
    BoxMessages_->SelectionChanged.AddHandler([this](ravik::DesktopListBox&) { BoxMessages_SelectionChanged(); });
    BoxMessages_->DirectoryChanged.AddHandler([this](QString const& path) { BoxMessages_DirectoryChanged(path); });

    btnInstall_ = NewControl<ravik::DesktopButton>(QStringLiteral("btnInstall"), 486, 598, 80, 20);
    lockEdges(*btnInstall_, "RB");
    btnInstall_->Caption(QStringLiteral("Install"));
    btnInstall_->Enabled(false);
    btnInstall_->Pressed.AddHandler([this](ravik::DesktopButton&) { btnInstall_Pressed(); });

    btnNew_ = NewControl<ravik::DesktopButton>(QStringLiteral("btnNew"), 10, 598, 80, 20);
    lockEdges(*btnNew_, "LB");
    btnNew_->Caption(QStringLiteral("New"));
    btnNew_->Pressed.AddHandler([this](ravik::DesktopButton&) { btnNew_Pressed(); });

    GroupBox3_ = NewControl<ravik::DesktopGroupBox>(QStringLiteral("GroupBox3"), 272, 146, 401, 56);
    lockEdges(*GroupBox3_, "LTR");
    GroupBox3_->Caption(QStringLiteral("Send message to"));
    popDeviceReceiver_ = NewControl<ravik::DesktopPopupMenu>(QStringLiteral("popDeviceReceiver"), 332, 174, 194, 20);
    lockEdges(*popDeviceReceiver_, "LT");
    Label9_ = blackLabel(*NewControl<ravik::DesktopLabel>(QStringLiteral("Label9"), 281, 174, 50, 20), "Device");
    lockEdges(*Label9_, "LT");

    GroupBox4_ = NewControl<ravik::DesktopGroupBox>(QStringLiteral("GroupBox4"), 272, 208, 401, 386);
    lockEdges(*GroupBox4_, "LTRB");
    GroupBox4_->Caption(QStringLiteral("Code"));

    fldCode_ = NewControl<Ctrl_CodeFinal>(QStringLiteral("fldCode"), 281, 236, 383, 349);
    lockEdges(*fldCode_, "LTRB");
    fldCode_->MultiFile = true;
    // The pane builds the editor's context menu (insert names, refresh a
    // driver).
    fldCode_->SimpleContextualMenu = false;
    fldCode_->AllowNew = false;
    fldCode_->FormatHelper = true;
    fldCode_->HistoryDepth = 200;
    fldCode_->TabulatorLength = 4;
    fldCode_->KeywordColor = ravik::Color(0xFF00FF);
    fldCode_->VarColor = ravik::Color(0x00FF00);
    fldCode_->NumberColor = ravik::Color(0x0000FF);
    fldCode_->StringColor = ravik::Color(0xF38701);
    fldCode_->CommentColor = ravik::Color(0xD3D3D3);
    fldCode_->ErrorColor = ravik::Color(0xFF0000);
    fldCode_->SelectionColor = ravik::Color(0xB4D5FE);
    fldCode_->CompleteBoxColor = ravik::Color(0x606060);
    fldCode_->TempFolder = EditorRecoveryFolder::of(QStringLiteral("CtrlMessages"));
    fldCode_->Data_Close.AddHandler([this](std::shared_ptr<CEditData>) { return fldCode_Data_Close(); });
    fldCode_->ConstructContextualMenu.AddHandler(
        [this](ravik::DesktopMenuItem& base, int, int) { return fldCode_ConstructContextualMenu(base); });
    fldCode_->ContextualMenuItemSelected.AddHandler(
        [this](ravik::DesktopMenuItem& item) { return fldCode_ContextualMenuItemSelected(item); });

    Opening.AddHandler([this] { Event_Opening(); });
}

Ctrl_Messages::~Ctrl_Messages() = default;

std::shared_ptr<MessageHandler> Ctrl_Messages::self()
{
    return std::dynamic_pointer_cast<MessageHandler>(shared_from_this());
}

QString Ctrl_Messages::selectedText(ravik::DesktopPopupMenu const& popup) const
{
    int const row = popup.SelectedRowIndex();
    return row < 0 ? QString() : popup.RowTextAt(row);
}

void Ctrl_Messages::Event_Opening()
{
    if (opened_)
        return;
    opened_ = true;
    BoxMessages_Init();
}

void Ctrl_Messages::BoxMessages_Init()
{
    BoxMessages_->ColumnCount(1);
    BoxMessages_->DefaultRowHeight(-1);
}

std::shared_ptr<ravik::Dictionary> Ctrl_Messages::deviceAutoDict() const
{
    qv2core::PNewValue tree = PaneProtocol::IsLocal(deviceName_) || deviceName_.isEmpty()
                                  ? Commands::TreeValue({})
                                  : Commands::MirrorValue(deviceName_, {});
    // Built straight from the live tree: no framework copy of it first.
    return Globals::CreateAutoDictOf(tree, true);
}

std::shared_ptr<ravik::Dictionary> Ctrl_Messages::driverAutoDict(QString const& device, QString const& driver) const
{
    if (!ScriptText::IsIdentifier(driver) || (!PaneProtocol::IsLocal(device) && !ScriptText::IsDeviceKey(device)))
        return nullptr;
    return Globals::CreateAutoDictOf(PaneProtocol::DriverNode(device, driver), false);
}

void Ctrl_Messages::Init(QString const& device, QString const& driver)
{
    // Both names become tree paths of the lists below.
    bool const plain = (PaneProtocol::IsLocal(device) || ScriptText::IsDeviceKey(device)) && ScriptText::IsIdentifier(driver);
    deviceName_ = plain ? device : QString();
    driverName_ = plain ? driver : QString();
    Reset(true);
    if (!plain)
        return;

    isSetControl = true;
    PopLocation_Show(QStringLiteral(":home.msg"));
    isSetControl = false;
    int const found = Pop_Find(*popLocation_, driver);
    popLocation_->SelectedRowIndex(found < 0 ? popLocation_->RowCount() - 1 : found);

    QStringList devices;
    for (QString const& key : Commands::KeysOf(Commands::TreeValue({QStringLiteral("dev")}))) {
        if (ScriptText::IsIdentifier(key))
            devices << key;
    }
    popDeviceOnline_->AddRow(Globals::deviceDefault());
    for (QString const& key : devices)
        popDeviceOnline_->AddRow(key);
    Pop_Select(popDeviceOnline_.get(), deviceName_);

    QString const user = Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", "user"}));
    QString const project = Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", "project"}));
    popDeviceReceiver_->AddRow(QStringLiteral("*.*.*"));
    popDeviceReceiver_->AddRow(user + QStringLiteral(".*.*"));
    popDeviceReceiver_->AddRow(user + QLatin1Char('.') + project + QStringLiteral(".*"));
    popDeviceReceiver_->AddRow(Globals::deviceDefault());
    for (QString const& key : devices)
        popDeviceReceiver_->AddRow(key);
    Pop_Select(popDeviceReceiver_.get(), deviceName_);

    Pop_Select(popDeviceDriver_.get(), driver);
    btnNew_->Enabled(true);
}

void Ctrl_Messages::Reset(bool all)
{
    if (all) {
        popLocation_->RemoveAllRows();
        BoxMessages_->RemoveAllRows();
    }
    // An open document keeps its text and dictionary; only a missing one
    // needs a dictionary. The last key's document ends current. An open
    // document before it is not made current on the way: that would change
    // nothing in it, yet store its recovery file and draw it again, some
    // hundred thousand instructions each (its edits were stored when it
    // stopped being current).
    QStringList const& keys = DocumentKeys();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        bool const open = fldCode_->isOpen(keys[i]);
        if (open && i + 1 < keys.size())
            continue;
        fldCode_->Cmd_Open(QLatin1Char(':') + keys[i], EmptyScript(), open ? nullptr : deviceAutoDict(), true, false);
    }
    if (all) {
        popDeviceOnline_->RemoveAllRows();
        popDeviceDriver_->RemoveAllRows();
        popDeviceReceiver_->RemoveAllRows();
    }
    fldMessageName_->Text(QString());
    Enable_Fields(false);
    Enable_ButtonSave();
}

void Ctrl_Messages::Enable_Fields(bool enabled)
{
    GroupBox2_->Enabled(enabled);
    for (auto const& control : std::initializer_list<std::shared_ptr<ravik::DesktopUIControl>>{
             Label8_, popDeviceOnline_, Label2_, fldMessageName_, Label10_, popDeviceDriver_, fldKeepOriginal_, fldKeepMem_})
        control->Enabled(enabled);
    fldCode_->Enabled(enabled);
}

void Ctrl_Messages::Enable_ButtonSave()
{
    btnInstall_->Enabled(false);
    btnSave_->Enabled(false);
    btnTest_->Enabled(false);
    if (!fldMessageName_->Text().isEmpty() && popDeviceOnline_->SelectedRowIndex() >= 0) {
        btnInstall_->Enabled(true);
        btnSave_->Enabled(true);
        btnTest_->Enabled(true);
    }
}

void Ctrl_Messages::btnTest_Pressed()
{
    Cmd_MessageTest();
}

void Ctrl_Messages::btnSave_Pressed()
{
    Cmd_MessageSave(QString());
}

void Ctrl_Messages::btnInstall_Pressed()
{
    Cmd_MessageInstall();
}

void Ctrl_Messages::btnNew_Pressed()
{
    Cmd_MessageNew();
}

void Ctrl_Messages::fldMessageName_TextChanged()
{
    Enable_ButtonSave();
}

void Ctrl_Messages::popDeviceOnline_SelectionChanged()
{
    popDeviceDriver_->RemoveAllRows();
    QString const device = selectedText(*popDeviceOnline_);
    if (popDeviceOnline_->SelectedRowIndex() < 0)
        return;
    QStringList const drivers = Commands::IsLocalDevice(device)
                                    ? Commands::KeysOf(Commands::TreeValue({QStringLiteral("drv")}))
                                    : Commands::KeysOf(Commands::MirrorValue(device, {QStringLiteral("drv")}));
    for (QString const& driver : drivers)
        popDeviceDriver_->AddRow(driver);
    Pop_Select(popDeviceDriver_.get(), driverName_);
    Enable_ButtonSave();
}

void Ctrl_Messages::popDeviceDriver_SelectionChanged()
{
    Enable_ButtonSave();
    std::shared_ptr<CEditData> const shown = fldCode_->currentEdit;
    if (!shown || !shown->AutoDict || popDeviceDriver_->SelectedRowIndex() < 0)
        return;
    std::shared_ptr<ravik::Dictionary> const me =
        driverAutoDict(selectedText(*popDeviceOnline_), selectedText(*popDeviceDriver_));
    if (!me)
        return;
    shown->AutoDict->Value(ravik::Variant(QStringLiteral("me")), ravik::Variant(me));
}

void Ctrl_Messages::popLocation_SelectionChanged()
{
    if (isSetControl || popLocation_->SelectedRowIndex() < 0)
        return;
    QString const path = popLocation_->RowTagAt(popLocation_->SelectedRowIndex()).StringValue();
    bool const home = path.left(5).compare(QStringLiteral(":home"), Qt::CaseInsensitive) == 0;
    if (home) {
        isSetControl = true;
        PopLocation_Show(path);
        for (int row = 0; row < popLocation_->RowCount(); ++row) {
            if (popLocation_->RowTagAt(row).StringValue() == path) {
                popLocation_->SelectedRowIndex(row);
                break;
            }
        }
        isSetControl = false;
    }
    BoxMessages_->RemoveAllRows();
    BoxMessages_Show(path);
    // A home folder's name is no driver: only a driver row makes its driver
    // the pane's.
    QString const text = selectedText(*popLocation_);
    if (home || ravik::same(text, QStringLiteral("home")))
        return;
    Pop_Select(popDeviceDriver_.get(), text);
    driverName_ = text;
}

void Ctrl_Messages::BoxMessages_SelectionChanged()
{
    if (ravik::IsContextualClick())
        return;
    int const row = BoxMessages_->SelectedRowIndex();
    if (row < 0) {
        Reset(false);
        return;
    }
    Enable_Fields(true);
    Enable_ButtonSave();
    Cmd_MessageLoad(BoxMessages_->RowTagAt(row).StringValue());
}

void Ctrl_Messages::BoxMessages_DirectoryChanged(QString const& path)
{
    isSetControl = true;
    PopLocation_Show(path);
    for (int row = 0; row < popLocation_->RowCount(); ++row) {
        if (popLocation_->RowTagAt(row).StringValue() == path) {
            popLocation_->SelectedRowIndex(row);
            break;
        }
    }
    isSetControl = false;
}

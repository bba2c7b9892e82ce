// The Event page's opening on a device and driver, its selection and field
// handlers, and the state of its form.
#include "designer/editors/Ctrl_Events.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/catalogue/AutoDict.h"
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/codeeditor/RecoveredDocument.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/ScriptText.h"
#include "designer/core/UIHelpers.h"
#include "designer/dialogs/winMsg.h"
#include "designer/panes/PaneProtocol.h"
#include "designer/valuetools/QVBrowser.h"
#include "designer/valuetools/RI20ValueEdit.h"
#include "designer/valuetools/ValuePaths.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/ContextualClick.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopCheckBox.h"
#include "ravik/ui/DesktopComboBox.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopTextField.h"

namespace {

// The script of a new or empty event.
QString eventTemplate()
{
    return QStringLiteral("{") + Globals_lib::lf + QStringLiteral("}");
}

} // namespace

bool Ctrl_Events::isLocalDevice() const
{
    return Commands::IsLocalDevice(deviceName);
}

bool Ctrl_Events::isHomePath(QString const& path) const
{
    return path.left(5).compare(QStringLiteral(":home"), Qt::CaseInsensitive) == 0;
}

std::shared_ptr<ravik::Dictionary> Ctrl_Events::completionOf(bool wholeTree) const
{
    // Built straight from the live tree: no framework copy of it first.
    if (wholeTree)
        return Globals::CreateAutoDictOf(Globals::qvGlobals ? Globals::qvGlobals->value() : qv2core::PNewValue(), true);
    return Globals::CreateAutoDictOf(Commands::TreeValue({QStringLiteral("dev"), deviceName}), true);
}

std::shared_ptr<ravik::Dictionary> Ctrl_Events::driverCompletion(QString const& driver) const
{
    qv2core::PNewValue const node = Commands::MirrorValue(deviceName, {QStringLiteral("drv"), driver});
    if (node.Indirect(true).kind() != qv2core::K_MAP)
        return nullptr;
    return Globals::CreateAutoDictOf(node, false);
}

std::shared_ptr<ravik::Dictionary> Ctrl_Events::currentCompletion() const
{
    // An empty device uses the whole tree, as the local one does.
    return completionOf(deviceName.isEmpty() || isLocalDevice());
}

void Ctrl_Events::openTemplate(bool wholeTree)
{
    fldCode_->Cmd_Open(QString(), eventTemplate(), completionOf(wholeTree), true, false);
}

void Ctrl_Events::Init(QString const& device, QString const& driver)
{
    deviceName = device;
    driverName = driver;
    Reset(true);
    isSetControl = true;
    PopLocation_Show(QStringLiteral(":home.evt"));
    isSetControl = false;
    int row = Pop_Find(*popLocation_, driver);
    if (row < 0)
        row = popLocation_->RowCount() - 1;
    popLocation_->SelectedRowIndex(row);
    popDeviceOnline_->AddRow(Globals::deviceDefault());
    for (QString const& key : Commands::KeysOf(Commands::TreeValue({QStringLiteral("dev")})))
        popDeviceOnline_->AddRow(key);
    Pop_Select(popDeviceOnline_.get(), deviceName);
    Pop_Select(popDeviceDriver_.get(), driver);
    btnNew_->Enabled(true);
}

void Ctrl_Events::popLocation_SelectionChanged()
{
    if (isSetControl)
        return;
    int const row = popLocation_->SelectedRowIndex();
    if (row < 0)
        return;
    QString const path = popLocation_->RowTagAt(row).StringValue();
    if (isHomePath(path)) {
        BoxEvents_Init(false);
        // The re-selection below must not run this handler again.
        isSetControl = true;
        PopLocation_Show(path);
        for (int each = 0; each < popLocation_->RowCount(); ++each) {
            if (popLocation_->RowTagAt(each).StringValue() == path) {
                popLocation_->SelectedRowIndex(each);
                break;
            }
        }
        isSetControl = false;
    } else {
        BoxEvents_Init(true);
    }
    BoxEvents_->RemoveAllRows();
    BoxEvents_Show(path);
    int const shown = popLocation_->SelectedRowIndex();
    QString const text = shown < 0 ? QString() : popLocation_->RowTextAt(shown);
    if (shown < 0 || ravik::same(text, QStringLiteral("home")))
        return;
    Pop_Select(popDeviceDriver_.get(), text);
    driverName = text;
}

void Ctrl_Events::BoxEvents_SelectionChanged()
{
    // Emptied by Reset itself, the list must not start a second Reset (and
    // a second unsaved-code question) inside the first.
    if (ravik::IsContextualClick() || isSetControl)
        return;
    int const row = BoxEvents_->SelectedRowIndex();
    if (row < 0) {
        Reset(false);
        return;
    }
    Enable_Fields(true);
    Enable_ButtonSave();
    Cmd_EventLoad(BoxEvents_->RowTagAt(row).StringValue());
}

void Ctrl_Events::BoxEvents_DirectoryChanged(QString const& path)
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

void Ctrl_Events::BoxEvents_CellAction(int row, int column)
{
    if (column != 1 || row < 0 || row >= BoxEvents_->RowCount())
        return;
    Cmd_EventEnable(row, BoxEvents_->CellCheckBoxValueAt(row, column));
}

void Ctrl_Events::popDeviceOnline_SelectionChanged()
{
    int const row = popDeviceOnline_->SelectedRowIndex();
    if (row < 0)
        return;
    popDeviceDriver_->RemoveAllRows();
    QString const device = popDeviceOnline_->RowTextAt(row);
    qv2core::PNewValue const drivers = ravik::same(device, Globals::deviceDefault())
                                           ? Commands::TreeValue({QStringLiteral("drv")})
                                           : Commands::MirrorValue(device, {QStringLiteral("drv")});
    for (QString const& key : Commands::KeysOf(drivers))
        popDeviceDriver_->AddRow(key);
    Pop_Select(popDeviceDriver_.get(), driverName);
    Enable_ButtonSave();
}

void Ctrl_Events::popDeviceDriver_SelectionChanged()
{
    Enable_ButtonSave();
}

void Ctrl_Events::popCondition_SelectionChanged()
{
    int const row = popCondition_->SelectedRowIndex();
    if (row < 0)
        return;
    QString const condition = popCondition_->RowTextAt(row);
    // A loaded or pasted timer event keeps its own period and variable.
    if (!conditionByProgram_ && condition == QLatin1String("Timer")) {
        fldValue_->Text(QStringLiteral("5000"));
        fldVariable_->Text(QString());
    }
    if (ravik::same(fldEventName_->Text(), QStringLiteral("Untitled")))
        fldEventName_->Text(condition.left(3) + QLatin1Char('_') + fldVariable_->Text().left(12));
    Enable_ButtonSave();
}

void Ctrl_Events::selectCondition(int row)
{
    conditionByProgram_ = true;
    popCondition_->SelectedRowIndex(row >= 0 && row < popCondition_->RowCount() ? row : -1);
    conditionByProgram_ = false;
}

void Ctrl_Events::formChanged()
{
    if (!isSetControl)
        Enable_ButtonSave();
}

void Ctrl_Events::Reset(bool full)
{
    isSetControl = true;
    pendingLoad_.clear();
    if (full) {
        popLocation_->RemoveAllRows();
        BoxEvents_->RemoveAllRows();
    }
    fldVariable_->Text(QString());
    selectCondition(-1);
    fldValue_->Text(QString());
    fldStartEnabled_->Value(false);
    // Code typed before a crash stays, editable, until it is stored or the
    // user moves on.
    bool const keepsRecovered = recovered_->shown();
    if (!keepsRecovered)
        openTemplate(deviceName.isEmpty() || isLocalDevice());
    if (full) {
        popDeviceOnline_->RemoveAllRows();
        popDeviceDriver_->RemoveAllRows();
    }
    fldEventName_->Text(QString());
    Enable_Fields(false);
    fldCode_->Enabled(keepsRecovered);
    Enable_ButtonSave();
    isSetControl = false;
}

void Ctrl_Events::Enable_Fields(bool on)
{
    fldEventName_->Enabled(on);
    fldValue_->Enabled(on);
    fldVariable_->Enabled(on);
    popCondition_->Enabled(on);
    fldCode_->Enabled(on);
    BoxVariables_->Enabled(on);
    btnNew_->Enabled(on);
}

void Ctrl_Events::Enable_ButtonSave()
{
    btnInstall_->Enabled(false);
    btnSave_->Enabled(false);
    btnTest_->Enabled(false);
    btnNew_->Enabled(true);
    if (popCondition_->SelectedRowIndex() < 0 || popDeviceOnline_->SelectedRowIndex() < 0
        || popDeviceDriver_->SelectedRowIndex() < 0 || fldEventName_->Text().isEmpty())
        return;
    btnInstall_->Enabled(true);
    btnSave_->Enabled(true);
    btnTest_->Enabled(true);
}

void Ctrl_Events::Cmd_EventNew()
{
    if (!Check_Saved())
        return;
    pendingLoad_.clear();
    fldEventName_->Text(QString());
    fldValue_->Text(QString());
    fldVariable_->Text(QString());
    selectCondition(-1);
    BoxVariables_Show(driverName);
    fldEventName_->Text(QStringLiteral("Untitled"));
    openTemplate(deviceName.isEmpty() || isLocalDevice());
    Enable_Fields(true);
    Enable_ButtonSave();
}

bool Ctrl_Events::Check_Saved()
{
    if (!fldCode_->isChanged(QString()))
        return true;
    ravik::DesktopWindow::Implicit<winMsg>()->Cmd_OKNo(
        QStringLiteral("Save"), QStringLiteral("You have unsaved changes. Do you want to save this code to designer home?"));
    QString const answer = Globals_lib::dState;
    // The changes are dropped only after a save or "No"; a cancelled save,
    // or a box closed without an answer, keeps them and stops the caller.
    if (answer == QLatin1String("OK")) {
        if (!Cmd_EventSave())
            return false;
    } else if (answer != QLatin1String("No")) {
        return false;
    }
    fldCode_->SetSaved(true, QString());
    return true;
}

void Ctrl_Events::BoxVariables_Show(QString const& driver)
{
    bool const local = isLocalDevice();
    fldVariable_->RemoveAllRows();
    // The names become a tree path: only plain names lead to their entry.
    if (!ScriptText::IsIdentifier(driver) || (!local && !ScriptText::IsDeviceKey(deviceName))) {
        BoxVariables_->Reset();
        return;
    }
    QString const path = local ? QStringLiteral("drv.") + driver + QStringLiteral(".var")
                               : QStringLiteral("dev.") + deviceName + QStringLiteral(".drv.") + driver
                                     + QStringLiteral(".var");
    BoxVariables_->Init(path, nullptr);
    auto const list = BoxVariables_->LBEntries();
    for (int row = 0; row < list->RowCount(); ++row)
        fldVariable_->AddRow(list->CellTextAt(row, 0));
}

void Ctrl_Events::BoxVariables_Detail()
{
    auto const list = BoxVariables_->LBEntries();
    int const row = list->SelectedRowIndex();
    if (row < 0)
        return;
    fldVariable_->Text(list->CellTextAt(row, 0));
    fldValue_->Text(list->CellTextAt(row, 1));
}

void Ctrl_Events::showStatus(QString const& text)
{
    if (StatusLine)
        StatusLine(text);
}

std::shared_ptr<MessageHandler> Ctrl_Events::self()
{
    return std::dynamic_pointer_cast<MessageHandler>(shared_from_this());
}

std::shared_ptr<RI20::Value> Ctrl_Events::valueAt(QString const& path) const
{
    if (!Globals::qvGlobals)
        return nullptr;
    return ValuePaths::lookUp(Globals::qvGlobals, path);
}

std::shared_ptr<RI20::Value> Ctrl_Events::eventAt(QString const& path) const
{
    std::shared_ptr<RI20::Value> const found = valueAt(path);
    return found && found->isA("RI20.QVEvent") ? found : nullptr;
}

QString Ctrl_Events::selectedTag() const
{
    int const row = BoxEvents_->SelectedRowIndex();
    return row < 0 ? QString() : BoxEvents_->RowTagAt(row).StringValue();
}

// The Macro page's list commands: the location popup, the list, the
// unsaved-changes question, rename, copy, cut and paste.
#include "designer/macropage/Ctrl_Macros.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/app/ROZirira.h"
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/ScriptText.h"
#include "designer/dialogs/winMsg.h"
#include "designer/macropage/MacroPaths.h"
#include "designer/valuetools/QVBrowser.h"
#include "designer/valuetools/ValuePaths.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/DesktopCheckBox.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"

namespace {

std::shared_ptr<RI20::Value> macroTextValue(QString const& text)
{
    auto value = std::make_shared<RI20::Value>();
    value->setText(text.toStdString());
    return value;
}

// The drivers map of the device: the engine's own ":drv", or "drv" of the
// device's mirror entry; null when missing.
std::shared_ptr<RI20::Value> driversOf(QString const& device)
{
    if (!Globals::qvGlobals)
        return nullptr;
    if (Commands::IsLocalDevice(device))
        return ValuePaths::lookUp(Globals::qvGlobals, QStringLiteral(":drv"));
    return ValuePaths::childOf(ValuePaths::childOf(ValuePaths::lookUp(Globals::qvGlobals, QStringLiteral(":dev")), device),
                               QStringLiteral("drv"));
}

QStringList keysOf(std::shared_ptr<RI20::Value> const& map)
{
    QStringList keys;
    std::shared_ptr<rvk::Array> const names = map ? map->Keys() : nullptr;
    for (std::int64_t i = 0; names && i < names->Count(); ++i)
        keys << QString::fromStdString(names->At(i).StringValue());
    return keys;
}

QStringList const copyKeys = {QStringLiteral("keepinMemory"), QStringLiteral("keepOriginal"), QStringLiteral("params"),
                              QStringLiteral("code")};

} // namespace

void Ctrl_Macros::PopLocation_Show(QString const& path)
{
    bool const local = deviceName.isEmpty() || Commands::IsLocalDevice(deviceName);
    QString const base = local ? QStringLiteral(":drv.") : QStringLiteral(":dev.") + deviceName + QStringLiteral(".drv.");
    std::shared_ptr<RI20::Value> const drivers = driversOf(local ? Globals::deviceDefault() : deviceName);
    popLocation_->RemoveAllRows();
    for (QString const& driver : keysOf(drivers)) {
        // The row's tag becomes a path.
        if (!ScriptText::IsIdentifier(driver))
            continue;
        std::shared_ptr<RI20::Value> const node = ValuePaths::childOf(drivers, driver);
        for (QString const& key : keysOf(node)) {
            std::shared_ptr<RI20::Value> const entry = ValuePaths::childOf(node, key);
            if (entry && entry->isA("RI20.Macro")) {
                popLocation_->AddRow(driver);
                popLocation_->RowTagAt(popLocation_->RowCount() - 1, ravik::Variant(base + driver));
                break;
            }
        }
    }
    popLocation_->AddSeparator();
    Commands::Show_PathHome(*popLocation_, path);
}

void Ctrl_Macros::BoxMacros_Show(QString const& path)
{
    if (MacroPaths::isHome(path))
        GroupBox1_->Caption(QStringLiteral("Macros stored in ") + path.mid(1));
    else
        GroupBox1_->Caption(QStringLiteral("Macros for ") + deviceName);
    BoxMacros_->Init(path);
}

bool Ctrl_Macros::Check_Saved()
{
    if (!fldCode_->isChanged(QString()))
        return true;
    ravik::DesktopWindow::Implicit<winMsg>()->Cmd_OKNo(
        QStringLiteral("Save"), QStringLiteral("You have unsaved changes. Do you want to save this code to designer home?"));
    QString const answer = Globals_lib::dState;
    if (ravik::same(answer, QStringLiteral("OK")))
        // A cancelled save dialog keeps the changes, and the caller stops.
        return Cmd_MacroSave(QString());
    // Closing the box is no answer to drop the changes on.
    if (answer.isEmpty() || ravik::same(answer, QStringLiteral("Cancel")))
        return false;
    fldCode_->SetSaved(true, QString());
    return true;
}

void Ctrl_Macros::Cmd_MacroRename(int row, QString const& oldName, QString const& newName)
{
    if (row < 0 || row >= BoxMacros_->RowCount())
        return;
    QString const oldPath = BoxMacros_->RowTagAt(row).StringValue();
    QString const folder = MacroPaths::parentOf(oldPath);
    // The new name becomes a key of the tree.
    if (!ValuePaths::keyFitsPath(newName)) {
        ravik::MessageBox(QStringLiteral("A macro name cannot hold \".\", \"[\" or \"]\", or begin with \":\"."));
        return;
    }
    QString const newPath = folder + QLatin1Char('.') + newName;
    if (MacroPaths::entryAt(newPath)) {
        ravik::MessageBox(QStringLiteral("Name allready exists"));
        return;
    }
    if (newPath.startsWith(QLatin1String(":home"), Qt::CaseInsensitive)) {
        std::shared_ptr<RI20::Value> const value = MacroPaths::entryAt(oldPath);
        // Home macros are texts.
        if (!value || (!value->isA("RI20.Macro") && value->Type() != qv2core::V_STRING))
            return;
        Globals::qvGlobals->Subscript(rvk::Variant(newPath.toStdString()), value->Clone());
        Globals::qvGlobals->Erase(rvk::Variant(oldPath.toStdString()));
        BoxMacros_Show(folder);
        return;
    }
    QString const driver = MacroPaths::driverField(oldPath);
    QString const device = MacroPaths::deviceOf(oldPath);
    if (Commands::IsLocalDevice(device)) {
        runLocal(QStringLiteral(":drv.") + driver + QStringLiteral(".renameMacro"), {macroTextValue(oldName), macroTextValue(newName)});
        BoxMacros_Show(folder);
        return;
    }
    std::shared_ptr<RI20::Message> const msg = Commands::GetQVM(device, QString());
    if (!msg)
        return;
    msg->Subscript(rvk::Variant("cmd"), macroTextValue(QStringLiteral("MacroRename")));
    msg->Erase(rvk::Variant("onSend"));
    msg->Subscript(rvk::Variant("oldName"), macroTextValue(oldName));
    msg->Subscript(rvk::Variant("newName"), macroTextValue(newName));
    msg->Subscript(rvk::Variant("driver"), macroTextValue(driver));
    msg->Subscript(rvk::Variant("onReceive"), std::make_shared<RI20::Value>(rvk::Variant(
                                                  ":me.result = drv[me.driver].renameMacro(me.oldName,me.newName)")));
    Globals::qvSys->SendMessage(msg, self());
}

void Ctrl_Macros::Cmd_MacroCopy()
{
    clipAfterLoad(ClipAction::Copy);
}

void Ctrl_Macros::Cmd_MacroCut()
{
    clipAfterLoad(ClipAction::Cut);
}

void Ctrl_Macros::clipAfterLoad(ClipAction action)
{
    int const row = BoxMacros_->SelectedRowIndex();
    if (row < 0)
        return;
    QString const tag = BoxMacros_->RowTagAt(row).StringValue();
    if (tag != shownMacro_) {
        switch (loadMacro(tag)) {
        case LoadOutcome::Shown:
            break;
        case LoadOutcome::Requested:
            clipAfterLoad_ = action;
            return;
        case LoadOutcome::NoSource:
            ravik::MessageBox(QStringLiteral("The macro ") + BoxMacros_->CellTextAt(row, 0)
                              + QStringLiteral(" keeps no source on its device: there is nothing to copy."));
            return;
        case LoadOutcome::NotLoaded:
            return;
        }
    }
    copyShown();
    if (action == ClipAction::Cut)
        Cmd_MacroDelete(false);
}

void Ctrl_Macros::copyShown()
{
    int const row = BoxMacros_->SelectedRowIndex();
    if (row < 0)
        return;
    if (fldCode_->isChanged(QString())) {
        ravik::DesktopWindow::Implicit<winMsg>()->Cmd_OKNo(
            QStringLiteral("Save"), QStringLiteral("You have unsaved changes. Do you want to save this code to designer home?"));
        if (ravik::same(Globals_lib::dState, QStringLiteral("OK")))
            Cmd_MacroSave(QString());
        fldCode_->SetSaved(true, QString());
    }
    auto copy = std::make_shared<ravik::Dictionary>();
    copy->Value(ravik::Variant(copyKeys[0]), ravik::Variant(fldKeepMem_->Value()));
    copy->Value(ravik::Variant(copyKeys[1]), ravik::Variant(fldKeepOriginal_->Value()));
    copy->Value(ravik::Variant(copyKeys[2]), ravik::Variant(fldParams_->Text()));
    copy->Value(ravik::Variant(copyKeys[3]), ravik::Variant(fldCode_->GetCurrentText(QString())));
    Globals_lib::dictHelp = copy;
    ravik::Clipboard clipboard;
    clipboard.AddRawData(QByteArrayLiteral("dictHelp"), QStringLiteral("MCR"));
    clipboard.Text(BoxMacros_->CellTextAt(row, 0));
    clipboard.Close();
}

void Ctrl_Macros::Cmd_MacroPaste()
{
    ravik::Clipboard clipboard;
    std::shared_ptr<ravik::Dictionary> const copy = Globals_lib::dictHelp;
    bool holdsCopy = clipboard.RawDataAvailable(QStringLiteral("MCR")) && copy;
    for (QString const& key : copyKeys)
        holdsCopy = holdsCopy && copy->HasKey(ravik::Variant(key));
    if (!holdsCopy) {
        clipboard.Close();
        return;
    }
    QString const name = clipboard.Text();
    Cmd_MacroNew();
    fldKeepMem_->Value(copy->Value(ravik::Variant(copyKeys[0])).BooleanValue());
    fldKeepOriginal_->Value(copy->Value(ravik::Variant(copyKeys[1])).BooleanValue());
    fldParams_->Text(copy->Value(ravik::Variant(copyKeys[2])).StringValue());
    fldMacroName_->Text(name);
    fldCode_->Cmd_Open(QString(), copy->Value(ravik::Variant(copyKeys[3])).StringValue(), deviceAutoDict(), true, false);
    shownMacro_.clear();
    Enable_Fields(true);
    Enable_ButtonSave();
    clipboard.Close();
}

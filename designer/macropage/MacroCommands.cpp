// The Macro page's commands on one macro: new, save into the home tree,
// install on a driver, load back, delete and test.
#include "designer/macropage/Ctrl_Macros.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/CommandFailure.h"
#include "designer/app/Commands.h"
#include "designer/app/DeviceErrors.h"
#include "designer/app/ROZirira.h"
#include "designer/catalogue/AutoDict.h"
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/ScriptText.h"
#include "designer/core/UIHelpers.h"
#include "designer/dialogs/EngineSaveCodeTree.h"
#include "designer/dialogs/winMessageParams.h"
#include "designer/dialogs/winMsg.h"
#include "designer/dialogs/winSaveCode.h"
#include "designer/macropage/MacroPaths.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/monitor/winLog.h"
#include "designer/panes/PaneProtocol.h"
#include "designer/valuetools/QVBrowser.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopCheckBox.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"

namespace {

std::shared_ptr<RI20::Value> scriptValue(QString const& code)
{
    return std::make_shared<RI20::Value>(rvk::Variant(code.toStdString()));
}

std::shared_ptr<RI20::Value> textValue(QString const& text)
{
    auto value = std::make_shared<RI20::Value>();
    value->setText(text.toStdString());
    return value;
}

std::shared_ptr<RI20::Value> boolValue(bool on)
{
    return std::make_shared<RI20::Value>(rvk::Variant(on));
}

void setEntry(RI20::Message& msg, char const* key, std::shared_ptr<RI20::Value> const& value)
{
    msg.Subscript(rvk::Variant(key), value);
}


} // namespace

void Ctrl_Macros::setStatus(QString const& text)
{
    // The status line of the main window, when it is open: the pane never
    // opens it.
    for (std::shared_ptr<ravik::DesktopWindow> const& window : ravik::DesktopWindow::Windows())
        if (auto main = std::dynamic_pointer_cast<winQVDesigner>(window))
            if (auto label = main->lblInfo())
                label->Text(text);
}

void Ctrl_Macros::reportTest(QString const& name, QString const& device, std::shared_ptr<RI20::Value> const& result)
{
    bool const failed = result && result->Type() == qv2core::V_ERROR;
    QString const text = result ? QString::fromStdString(result->toText()) : QStringLiteral("nothing");
    QString const head = QStringLiteral("Macro ") + name
                         + (failed ? QStringLiteral(" test failed on device ") : QStringLiteral(" tested successfully on device "))
                         + device + QStringLiteral(", result: ");
    // The status line holds one short line; a longer result is logged whole
    // and the status line says where.
    if (text.size() <= TestResultOnStatusLine && !text.contains(QLatin1Char('\n'))) {
        setStatus(head + text);
        return;
    }
    ravik::DesktopWindow::Implicit<winLog>()->Add_AppLog(head + QLatin1Char('\n') + text + QLatin1Char('\n'));
    setStatus(head + text.section(QLatin1Char('\n'), 0, 0).left(TestResultOnStatusLine)
              + QStringLiteral("... (the whole result is in the Log Manager, tab App)"));
}

void Ctrl_Macros::runLocal(QString const& what, QString const& path, std::vector<std::shared_ptr<RI20::Value>> const& args)
{
    std::shared_ptr<RI20::Value> const function = MacroPaths::entryAt(path);
    if (!function || !function->IsExecutable()) {
        ravik::MessageBox(path + QStringLiteral(" is not there"));
        return;
    }
    std::shared_ptr<RI20::Value> const result = function->Execute(true, args);
    if (result && result->Type() == qv2core::V_ERROR)
        ravik::MessageBox(DeviceErrors::Failed(what, Globals::deviceDefault(),
                                               result->value()));
}

void Ctrl_Macros::saveHome()
{
    runLocal(QStringLiteral("Saving the home data"), QStringLiteral(":drv.sys.saveHome"), {});
}

void Ctrl_Macros::Cmd_MacroNew()
{
    if (!Check_Saved())
        return;
    fldMacroName_->Text(QString());
    openCode(QStringLiteral("{") + Globals_lib::lf + QStringLiteral("}"), deviceAutoDict());
    shownMacro_.clear();
    // The list's own no-selection handling would empty the parameters.
    deselecting_ = true;
    BoxMacros_->SelectedRowIndex(-1);
    deselecting_ = false;
    Enable_Fields(true);
    Enable_ButtonSave();
}

bool Ctrl_Macros::Cmd_MacroSave(QString path)
{
    if (path.isEmpty()) {
        auto dialog = ravik::DesktopWindow::Implicit<winSaveCode>();
        if (!dialog->tree)
            dialog->tree = std::make_shared<EngineSaveCodeTree>();
        dialog->Init(QStringLiteral(":home.mcr"), fldMacroName_->Text());
        dialog->ShowModal();
        if (Globals_lib::dState.isEmpty())
            return false;
        path = Globals_lib::dState;
    }
    if (path.left(5) == QLatin1String(":dev.")) {
        path = MacroPaths::homePathOf(path);
        if (path.isEmpty()) {
            ravik::MessageBox(QStringLiteral("The macro's device path holds a name that cannot be stored."));
            return false;
        }
    }
    if (!Globals::qvGlobals)
        return false;
    QString const text = MacroPaths::storedText(fldParams_->Text(), fldCode_->GetCurrentText(QString()));
    Globals::qvGlobals->Subscript(rvk::Variant(path.toStdString()), textValue(text));
    fldCode_->SetSaved(true, QString());
    saveHome();
    return true;
}

void Ctrl_Macros::Cmd_MacroInstall()
{
    QString const name = fldMacroName_->Text();
    if (name.isEmpty() || popDeviceDriver_->SelectedRowIndex() < 0 || popDeviceOnline_->SelectedRowIndex() < 0) {
        ravik::MessageBox(QStringLiteral(" Please select macro name, device, and driver to install."));
        return;
    }
    QString const driver = Pop_SelectedText(*popDeviceDriver_);
    QString const device = Pop_SelectedText(*popDeviceOnline_);
    ravik::DesktopWindow::Implicit<winMsg>()->Cmd_OKCancel(
        QStringLiteral("Install Macro"),
        QStringLiteral("Installing macro ") + name + QStringLiteral(" to driver ") + driver + QStringLiteral(" on device ") + device + QStringLiteral("?"));
    if (!ravik::same(Globals_lib::dState, QStringLiteral("OK")))
        return;

    QString code = fldCode_->GetCurrentCode(QString());
    std::shared_ptr<RI20::Value> check = scriptValue(code);
    if (check->Type() == qv2core::V_ERROR) {
        fldCode_->setErrors(QString::fromStdString(check->toText()), QString());
        return;
    }
    fldCode_->setErrors(QString(), QString());
    QString const params = fldParams_->Text();
    if (!params.isEmpty())
        code = QStringLiteral(":func(") + params + QLatin1Char(')') + code.mid(1);
    check->Reset(qv2core::V_NONE);
    std::shared_ptr<RI20::Value> const macro = scriptValue(code);
    // The header compiles only here: a bad parameter list is listed, not
    // sent to the device.
    if (macro->Type() == qv2core::V_ERROR) {
        fldCode_->setErrors(QString::fromStdString(macro->toText()), QString());
        return;
    }
    bool const keepMem = fldKeepMem_->Value();
    bool const keepOriginal = fldKeepOriginal_->Value();

    if (Commands::IsLocalDevice(device)) {
        std::shared_ptr<RI20::Value> const add = MacroPaths::entryAt(QStringLiteral(":drv.") + driver + QStringLiteral(".addMacro"));
        if (!add || !add->IsExecutable()) {
            ravik::MessageBox(QStringLiteral("The driver ") + driver + QStringLiteral(" cannot take macros."));
            return;
        }
        std::shared_ptr<RI20::Value> const result =
            add->Execute(true, {macro, textValue(name), boolValue(keepMem), boolValue(keepOriginal)});
        if (result && result->Type() == qv2core::V_ERROR) {
            ravik::MessageBox(DeviceErrors::Failed(QStringLiteral("Installing macro ") + name + QStringLiteral(" on driver ") + driver,
                                                   device, result->value()));
            return;
        }
        if (keepOriginal)
            fldCode_->SetSaved(true, QString());
        setStatus(QStringLiteral("Macro ") + name + QStringLiteral(" installed successfully on device ") + device);
        listLocalDriver(driver);
        return;
    }

    std::shared_ptr<RI20::Message> const msg = Commands::GetQVM(device, QString());
    if (!msg)
        return;
    setEntry(*msg, "onReceive",
             scriptValue(QStringLiteral(":me.result=drv[me.driverName].addMacro(me.macro, me.macroName, me.keepMem, me.keep)")));
    setEntry(*msg, "onResponse",
             scriptValue(QStringLiteral(
                 ":if (lib.val.isMacro(me.result) == true) dev[me.devKey].drv[me.driverName][me.macroName] = me.result")));
    setEntry(*msg, "macro", macro);
    setEntry(*msg, "keep", boolValue(keepOriginal));
    setEntry(*msg, "keepMem", boolValue(keepMem));
    setEntry(*msg, "macroName", textValue(name));
    setEntry(*msg, "driverName", textValue(driver));
    setEntry(*msg, "devKey", textValue(device));
    setEntry(*msg, "cmd", textValue(QStringLiteral("MacroInstall")));
    std::uint32_t const id = Globals::qvSys->SendMessage(msg, self());
    if (keepOriginal)
        installsKept_[id] = fldCode_->currentEdit;
}

void Ctrl_Macros::Cmd_MacroLoad(QString const& path)
{
    loadMacro(path);
}

Ctrl_Macros::LoadOutcome Ctrl_Macros::loadMacro(QString const& path)
{
    auto const macro = std::dynamic_pointer_cast<RI20::Macro>(MacroPaths::entryAt(path));
    if (!macro)
        return LoadOutcome::NotLoaded;
    if (!Check_Saved())
        return LoadOutcome::NotLoaded;
    // A load started now replaces any the pane waited for.
    awaitedLoad_.clear();
    clipAfterLoad_ = ClipAction::None;
    QString const name = MacroPaths::lastField(path);
    QString const driver = MacroPaths::driverField(path);
    fldKeepOriginal_->Value(macro->hasOriginal());
    fldKeepMem_->Value(macro->keepInMem());
    fldParams_->Text(QString::fromStdString(macro->Parameters()));
    fldMacroName_->Text(name);

    bool const hasCode = macro->Contains(rvk::Variant("code"));
    if (!macro->hasOriginal() && !hasCode) {
        openCode(QStringLiteral("#Compiled_to_binary_code"), nullptr);
        shownMacro_ = path;
        return LoadOutcome::NoSource;
    }
    if (hasCode) {
        std::shared_ptr<RI20::Value> const code = macro->Subscript(rvk::Variant("code"));
        if (!code || code->Type() == qv2core::V_BINEXEC)
            return LoadOutcome::NoSource;
        openCode(QString::fromStdString(code->toText()), deviceAutoDict());
        if (fldCode_->isChanged(QString()))
            return LoadOutcome::NotLoaded;
        shownMacro_ = path;
        return LoadOutcome::Shown;
    }

    // The source stays with the device.
    QString const device = MacroPaths::deviceOf(path);
    if (Commands::IsLocalDevice(device)) {
        std::shared_ptr<RI20::Value> const load = MacroPaths::entryAt(QStringLiteral(":drv.") + driver + QStringLiteral(".loadMacro"));
        if (!load || !load->IsExecutable())
            return LoadOutcome::NotLoaded;
        std::shared_ptr<RI20::Value> const result = load->Execute(true, {textValue(name), boolValue(false)});
        if (!result)
            return LoadOutcome::NotLoaded;
        if (result->Type() == qv2core::V_ERROR) {
            ravik::MessageBox(DeviceErrors::Failed(QStringLiteral("Loading macro ") + name + QStringLiteral(" of driver ") + driver,
                                                   device, result->value()));
            return LoadOutcome::NoSource;
        }
        return showLoaded(path, driver, name, result) ? LoadOutcome::Shown : LoadOutcome::NotLoaded;
    }
    std::shared_ptr<RI20::Message> const msg = Commands::GetQVM(device, QString());
    if (!msg)
        return LoadOutcome::NotLoaded;
    setEntry(*msg, "onReceive", scriptValue(QStringLiteral(":me.result=drv[me.driverName].loadMacro(me.macroName,false)")));
    msg->Erase(rvk::Variant("onSend"));
    setEntry(*msg, "cmd", textValue(QStringLiteral("MacroLoad")));
    setEntry(*msg, "macroName", textValue(name));
    setEntry(*msg, "driverName", textValue(driver));
    setEntry(*msg, "absPath", textValue(path));
    Globals::qvSys->SendMessage(msg, self());
    awaitedLoad_ = path;
    return LoadOutcome::Requested;
}

bool Ctrl_Macros::showLoaded(QString const& path, QString const& driver, QString const& macroName,
                             std::shared_ptr<RI20::Value> const& result)
{
    fldMacroName_->Text(macroName);
    Pop_Select(popDeviceDriver_.get(), driver);
    if (result->Type() == qv2core::V_BINEXEC)
        ravik::MessageBox(QStringLiteral("Macro is binary, we do not know what todo yet"));
    QString text = QString::fromStdString(result->Type() == qv2core::V_STRING ? static_cast<std::string>(result->value())
                                                                                : result->toText());
    MacroPaths::Source const source = MacroPaths::splitSource(text);
    if (source.hasHeader)
        fldParams_->Text(source.params);
    std::shared_ptr<ravik::Dictionary> const dict = deviceAutoDict();
    if (dict)
        dict->Value(ravik::Variant(QStringLiteral("me")),
                    ravik::Variant(Globals::CreateAutoDict(
                        MacroPaths::dictionaryOf(PaneProtocol::DriverNode(MacroPaths::deviceOf(path), driver)), false)));
    fldCode_->Cmd_Open(QString(), source.code, dict, true, true);
    Enable_Fields(true);
    // The question about unsaved changes may have kept the document.
    if (fldCode_->GetCurrentText(QString()) != source.code)
        return false;
    shownMacro_ = path;
    return true;
}

void Ctrl_Macros::Cmd_MacroDelete(bool ask)
{
    int const row = BoxMacros_->SelectedRowIndex();
    if (row < 0)
        return;
    QString const path = BoxMacros_->RowTagAt(row).StringValue();
    QString const name = BoxMacros_->CellTextAt(row, 0);
    if (ask) {
        ravik::DesktopWindow::Implicit<winMsg>()->Cmd_OKNo(
            QStringLiteral("Delete"), QStringLiteral("Do you want to delete the macro ") + name + QStringLiteral(" on device ") + deviceName);
        if (!ravik::same(Globals_lib::dState, QStringLiteral("Ok")))
            return;
    }
    if (MacroPaths::isHome(path)) {
        int const parent = ParentRow(*BoxMacros_, row);
        if (!Globals::qvGlobals)
            return;
        Globals::qvGlobals->Erase(rvk::Variant(path.toStdString()));
        saveHome();
        if (parent >= 0) {
            BoxMacros_->RowExpandedAt(parent, false);
            BoxMacros_->RowExpandedAt(parent, true);
        } else {
            BoxMacros_Show(MacroPaths::parentOf(path));
        }
        return;
    }
    // The driver is the one the row belongs to, whichever the popup shows.
    QString const driver = MacroPaths::driverField(path);
    QString const device = MacroPaths::deviceOf(path);
    if (Commands::IsLocalDevice(device)) {
        runLocal(QStringLiteral("Deleting macro ") + name + QStringLiteral(" of driver ") + driver,
                 QStringLiteral(":drv.") + driver + QStringLiteral(".removeMacro"), {textValue(name)});
        BoxMacros_Show(MacroPaths::parentOf(path));
        return;
    }
    std::shared_ptr<RI20::Message> const msg = Commands::GetQVM(device, QString());
    if (!msg)
        return;
    setEntry(*msg, ":cmd", textValue(QStringLiteral("MacroDelete")));
    setEntry(*msg, ":name", textValue(name));
    setEntry(*msg, ":driverName", textValue(driver));
    setEntry(*msg, ":onReceive", scriptValue(QStringLiteral(":me.result = drv[me.driverName].removeMacro(me.name)")));
    Globals::qvSys->SendMessage(msg, self());
}

void Ctrl_Macros::Cmd_MacroTest()
{
    QString const driver = Pop_SelectedText(*popDeviceDriver_);
    QString const name = fldMacroName_->Text();
    if (!ScriptText::IsIdentifier(driver) || !ScriptText::IsIdentifier(name)) {
        ravik::MessageBox(QStringLiteral("Test needs a driver and a macro name made of letters, digits and \"_\"."));
        return;
    }
    QString call = QStringLiteral("drv.") + driver + QLatin1Char('.') + name + QLatin1Char('(');
    QString const params = fldParams_->Text();
    if (params.isEmpty()) {
        call += QLatin1Char(')');
    } else {
        auto dialog = ravik::DesktopWindow::Implicit<winMessageParams>();
        dialog->Init(params);
        dialog->ShowModal();
        if (Globals_lib::dState == QLatin1String("Cancel"))
            return;
        // The values are script as typed: that is what Test is for.
        QString values;
        if (Globals_lib::dictHelp)
            for (ravik::Variant const& key : Globals_lib::dictHelp->Keys())
                values += Globals_lib::dictHelp->Value(key).StringValue() + QLatin1Char(',');
        if (values.endsWith(QLatin1Char(',')))
            values.chop(1);
        call += values + QLatin1Char(')');
    }
    QString const device = Pop_SelectedText(*popDeviceOnline_);
    bool const local = Commands::IsLocalDevice(device);
    std::shared_ptr<RI20::Value> const run =
        scriptValue(local ? QStringLiteral(":return(") + call + QLatin1Char(')') : QStringLiteral(":me.result = ") + call);
    if (run->Type() == qv2core::V_ERROR) {
        QString const typed = call.mid(QStringLiteral("drv.").size() + driver.size() + 1);
        ravik::MessageBox(CommandFailure::NotCompiled(name, typed, QString::fromStdString(run->toText())));
        return;
    }
    if (local) {
        // The run goes on in the engine; its result comes when it is done.
        std::shared_ptr<RI20::Value> const number = run->Execute(false, {});
        if (number && number->value().isNumeric() && Globals::qvSys) {
            std::weak_ptr<MessageHandler> const weak = self();
            Globals::qvSys->AwaitResult(static_cast<std::uint16_t>(static_cast<unsigned long long>(number->value())),
                                        [weak, name, device](std::shared_ptr<RI20::Value> const& result) {
                                            if (auto pane = std::dynamic_pointer_cast<Ctrl_Macros>(weak.lock()))
                                                pane->reportTest(name, device, result);
                                        });
        }
        return;
    }
    std::shared_ptr<RI20::Message> const msg = Commands::GetQVM(device, QString());
    if (!msg)
        return;
    msg->Erase(rvk::Variant("onSend"));
    setEntry(*msg, "onReceive", run);
    setEntry(*msg, "cmd", textValue(QStringLiteral("MacroRun")));
    setEntry(*msg, "macroName", textValue(name));
    Globals::qvSys->SendMessage(msg, self());
}

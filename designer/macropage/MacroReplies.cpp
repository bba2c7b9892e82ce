// The Macro page's handling of device replies, and Save All, which a chain
// of load replies drives.
#include "designer/macropage/Ctrl_Macros.h"

#include "designer/app/Commands.h"
#include "designer/catalogue/AutoDict.h"
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/core/Globals.h"
#include "designer/core/ScriptText.h"
#include "designer/dialogs/winTransfer.h"
#include "designer/macropage/MacroPaths.h"
#include "designer/panes/PaneProtocol.h"
#include "designer/valuetools/QVBrowser.h"
#include "designer/valuetools/ValuePaths.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/Dialogs.h"

namespace {

// An entry of a reply as text, read by its plain key; empty when missing.
QString replyText(RI20::Message& msg, char const* key)
{
    return Commands::TextOf(Commands::ValueAt(msg.value(), {QString::fromLatin1(key)}));
}

std::shared_ptr<RI20::Value> replyEntry(RI20::Message& msg, char const* key)
{
    rvk::Variant const at(key);
    return msg.Contains(at) ? msg.Subscript(at) : nullptr;
}

// The mirror entry of a driver of a device, by plain keys; null when
// missing.
std::shared_ptr<RI20::Value> mirroredDriver(QString const& device, QString const& driver)
{
    if (!Globals::qvGlobals)
        return nullptr;
    std::shared_ptr<RI20::Value> node = ValuePaths::lookUp(Globals::qvGlobals, QStringLiteral(":dev"));
    for (QString const& key : {device, QStringLiteral("drv"), driver})
        node = ValuePaths::childOf(node, key);
    return node;
}

} // namespace

bool Ctrl_Macros::MessageError(std::shared_ptr<RI20::Message> msg)
{
    installsKept_.erase(msg->ID());
    std::shared_ptr<RI20::Value> const result = replyEntry(*msg, "result");
    QString const text = result ? QString::fromStdString(result->toText()) : QString();
    QString const absPath = replyText(*msg, "absPath");
    bool const awaited = replyText(*msg, "cmd") == QLatin1String("MacroLoad") && !awaitedLoad_.isEmpty()
                         && absPath == awaitedLoad_;
    if (awaited) {
        awaitedLoad_.clear();
        clipAfterLoad_ = ClipAction::None;
    }
    ravik::MessageBox(text);
    if (awaited && isSaveAll && !arraySaveAll.isEmpty() && arraySaveAll.first() == absPath)
        saveAllEnd(absPath + QStringLiteral(" could not be loaded: ") + text);
    return true;
}

void Ctrl_Macros::MessageReceived(std::shared_ptr<RI20::Message> msg)
{
    QString const cmd = replyText(*msg, "cmd");
    QString const sender = QString::fromStdString(msg->CombinedSender());
    QString const pathShown = QStringLiteral(":dev.") + deviceName + QStringLiteral(".drv.") + driverName;

    if (cmd == QLatin1String("MacroDelete")) {
        QString const driver = replyText(*msg, "driverName");
        QString const name = replyText(*msg, "name");
        if (std::shared_ptr<RI20::Value> const node = mirroredDriver(sender, driver))
            if (ValuePaths::keyFitsPath(name) && node->Contains(rvk::Variant(name.toStdString())))
                node->Erase(rvk::Variant(name.toStdString()));
        setStatus(QStringLiteral("Macro ") + name + QStringLiteral(" deleted successfully on device ") + sender);
        BoxMacros_Show(pathShown);
    } else if (cmd == QLatin1String("MacroInstall")) {
        auto const kept = installsKept_.find(msg->ID());
        if (kept != installsKept_.end()) {
            // Saved once the device holds the source, if the editor still
            // shows what was sent.
            if (kept->second.lock() == fldCode_->currentEdit && fldCode_->currentEdit)
                fldCode_->SetSaved(true, QString());
            installsKept_.erase(kept);
        }
        setStatus(QStringLiteral("Macro ") + replyText(*msg, "macroName") + QStringLiteral(" installed successfully on device ") + sender);
        BoxMacros_Show(pathShown);
    } else if (cmd == QLatin1String("MacroLoad")) {
        onMacroLoad(msg);
    } else if (cmd == QLatin1String("MacroRename")) {
        QString const driver = replyText(*msg, "driver");
        QString const oldName = replyText(*msg, "oldName");
        QString const newName = replyText(*msg, "newName");
        std::shared_ptr<RI20::Value> const node = mirroredDriver(sender, driver);
        std::shared_ptr<RI20::Value> const macro = ValuePaths::childOf(node, oldName);
        if (!macro || !macro->isA("RI20.Macro") || !ValuePaths::keyFitsPath(newName) || !ScriptText::IsIdentifier(sender)
            || !ScriptText::IsIdentifier(driver))
            return;
        node->Subscript(rvk::Variant(newName.toStdString()), macro);
        node->Erase(rvk::Variant(oldName.toStdString()));
        BoxMacros_Show(QStringLiteral(":dev.") + sender + QStringLiteral(".drv.") + driver);
    } else if (cmd == QLatin1String("RefreshDriver")) {
        if (!fldCode_->currentEdit)
            return;
        std::shared_ptr<ravik::Dictionary> const dict =
            Globals::CreateAutoDict(MacroPaths::dictionaryOf(Commands::MirrorValue(deviceName, {})), true);
        int const row = popLocation_->SelectedRowIndex();
        QString const location = row >= 0 ? popLocation_->RowTextAt(row) : QString();
        if (ravik::same(replyText(*msg, "driver"), location))
            dict->Value(ravik::Variant(QStringLiteral("me")),
                        ravik::Variant(Globals::CreateAutoDict(
                            MacroPaths::dictionaryOf(PaneProtocol::DriverNode(deviceName, location)), false)));
        fldCode_->currentEdit->mergeAutoDict(dict);
    } else if (cmd == QLatin1String("MacroRun")) {
        setStatus(QStringLiteral("Macro ") + replyText(*msg, "macroName") + QStringLiteral(" tested successfully on device ") + sender);
    }
}

void Ctrl_Macros::onMacroLoad(std::shared_ptr<RI20::Message> const& msg)
{
    QString const absPath = replyText(*msg, "absPath");
    // Only the load the pane waits for: a later one has replaced it, or a
    // stopped Save All gave it up.
    if (awaitedLoad_.isEmpty() || absPath != awaitedLoad_)
        return;
    awaitedLoad_.clear();
    ClipAction const clip = std::exchange(clipAfterLoad_, ClipAction::None);
    std::shared_ptr<RI20::Value> const result = replyEntry(*msg, "result");
    if (!result)
        return;
    bool const shown = showLoaded(absPath, replyText(*msg, "driverName"), replyText(*msg, "macroName"), result);
    if (isSaveAll && !arraySaveAll.isEmpty() && arraySaveAll.first() == absPath) {
        saveAllTimer_.RunMode(ravik::Timer::RunModes::Off);
        if (!shown) {
            saveAllEnd(absPath + QStringLiteral(" could not be shown"));
            return;
        }
        saveAllStore();
        saveAllLoad();
        return;
    }
    if (shown && clip != ClipAction::None) {
        int const row = BoxMacros_->SelectedRowIndex();
        if (row < 0 || BoxMacros_->RowTagAt(row).StringValue() != absPath)
            return;
        copyShown();
        if (clip == ClipAction::Cut)
            Cmd_MacroDelete(false);
    }
}

void Ctrl_Macros::Cmd_MacroSaveAll()
{
    if (isSaveAll)
        return;
    // The changes in the editor are settled once, before the run replaces
    // them.
    if (!Check_Saved())
        return;
    arraySaveAll.clear();
    saveAllSkipped_.clear();
    for (int row = 0; row < BoxMacros_->RowCount(); ++row) {
        QString const tag = BoxMacros_->RowTagAt(row).StringValue();
        if (MacroPaths::isMacroAt(tag))
            arraySaveAll.append(tag);
    }
    if (arraySaveAll.isEmpty())
        return;
    isSaveAll = true;
    std::shared_ptr<winTransfer> const progress = winTransfer::Instance();
    progress->Init(QStringLiteral("Saving all macros..."), QStringLiteral("Start saving ") + arraySaveAll.first(),
                   arraySaveAll.size(), 0);
    progress->Show();
    progress_ = progress;
    saveAllLoad();
}

void Ctrl_Macros::saveAllLoad()
{
    while (isSaveAll && !arraySaveAll.isEmpty()) {
        QString const path = arraySaveAll.first();
        switch (loadMacro(path)) {
        case LoadOutcome::Shown:
            saveAllStore();
            continue;
        case LoadOutcome::Requested:
            saveAllTimer_.Period(SaveAllTimeoutMs);
            saveAllTimer_.RunMode(ravik::Timer::RunModes::Single);
            return;
        case LoadOutcome::NoSource:
        case LoadOutcome::NotLoaded:
            saveAllSkipped_.append(path);
            arraySaveAll.removeFirst();
            if (!arraySaveAll.isEmpty())
                winTransfer::Instance()->OneAdd(arraySaveAll.first());
            continue;
        }
    }
    if (!isSaveAll)
        return;
    isSaveAll = false;
    saveAllTimer_.RunMode(ravik::Timer::RunModes::Off);
    setStatus(QStringLiteral("Saving all macros... Done"));
    if (auto const progress = progress_.lock())
        progress->Close();
    if (!saveAllSkipped_.isEmpty())
        ravik::MessageBox(QStringLiteral("These macros have no source to save and were not saved: ")
                          + saveAllSkipped_.join(QStringLiteral(", ")));
}

void Ctrl_Macros::saveAllStore()
{
    QString const path = arraySaveAll.takeFirst();
    if (!Cmd_MacroSave(path))
        saveAllSkipped_.append(path);
    if (!arraySaveAll.isEmpty())
        winTransfer::Instance()->OneAdd(arraySaveAll.first());
}

void Ctrl_Macros::saveAllEnd(QString const& failure)
{
    QStringList const notSaved = saveAllSkipped_ + arraySaveAll;
    isSaveAll = false;
    arraySaveAll.clear();
    saveAllSkipped_.clear();
    awaitedLoad_.clear();
    saveAllTimer_.RunMode(ravik::Timer::RunModes::Off);
    if (auto const progress = progress_.lock())
        progress->Close();
    setStatus(QStringLiteral("Saving all macros... stopped"));
    ravik::MessageBox(QStringLiteral("Saving all macros stopped: ") + failure + QStringLiteral(". Not saved: ")
                      + notSaved.join(QStringLiteral(", ")));
}

void Ctrl_Macros::saveAllTimedOut()
{
    if (!isSaveAll || arraySaveAll.isEmpty())
        return;
    saveAllEnd(QStringLiteral("the device did not answer for ") + arraySaveAll.first());
}

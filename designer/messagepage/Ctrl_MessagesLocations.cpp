// The Message page's locations and list, renaming, the clipboard, and the
// context menus of the list and of the code editor.

#include "designer/messagepage/Ctrl_Messages.h"
#include "designer/messagepage/MessageValues.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/app/DeviceErrors.h"
#include "designer/app/ROZirira.h"
#include "designer/catalogue/ValuePickers.h"
#include "designer/codeeditor/Ctrl_CodeFinal.h"
#include "designer/core/Function_Lib.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/ScriptText.h"
#include "designer/core/UIHelpers.h"
#include "designer/dialogs/winAsk.h"
#include "designer/panes/PaneProtocol.h"
#include "designer/valuetools/QVBrowser.h"
#include "designer/valuetools/ValuePaths.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/Dialogs.h"

#include <utility>

namespace {



bool copyAvailable()
{
    ravik::Clipboard clipboard;
    return clipboard.RawDataAvailable(QStringLiteral("MSG")) && Globals_lib::dictHelp
           && Globals_lib::dictHelp->HasKey(ravik::Variant(QStringLiteral("code")));
}

void menuAdd(ravik::DesktopMenuItem& base, QString const& text)
{
    base.AddMenu(std::make_shared<ravik::DesktopMenuItem>(text));
}

} // namespace

void Ctrl_Messages::PopLocation_Show(QString const& location)
{
    popLocation()->RemoveAllRows();
    bool const local = PaneProtocol::IsLocal(deviceName_);
    QString const base = local ? QStringLiteral(":drv.") : QStringLiteral(":dev.") + deviceName_ + QStringLiteral(".drv.");
    if (!deviceName_.isEmpty()) {
        qv2core::PNewValue drivers = PaneProtocol::DriversMap(deviceName_);
        for (QString const& driver : Commands::KeysOf(drivers)) {
            // The row's tag is a tree path built from the name.
            if (!ScriptText::IsIdentifier(driver))
                continue;
            qv2core::PNewValue const msg = Commands::ValueAt(drivers, {driver, QStringLiteral("msg")});
            if (msg.Type() != qv2core::V_MAP || Commands::KeysOf(msg).isEmpty())
                continue;
            popLocation()->AddRow(driver);
            popLocation()->RowTagAt(popLocation()->RowCount() - 1, ravik::Variant(base + driver + QStringLiteral(".msg")));
        }
    }
    popLocation()->AddSeparator();
    Commands::Show_PathHome(*popLocation(), location);
}

void Ctrl_Messages::BoxMessages_Show(QString const& path)
{
    GroupBox1()->Caption(MessageValues::IsHomePath(path) ? QStringLiteral("Messages stored in ") + path.mid(1)
                                          : QStringLiteral("Messages from device ") + deviceName_);
    BoxMessages()->Init(path);
}

void Ctrl_Messages::ShowInstalled(QString const& device, QString const& driver)
{
    bool const local = PaneProtocol::IsLocal(device);
    if (!ScriptText::IsIdentifier(driver) || (!local && !ScriptText::IsIdentifier(device)))
        return;
    deviceName_ = device;
    driverName_ = driver;
    // The refilled popup must not reach its handler: the form stays as it
    // is.
    bool const wasSet = std::exchange(isSetControl, true);
    PopLocation_Show(QStringLiteral(":home.msg"));
    popLocation()->SelectedRowIndex(Pop_Find(*popLocation(), driver));
    isSetControl = wasSet;
    BoxMessages_Show((local ? QStringLiteral(":drv.") : QStringLiteral(":dev.") + device + QStringLiteral(".drv.")) + driver
                     + QStringLiteral(".msg"));
}

bool Ctrl_Messages::Cmd_MessageCopy()
{
    if (!Check_Saved())
        return false;
    int const row = BoxMessages()->SelectedRowIndex();
    if (row < 0)
        return false;
    QString const path = BoxMessages()->RowTagAt(row).StringValue();
    std::shared_ptr<RI20::Value> const value = ValuePaths::lookUp(Globals::qvGlobals, path);
    if (!value)
        return false;
    std::shared_ptr<ravik::Dictionary> const copy = PaneProtocol::DictionaryOf(value->value());
    if (!copy)
        return false;
    copy->Value(ravik::Variant(QStringLiteral("code")), ravik::Variant(fldCode()->GetCurrentText(QString())));
    Globals_lib::dictHelp = copy;
    ravik::Clipboard clipboard;
    // The text first: setting it replaces what the clipboard held.
    clipboard.Text(BoxMessages()->CellTextAt(row, 0));
    clipboard.AddRawData(QByteArrayLiteral("dictHelp"), QStringLiteral("MSG"));
    clipboard.Close();
    return true;
}

void Ctrl_Messages::Cmd_MessagePaste()
{
    // The copy opens as a new message: its scripts, the clipboard's name;
    // nothing is stored until the user saves or installs it.
    if (!copyAvailable() || !Check_Saved())
        return;
    std::shared_ptr<ravik::Dictionary> const copy = Globals_lib::dictHelp;
    auto msg = std::make_shared<RI20::Message>();
    for (QString const& key : DocumentKeys()) {
        msg->Erase(rvk::Variant(key.toStdString()));
        if (!copy->HasKey(ravik::Variant(key)))
            continue;
        ravik::Variant const script = copy->Value(ravik::Variant(key));
        if (!script.IsNull())
            msg->Subscript(rvk::Variant(key.toStdString()), MessageValues::Text(script.StringValue()));
    }
    ravik::Clipboard clipboard;
    msg->Subscript(rvk::Variant("name"), MessageValues::Text(clipboard.Text()));
    Cmd_MessageShow(msg);
}

void Ctrl_Messages::Cmd_MessageRename(int row, QString const& oldName, QString const& newName)
{
    QString const oldPath = BoxMessages()->RowTagAt(row).StringValue();
    QString const folder = Function_Lib::nthFieldDeleteLast(oldPath, QStringLiteral("."));
    // The new name is one key of the path, and on a device a file name.
    bool const home = MessageValues::IsHomePath(oldPath);
    if (!(home ? ValuePaths::keyFitsPath(newName) : ScriptText::IsIdentifier(newName))) {
        ravik::MessageBox(QStringLiteral("\"") + newName + QStringLiteral("\" is no valid message name"));
        return;
    }
    QString const newPath = folder + QLatin1Char('.') + newName;
    if (ValuePaths::lookUp(Globals::qvGlobals, newPath)) {
        ravik::MessageBox(QStringLiteral("Name allready exists"));
        return;
    }
    QStringList const fields = oldPath.split(QLatin1Char('.'));
    QString const driver = fields.size() >= 3 ? fields[fields.size() - 3] : QString();
    if (home) {
        std::shared_ptr<RI20::Value> const value = ValuePaths::lookUp(Globals::qvGlobals, oldPath);
        if (!value || !value->isA("RI20.Message"))
            return;
        Globals::qvGlobals->Subscript(rvk::Variant(newPath.toStdString()),
                                      Globals::qvGlobals->Subscript(rvk::Variant(oldPath.toStdString())));
        Globals::qvGlobals->Erase(rvk::Variant(oldPath.toStdString()));
        BoxMessages_Show(folder);
        return;
    }
    if (oldPath.startsWith(QStringLiteral(":drv."))) {
        qv2core::PNewValue method = Commands::TreeValue({QStringLiteral("drv"), driver, QStringLiteral("renameMessage")});
        if (method.Type() != qv2core::V_FUNCTION)
            throw ravik::NilObjectException(QStringLiteral("the driver ") + driver + QStringLiteral(" has no renameMessage"));
        qv2core::PNewValue arguments(qv2core::V_LIST);
        arguments.push_back(qv2core::PNewValue(oldName.toStdString()));
        arguments.push_back(qv2core::PNewValue(newName.toStdString()));
        qv2core::PNewValue const result = method.execute(true, qv2core::PNewValue(), arguments);
        if (result.Type() == qv2core::V_ERROR)
            ravik::MessageBox(DeviceErrors::Failed(QStringLiteral("Renaming message ") + oldName + QStringLiteral(" of driver ") + driver,
                                                   Globals::deviceDefault(), result));
        BoxMessages_Show(folder);
        return;
    }
    std::shared_ptr<RI20::Message> const msg = Commands::GetQVM(deviceName_, {});
    msg->Subscript(rvk::Variant("cmd"), MessageValues::Text(QStringLiteral("MessageRename")));
    msg->Erase(rvk::Variant("onSend"));
    msg->Subscript(rvk::Variant("oldName"), MessageValues::Text(oldName));
    msg->Subscript(rvk::Variant("newName"), MessageValues::Text(newName));
    msg->Subscript(rvk::Variant("driver"), MessageValues::Text(driver));
    msg->Subscript(rvk::Variant("onReceive"), std::make_shared<RI20::Value>(rvk::Variant(
                                                  ":me.result = drv[me.driver].renameMessage(me.oldName,me.newName)")));
    Globals::qvSys->SendMessage(msg, self());
}

bool Ctrl_Messages::BoxMessages_ConstructContextualMenu(ravik::DesktopMenuItem& base)
{
    menuAdd(base, QStringLiteral("New Message"));
    bool const copied = copyAvailable();
    int const row = BoxMessages()->SelectedRowIndex();
    if (row < 0) {
        if (copied) {
            menuAdd(base, QStringLiteral("-"));
            menuAdd(base, QStringLiteral("Paste Message"));
        }
        return true;
    }
    QString const path = BoxMessages()->RowTagAt(row).StringValue();
    std::shared_ptr<RI20::Value> const value = ValuePaths::lookUp(Globals::qvGlobals, path);
    if (value && value->isA("RI20.Message")) {
        menuAdd(base, QStringLiteral("-"));
        menuAdd(base, QStringLiteral("Copy Message"));
        menuAdd(base, QStringLiteral("Cut Message"));
        if (copied)
            menuAdd(base, QStringLiteral("Paste Message"));
        menuAdd(base, QStringLiteral("-"));
        menuAdd(base, QStringLiteral("Delete Message"));
        menuAdd(base, QStringLiteral("Rename Message"));
    } else if (value && value->Type() == qv2core::V_MAP && MessageValues::IsHomePath(path)) {
        menuAdd(base, QStringLiteral("-"));
        menuAdd(base, QStringLiteral("Delete Folder"));
    }
    return true;
}

bool Ctrl_Messages::BoxMessages_ContextualMenuItemSelected(ravik::DesktopMenuItem& item)
{
    QString const caption = item.Text();
    int const row = BoxMessages()->SelectedRowIndex();
    if (ravik::same(caption, QStringLiteral("New Message"))) {
        Cmd_MessageNew();
    } else if (ravik::same(caption, QStringLiteral("Copy Message"))) {
        Cmd_MessageCopy();
    } else if (ravik::same(caption, QStringLiteral("Cut Message"))) {
        Cmd_MessageCut();
    } else if (ravik::same(caption, QStringLiteral("Paste Message"))) {
        Cmd_MessagePaste();
    } else if (ravik::same(caption, QStringLiteral("Delete Message"))) {
        Cmd_MessageDelete(true);
    } else if (ravik::same(caption, QStringLiteral("Rename Message")) && row >= 0) {
        QString const oldName = BoxMessages()->CellTextAt(row, 0);
        ravik::DesktopWindow::Implicit<winAsk>()->Cmd_Ask(QStringLiteral("Message Name"),
                                                         QStringLiteral("Change the name of your message"), oldName);
        if (!Globals_lib::dState.isEmpty())
            Cmd_MessageRename(row, oldName, Globals_lib::dState);
    } else if (ravik::same(caption, QStringLiteral("Delete Folder")) && row >= 0) {
        QString const parent =
            Function_Lib::nthFieldDeleteLast(BoxMessages()->RowTagAt(row).StringValue(), QStringLiteral("."));
        BoxMessages()->Cmd_DeleteFolder();
        BoxMessages_Show(parent);
    }
    return false;
}

bool Ctrl_Messages::fldCode_ConstructContextualMenu(ravik::DesktopMenuItem& base)
{
    std::shared_ptr<CEditData> const shown = fldCode()->currentEdit;
    if (shown && shown->AutoDict)
        Globals::DictionaryToContextual(base.shared_from_this(), shown->AutoDict);
    return true;
}

bool Ctrl_Messages::fldCode_ContextualMenuItemSelected(ravik::DesktopMenuItem& item)
{
    QString path;
    std::shared_ptr<ravik::DesktopMenuItem> at = item.shared_from_this();
    while (at) {
        auto const parent = at->Tag().ObjectValue<ravik::DesktopMenuItem>();
        if (!parent)
            break;
        path = at->Text() + QLatin1Char('.') + path;
        at = parent;
    }
    path.chop(1);
    QStringList const fields = path.split(QLatin1Char('.'));
    if (fields.size() == 2 && ravik::same(fields[0], QStringLiteral("drv"))) {
        // The own engine's tree is live: there is nothing to refresh.
        if (!PaneProtocol::IsLocal(deviceName_) && !deviceName_.isEmpty())
            Commands::Cmd_RefreshDriver(deviceName_, fields[1], self());
        return true;
    }
    if (fldCode()->currentEdit) {
        fldCode()->currentEdit->insertText(path);
        fldCode()->drawText(-1);
    }
    return true;
}

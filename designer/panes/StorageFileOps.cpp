// The storage pane's folder and file operations and its mounts of desktop
// folders into the desktop engine's storage.

#include "designer/panes/Ctrl_Storage.h"

#include "designer/app/StorageMountRoots.h"
#include "designer/core/Function_Lib.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winAsk.h"
#include "designer/dialogs/winMsg.h"
#include "designer/panes/PaneProtocol.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"

namespace {

// The answer of the question window; empty for Cancel.
QString storageAsk(QString const& title, QString const& message, QString const& answer)
{
    ravik::DesktopWindow::Implicit<winAsk>()->Cmd_Ask(title, message, answer);
    return Globals_lib::dState;
}

bool storageConfirmed(QString const& title, QString const& message)
{
    ravik::DesktopWindow::Implicit<winMsg>()->Cmd_OKCancel(title, message);
    return ravik::same(Globals_lib::dState, QStringLiteral("OK"));
}

std::shared_ptr<RI20::Value> storageValue(QString const& text)
{
    auto value = std::make_shared<RI20::Value>();
    value->setText(text.toStdString());
    return value;
}

} // namespace

void Ctrl_Storage::Cmd_DirCreate(QString const& path)
{
    QString const answer = storageAsk(QStringLiteral("Create a folder"), QStringLiteral("Create a folder in ") + path,
                                      QStringLiteral("newFolder"));
    if (answer.isEmpty())
        return;
    QString const folder = path + QLatin1Char('/') + answer;
    if (isLocal()) {
        if (localOK(runLocal(QStringLiteral("createDir"), {storageValue(folder)})))
            Cmd_DirList(path, QStringLiteral("true"));
        return;
    }
    sendRequest(QStringLiteral("createDir"), call(QStringLiteral("createDir"), {PaneProtocol::TextArgument(folder)}),
                {{QStringLiteral("pathParent"), path}});
}

void Ctrl_Storage::Cmd_Rename(QString const& path)
{
    QString parent = path;
    QString name;
    Get_PathParent(parent, name);
    QString const answer = storageAsk(QStringLiteral("Rename"), QStringLiteral("Rename folder/file to:"), name);
    if (answer.isEmpty())
        return;
    if (isLocal()) {
        if (localOK(runLocal(QStringLiteral("rename"), {storageValue(path), storageValue(answer)})))
            Cmd_DirList(parent, QStringLiteral("true"));
        return;
    }
    sendRequest(QStringLiteral("rename"),
                call(QStringLiteral("rename"), {PaneProtocol::TextArgument(path), PaneProtocol::TextArgument(answer)}),
                {{QStringLiteral("pathParent"), parent}});
}

void Ctrl_Storage::Cmd_Remove(QString const& path)
{
    if (!storageConfirmed(QStringLiteral("Delete folder/file"),
                          QStringLiteral("Deleting folder/file ") + path.right(30) + QLatin1Char('?')))
        return;
    QString const parent = Function_Lib::nthFieldDeleteLast(path, QStringLiteral("/"));
    if (isLocal()) {
        if (localOK(runLocal(QStringLiteral("remove"), {storageValue(path)})))
            Cmd_DirList(parent, QStringLiteral("true"));
        return;
    }
    sendRequest(QStringLiteral("remove"), call(QStringLiteral("remove"), {PaneProtocol::TextArgument(path)}),
                {{QStringLiteral("pathParent"), parent}});
}

void Ctrl_Storage::Cmd_MountCreate()
{
    if (!isLocal())
        return;
    std::shared_ptr<ravik::FolderItem> const chosen = ravik::ShowSelectFolderDialog(QStringLiteral("Select a mount point"));
    if (!chosen)
        return;
    QString const folder = chosen->NativePath();
    QString const answer = storageAsk(QStringLiteral("Create a mount point"),
                                      QStringLiteral("Create a mount in ") + folder, QStringLiteral("newMount"));
    if (answer.isEmpty())
        return;
    // The engine takes mounts under allowed folders only: the folder the
    // user picked becomes one, and stays one for later starts.
    bool const known = StorageMountRoots::Kept().contains(folder);
    if (!StorageMountRoots::Allow(folder)) {
        ravik::MessageBox(QStringLiteral("The folder %1 cannot be used as a mount").arg(folder));
        return;
    }
    std::shared_ptr<RI20::Value> const result = runLocal(
        QStringLiteral("registerMount"),
        {storageValue(answer), storageValue(folder), std::make_shared<RI20::Value>(rvk::Variant(true))});
    if (!localOK(result)) {
        if (!known)
            StorageMountRoots::Forget(folder);
        return;
    }
    // The new mount shows once the root is listed again.
    Cmd_DirList(QStringLiteral("/"), QStringLiteral("true"));
}

void Ctrl_Storage::Cmd_MountRemove(QString const& path)
{
    if (!storageConfirmed(QStringLiteral("Remove Mount"), QStringLiteral("Removing mount ") + path + QLatin1Char('?')))
        return;
    if (!isLocal())
        return;
    if (localOK(runLocal(QStringLiteral("removeMount"),
                         {storageValue(path), std::make_shared<RI20::Value>(rvk::Variant(true))})))
        BoxData_Show(QStringLiteral("/"));
}

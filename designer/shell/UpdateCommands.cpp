/*
 * Fetches the list of newer files for the designer or the device OS and offers it in the upgrade
 * window. An empty list opens no window.
 */
#include "designer/shell/UpdateCommands.h"

#include "designer/cloud/UpdateService.h"
#include "designer/cloud/winUpgrade.h"
#include "ravik/core/Dictionary.h"

using ravik::Dictionary;

namespace Globals {

namespace {

void offer(std::shared_ptr<Dictionary> const& files)
{
    auto const window = ravik::DesktopWindow::Implicit<winUpgrade>();
    window->Init(files);
    // Blocks until the window is done, so at start-up the OS check begins only after the designer
    // offer is settled.
    window->ShowModal();
}

} // namespace

void Init_Upgrade()
{
    Cmd_DevUpdateDesigner();
    Cmd_DevNewOS();
}

void Cmd_DevUpdateDesigner()
{
    auto const files = std::make_shared<Dictionary>();
    Download_FilesPrepare(files, QStringLiteral("designer"), false);
    if (files->KeyCount() == 0 || !files->HasKey(DesignerInstallerName))
        return;
    // Just the installer's entry is passed on; other files in the list are not offered.
    auto const installer = std::make_shared<Dictionary>();
    installer->Value(DesignerInstallerName, files->Value(DesignerInstallerName));
    offer(installer);
}

void Cmd_DevNewOS()
{
    auto const files = std::make_shared<Dictionary>();
    Download_FilesPrepare(files, QStringLiteral("os"), false);
    if (files->KeyCount() > 0)
        offer(files);
}

} // namespace Globals

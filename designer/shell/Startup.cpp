#include "designer/app/AppGlobals.h"
#include "designer/catalogue/DriverCatalogue.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winMaster.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/menus/MenuBars.h"
#include "designer/monitor/winLog.h"
#include "designer/monitor/winRecorder.h"
#include "designer/pagedesign/model/PageModel.h"
#include "designer/shell/App.h"
#include "designer/shell/Startup.h"
#include "designer/shell/UpdateCommands.h"
#include "designer/ui/IconSet.h"
#include "ravik/core/CredentialStore.h"
#include "ravik/ui/DesktopWindow.h"

#include <QGuiApplication>

namespace Globals {

bool Init_Application()
{
    Globals_lib::progName = QStringLiteral("Quorvel2");
    Globals_lib::progIcon = logo_transparent();
    Globals_lib::progVersion = QStringLiteral("%1.%2.%3").arg(App::MajorVersion).arg(App::MinorVersion).arg(App::NonReleaseVersion);
    Globals_lib::progCode = QStringLiteral("QVDS");
    Globals_lib::isDev = false;

    QGuiApplication::setQuitOnLastWindowClosed(true);
    ravik::DesktopWindow::Implicit<winMaster>()->Visible(false);
    Globals_lib::dState.clear();
    Globals_lib::dictHelp = std::make_shared<ravik::Dictionary>();
    RegisterPageModel();

    if (!Init_Target() || !Init_Folders())
        return false;
    Init_Accounts();
    // Newer designer or device OS: offered before the engine starts, so
    // the upgrade window is the first the user sees.
    Init_Upgrade();
    if (!Init_Prefs() || !Init_System())
        return false;
    RavikTest_Init();
    Init_Struct();
    Init_Menus();

    auto main = ravik::DesktopWindow::Implicit<winQVDesigner>();
    main->Left(20);
    main->Init();
    main->Show();
    // Secrets kept in a file instead of the platform's store: the user reads
    // it once in the application log, whenever the store gave up.
    ravik::CredentialStore::OnFallback([](QString const& notice) {
        ravik::DesktopWindow::Implicit<winLog>()->Add_AppLog(notice + QLatin1Char('\n'));
    });
    // The Tools items' check marks say whether their windows are shown; the
    // bar outlives a run, so an unchecked item is unchecked explicitly.
    bool const logOpens = Prefs->GetBoolean(QStringLiteral("winLog_autoOpen"), true);
    if (auto item = ToolsLog())
        item->HasCheckMark(logOpens);
    // The windows that open with the main window leave it in front: they
    // lie beside it or behind it, never over it.
    if (logOpens)
        ravik::DesktopWindow::Implicit<winLog>()->ShowWithoutActivating();
    bool const recorderOpens = Prefs->GetBoolean(QStringLiteral("winRecorder_autoOpen"), true);
    if (auto item = ToolsRecorder())
        item->HasCheckMark(recorderOpens);
    if (recorderOpens)
        ravik::DesktopWindow::Implicit<winRecorder>()->ShowWithoutActivating();
    if (logOpens || recorderOpens)
        main->Show();
    ravik::DesktopWindow::Implicit<winMaster>()->Close();
    return true;
}

} // namespace Globals

/*
 * Brings the application up in a fixed order: identity, folders, accounts, engine, preferences,
 * menus and then the windows. Each step that can fail ends the start with false before the main
 * window is made. The hidden winMaster stays open throughout and is closed last, once the main
 * window is shown.
 */
#include "designer/app/App.h"
#include "designer/app/AppGlobals.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winMaster.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/monitor/winLog.h"
#include "designer/monitor/winRecorder.h"
#include "designer/ui/IconSet.h"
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

    // The checks stop at the first failure, so Init_Folders runs only after Init_Target succeeded.
    if (!Init_Target() || !Init_Folders())
        return false;
    Init_Accounts();
    if (!Init_System() || !Init_Prefs())
        return false;
    RavikTest_Init();
    Init_Menus();

    auto main = ravik::DesktopWindow::Implicit<winQVDesigner>();
    main->Left(20);
    main->Init();
    main->Show();
    // The default is true, so preferences without this entry open the window.
    if (Prefs->GetBoolean(QStringLiteral("winLog_autoOpen"), true))
        ravik::DesktopWindow::Implicit<winLog>()->Show();
    if (Prefs->GetBoolean(QStringLiteral("winRecorder_autoOpen"), true))
        ravik::DesktopWindow::Implicit<winRecorder>()->Show();
    ravik::DesktopWindow::Implicit<winMaster>()->Close();
    return true;
}

} // namespace Globals

// The desktop application: loads the engine as the plug-in of its host,
// registers the document types, creates the application object and runs
// the event loop; the start-up sequence runs once the loop has started.
//
// Options: --offline (also the environment variable QUORVEL_OFFLINE=1, and
// set by CI) starts a fresh engine without its network gates and asks no
// outside service; --report-start
// prints "main window shown" once the main window is up, and
// --quit-after-start then ends the run (for timing the start). Every other
// argument names a document to open, as the desktop opens one.

#include "designer/app/AppSettings.h"
#include "designer/app/ServiceSettings.h"
#include "designer/core/FileTypes.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/shell/App.h"
#include "engine/host/pmain.h"
#include "ravik/core/FolderItem.h"
#include "ravik/host/QtHost.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/DesktopWindow.h"

#include <QStringList>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    ravik::DesktopApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(QV_APP_ID));
    QStringList const args = application.arguments();
    if (args.contains(QStringLiteral("--offline")) || qEnvironmentVariableIntValue("QUORVEL_OFFLINE") == 1
        || !qEnvironmentVariableIsEmpty("CI")) {
        AppSettings::networkAtStart = false;
        AppSettings::askServices = false;
    }
    bool const reportStart = args.contains(QStringLiteral("--report-start"));
    bool const quitAfterStart = args.contains(QStringLiteral("--quit-after-start"));

    ravik::QtHost host;
    RVKPluginMain(&host);
    QVFileTypes::Init();
    FTImages::Init();

    App app;
    for (QString const& arg : args.mid(1)) {
        if (!arg.startsWith(QLatin1Char('-')))
            app.DocumentOpened(std::make_shared<ravik::FolderItem>(QFileInfo(arg).absoluteFilePath()));
    }
    QTimer::singleShot(0, &application, [&] {
        if (!app.Cmd_Open())
            return;
        if (reportStart) {
            std::printf("main window shown\n");
            std::fflush(stdout);
        }
        if (quitAfterStart)
            QCoreApplication::exit(0);
    });
    return app.Run();
}

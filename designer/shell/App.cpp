#include "designer/shell/App.h"

#include "designer/app/ROZirira.h"
#include "designer/core/FileTypes.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/monitor/winError.h"
#include "designer/prefs/CPrefs.h"
#include "designer/shell/AppConnections.h"
#include "designer/shell/AppWindows.h"
#include "designer/shell/Startup.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/TextCompare.h"
#include "ravik/core/UnhandledException.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/Dialogs.h"

#include <QCoreApplication>

#include <typeinfo>

#include <cxxabi.h>

namespace {

QString appTypeName(std::type_info const& type)
{
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString const text = QString::fromUtf8(status == 0 && name ? name : type.name());
    std::free(name);
    return text;
}

} // namespace

App::App()
{
    // Documents are routed by their registered types; the program registers
    // them before it makes the application object, and again here changes
    // nothing.
    QVFileTypes::Init();
    connectApplication();
    ravik::SetUnhandledExceptionHandler([this](ravik::RuntimeException const& e) { return UnhandledException(e); });
    if (ravik::DesktopApplication* const application = ravik::DesktopApplication::Current()) {
        bindApplicationMenus(*application);
        application->DocumentOpened.AddHandler(
            [this](std::shared_ptr<ravik::FolderItem> item) { DocumentOpened(item); });
    }
}

App::~App()
{
    ravik::SetUnhandledExceptionHandler(nullptr);
    if (ravik::DesktopApplication* const application = ravik::DesktopApplication::Current())
        application->DocumentOpened.RemoveHandler();
}

bool App::Cmd_Open()
{
    bool opened = false;
    QString reason;
    try {
        opened = Globals::Init_Application();
    } catch (std::exception const& e) {
        reason = QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
    if (opened) {
        opened_ = true;
        std::vector<std::shared_ptr<ravik::FolderItem>> const pending = std::move(pendingDocuments_);
        pendingDocuments_.clear();
        for (auto const& item : pending)
            routeDocument(*item);
        return true;
    }
    ravik::MessageBox(Globals_lib::progName + QStringLiteral(" failed to initialize") + reason);
    exitCode_ = 1;
    Cmd_Close();
    return false;
}

int App::Run()
{
    int const code = QCoreApplication::exec();
    Cmd_Close();
    return code != 0 ? code : exitCode_;
}

void App::Cmd_Close()
{
    // Windows close before the preferences are written, so that what their
    // closing stores (the main window's geometry) reaches the file also
    // when the run ends from the Quit item. A window that fails to close
    // is reported and keeps the rest of the closing from nothing.
    std::vector<std::shared_ptr<ravik::DesktopWindow>> const open = ravik::DesktopWindow::Windows();
    for (auto const& window : open)
        ravik::Guard([&window] { window->Close(); });
    if (Globals::Prefs) {
        // A preferences file that failed to load is left as it is (the
        // store refuses to write over it).
        if (auto* prefs = dynamic_cast<CPrefs*>(Globals::Prefs.get()))
            prefs->Write();
    }
    if (!closed_) {
        closed_ = true;
        if (Globals::qvSys)
            Globals::qvSys->Stop();
    }
    QCoreApplication::exit(exitCode_);
}

void App::DocumentOpened(std::shared_ptr<ravik::FolderItem> const& item)
{
    if (!item)
        return;
    if (!opened_) {
        pendingDocuments_.push_back(item);
        return;
    }
    routeDocument(*item);
}

void App::routeDocument(ravik::FolderItem const& item)
{
    QString const type = item.Type();
    if (ravik::same(type, QVFileTypes::dash()))
        AppWindows::openPageDesign(AppMenuTarget::PageMode::Dashboard, item);
    else if (ravik::same(type, QVFileTypes::disp()))
        AppWindows::openPageDesign(AppMenuTarget::PageMode::Display, item);
    else if (ravik::same(type, QVFileTypes::mobi()))
        AppWindows::openPageDesign(AppMenuTarget::PageMode::Mobile, item);
    else if (ravik::same(type, QVFileTypes::pix()))
        AppWindows::openPicture(item);
}

bool App::UnhandledException(ravik::RuntimeException const& error)
{
    auto report = ravik::DesktopWindow::Implicit<winError>();
    report->Show();
    report->Init(appTypeName(typeid(error)), error.Stack());
    return true;
}

#include "designer/shell/AppConnections.h"

#include "designer/app/Commands.h"
#include "designer/app/EngineServices.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winMessageParams.h"
#include "designer/leddesign/winDesignerPixel.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/monitor/winDashboard.h"
#include "designer/monitor/winLog.h"
#include "designer/monitor/winRecorder.h"
#include "designer/pagedesign/InstallQueue.h"
#include "designer/pagedesign/install/InstallSender.h"
#include "designer/pagedesign/winDesignerDisplay.h"
#include "designer/pagedesign/winDesignUpload.h"
#include "ravik/core/ProgramServices.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopWindow.h"

#include <vector>

using ravik::DesktopWindow;

namespace {

// The windows of that class in window order, without those closing; the
// list is taken anew for each event since a handler may open or close
// windows.
template <class Window>
std::vector<std::shared_ptr<Window>> openWindows()
{
    std::vector<std::shared_ptr<Window>> found;
    for (auto const& window : DesktopWindow::Windows()) {
        if (auto match = std::dynamic_pointer_cast<Window>(window); match && !match->IsClosed())
            found.push_back(match);
    }
    return found;
}

// Each main window in the list of windows.
template <class Action>
void eachMainWindow(Action action)
{
    for (std::shared_ptr<DesktopWindow> const& window : DesktopWindow::Windows())
        if (auto main = std::dynamic_pointer_cast<winQVDesigner>(window))
            action(*main);
}

// Every message sent; received ones only while the recorder is shown.
void connectRecorder(ROZirira::WindowHandlers& windows)
{
    windows.messageSent.push_back(
        [](std::shared_ptr<RI20::Message> const& msg) { DesktopWindow::Implicit<winRecorder>()->Add(msg, true); });
    windows.messageRecorded.push_back([](std::shared_ptr<RI20::Message> const& msg) {
        auto recorder = DesktopWindow::Implicit<winRecorder>();
        if (recorder->Visible())
            recorder->Add(msg, false);
    });
    windows.pieceSent.push_back([] { DesktopWindow::Implicit<winRecorder>()->PiecesComing(); });
}

void connectDashboards(ROZirira::WindowHandlers& windows)
{
    windows.messageReceived.push_back([](std::shared_ptr<RI20::Message> const& msg) {
        // Every message of a transfer comes by here: with no runner made,
        // the windows are not searched for one.
        if (winDashboard::Count() == 0)
            return;
        for (auto const& dashboard : openWindows<winDashboard>())
            dashboard->Update(msg);
    });
    auto const updateLog = [](QString const& text) {
        for (auto const& dashboard : openWindows<winDashboard>())
            dashboard->UpdateLog(text);
    };
    windows.engineLog.push_back(updateLog);
    windows.serialLog.push_back(updateLog);
}

void connectLog(ROZirira::WindowHandlers& windows)
{
    windows.appLog.push_back([](QString const& text) { DesktopWindow::Implicit<winLog>()->Add_AppLog(text); });
    windows.engineLog.push_back([](QString const& text) { DesktopWindow::Implicit<winLog>()->Add_APILog(text); });
    windows.serialLog.push_back([](QString const& text) { DesktopWindow::Implicit<winLog>()->Add_SerialLog(text); });
    windows.streamData.push_back(
        [](QString const& idf, QString const& dat) { DesktopWindow::Implicit<winLog>()->Add_SteamLog(idf, dat); });
}

void connectMainWindow(ROZirira::WindowHandlers& windows)
{
    windows.deviceWindow = [] { return DesktopWindow::Implicit<winQVDesigner>(); };
    windows.backUpOf = [](QString const& device) -> std::shared_ptr<MessageHandler> {
        auto main = DesktopWindow::Implicit<winQVDesigner>();
        return main->isBackingUp(device) ? main : nullptr;
    };
    // Only a main window that is open: a driver's update never opens it.
    windows.driverUpdated.push_back(
        [](QString const& driver) { eachMainWindow([&](winQVDesigner& main) { main.LocalDriverUpdated(driver); }); });
    // The script page lists the new engine's tree.
    windows.engineReplaced.push_back([] {
        eachMainWindow([](winQVDesigner& main) {
            if (std::shared_ptr<RI20ValueEdit> const script = main.CtrlScript())
                script->Init(QStringLiteral(":"), nullptr);
        });
    });
}

std::optional<QStringList> askParams(QString const& params)
{
    auto dialog = DesktopWindow::Implicit<winMessageParams>();
    dialog->Init(params);
    dialog->ShowModal();
    if (ravik::same(Globals_lib::dState, QStringLiteral("Cancel")))
        return std::nullopt;
    return dialog->Values();
}

// A designer's install goes through the install review: the messages the
// user keeps for the device come back to the designer, in their order.
bool reviewInstall(std::vector<std::shared_ptr<RI20::Message>>& messages, bool pixel)
{
    auto queue = std::make_shared<InstallQueue>();
    for (auto const& message : messages)
        queue->Add(message);
    auto dialog = DesktopWindow::Implicit<winDesignUpload>();
    if (pixel)
        dialog->InitPixel(queue);
    else
        dialog->InitDisplay(queue);
    dialog->ShowModal();
    if (Globals_lib::dState.isEmpty())
        return false;
    messages.clear();
    for (auto const& entry : queue->Entries())
        messages.push_back(entry.message);
    return true;
}

} // namespace

void connectApplication()
{
    // Set at every start: a test may have put its own review in its place.
    winDesignerPixel::InstallReview = [](std::vector<std::shared_ptr<RI20::Message>>& messages) {
        return reviewInstall(messages, true);
    };
    winDesignerDisplay::ReviewInstall = [](InstallSender& install) { return reviewInstall(install.Messages(), false); };
    static bool connected = false;
    if (connected)
        return;
    connected = true;
    ROZirira::WindowHandlers& windows = ROZirira::Windows();
    connectRecorder(windows);
    connectDashboards(windows);
    connectLog(windows);
    connectMainWindow(windows);
    Commands::SetParamsAsk(askParams);
    ravik::SetProgramServices(std::make_shared<EngineServices>());
}

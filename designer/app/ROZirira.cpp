#include "designer/app/ROZirira.h"

#include "designer/app/Commands.h"
#include "designer/app/DeviceErrors.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/app/MessageRead.h"
#include "designer/monitor/winDashboard.h"
#include "designer/monitor/winLog.h"
#include "designer/monitor/winRecorder.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/DesktopWindow.h"

namespace {

// The open dashboards, in window order; the list is taken anew for each
// message since a handler may open or close windows.
template <class Action>
void eachDashboard(Action action)
{
    std::vector<std::shared_ptr<winDashboard>> dashboards;
    for (auto const& window : ravik::DesktopWindow::Windows()) {
        if (auto dashboard = std::dynamic_pointer_cast<winDashboard>(window); dashboard && !dashboard->IsClosed())
            dashboards.push_back(dashboard);
    }
    for (auto const& dashboard : dashboards)
        action(*dashboard);
}

// The handler, while it is still there and, when it is a window, open.
std::shared_ptr<MessageHandler> liveHandler(std::weak_ptr<MessageHandler> const& entry)
{
    std::shared_ptr<MessageHandler> handler = entry.lock();
    if (auto const* window = dynamic_cast<ravik::DesktopWindow const*>(handler.get()); window && window->IsClosed())
        return nullptr;
    return handler;
}

} // namespace

ROZirira::~ROZirira()
{
    Stop();
}

std::uint32_t ROZirira::SendMessage(std::shared_ptr<RI20::Message> const& msg,
                                    std::shared_ptr<MessageHandler> const& handler)
{
    std::uint32_t const id = sendToEngine(msg);
    if (handler) {
        HandlerDict[id] = handler;
        trimHandlers();
    }
    ravik::DesktopWindow::Implicit<winRecorder>()->Add(msg, true);
    return id;
}

void ROZirira::trimHandlers()
{
    if (HandlerDict.size() < std::max<std::size_t>(64, 2 * trimmedSize_))
        return;
    std::erase_if(HandlerDict, [](auto const& entry) { return entry.second.expired(); });
    trimmedSize_ = HandlerDict.size();
}

void ROZirira::Event_MessageReceived(std::shared_ptr<RI20::Message> const& qvm)
{
    auto recorder = ravik::DesktopWindow::Implicit<winRecorder>();
    if (recorder->Visible())
        recorder->Add(qvm, false);
    eachDashboard([&](winDashboard& dashboard) { dashboard.Update(qvm); });

    auto const entry = HandlerDict.find(qvm->ID());
    if (entry != HandlerDict.end()) {
        // The window that asked has gone: its replies are dropped.
        std::shared_ptr<MessageHandler> handler = liveHandler(entry->second);
        if (!handler) {
            if (entry->second.expired())
                HandlerDict.erase(entry);
            return;
        }
        // Read without adding: the recorder shows the reply as it came.
        if (Commands::EntryAt(qvm->value(), {"result"}).Type() == qv2core::V_ERROR) {
            if (!handler->MessageError(qvm))
                ravik::MessageBox(DeviceErrors::OfReply(*qvm));
            return;
        }
        handler->MessageReceived(qvm);
        return;
    }

    // A response to no request of ours changes nothing: whoever sent it
    // cannot make the window act on it. The one exception: the engine's own
    // script asks a device for each further chunk of a backup, and those
    // answers belong to the backup of that device while it runs.
    if (qvm->isResponse()) {
        qv2core::PNewValue const cmd = Commands::EntryAt(qvm->value(), {"cmd"});
        if (cmd.Type() == qv2core::V_STRING
            && ravik::same(QString::fromStdString(static_cast<std::string>(cmd)), QStringLiteral("BackUp"))) {
            std::optional<std::string> const sender = MessageRead::PlainParty(*qvm, "sender");
            auto main = ravik::DesktopWindow::Implicit<winQVDesigner>();
            if (main->isBackingUp(QString::fromStdString(sender ? *sender : qvm->CombinedSender()))) {
                main->MessageReceived(qvm);
                return;
            }
        }
        ravik::DesktopWindow::Implicit<winLog>()->Add_AppLog(QString::fromStdString(qvm->CombinedSender())
                                                              + QStringLiteral(" sent a response nobody asked for\n"));
        return;
    }
    if (qvm->Contains(rvk::Variant("cmd"))) {
        ravik::DesktopWindow::Implicit<winQVDesigner>()->MessageReceived(qvm);
        return;
    }
    ravik::DesktopWindow::Implicit<winLog>()->Add_AppLog(QString::fromStdString(qvm->CombinedSender())
                                                          + QStringLiteral(" send a message with no command\n"));
}

void ROZirira::Event_PluginLog(QString const& dat)
{
    eachDashboard([&](winDashboard& dashboard) { dashboard.UpdateLog(dat); });
    ravik::DesktopWindow::Implicit<winLog>()->Add_APILog(dat);
}

void ROZirira::Event_StreamData(QString const& idf, QString const& dat)
{
    ravik::DesktopWindow::Implicit<winLog>()->Add_SteamLog(idf, dat);
}

void ROZirira::Event_CodeFinished(std::uint16_t resultNum, std::shared_ptr<RI20::Value> const& result)
{
    QString const text = result ? QString::fromStdString(result->toText()) : QString();
    ravik::DesktopWindow::Implicit<winLog>()->Add_AppLog(QStringLiteral("Result (") + QString::number(resultNum)
                                                          + QStringLiteral(") from async execute:") + text
                                                          + QLatin1Char('\n'));
    auto const waiting = resultWaiters_.find(resultNum);
    if (waiting == resultWaiters_.end())
        return;
    ResultWaiter const waiter = std::move(waiting->second);
    resultWaiters_.erase(waiting);
    waiter(result);
}

void ROZirira::AwaitResult(std::uint16_t resultNum, ResultWaiter waiter)
{
    resultWaiters_[resultNum] = std::move(waiter);
}

void ROZirira::Event_DriverUpdated(QString const& driver)
{
    // The main window only when it is open: a driver's update never opens it.
    for (std::shared_ptr<ravik::DesktopWindow> const& window : ravik::DesktopWindow::Windows())
        if (auto main = std::dynamic_pointer_cast<winQVDesigner>(window))
            main->LocalDriverUpdated(driver);
}

void ROZirira::Event_USBLog(QString const&, QString const& dat)
{
    eachDashboard([&](winDashboard& dashboard) { dashboard.UpdateLog(dat); });
    ravik::DesktopWindow::Implicit<winLog>()->Add_SerialLog(dat);
}

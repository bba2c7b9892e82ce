#include "designer/app/AppSettings.h"
#include "designer/app/CKeynoteDriver.h"
#include "designer/app/ROZirira.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/TextCompare.h"
#include "ravik/host/QtHost.h"

ROZirira::ROZirira()
{
    // A fresh engine gets the desktop's identity right after it starts
    // (Init_System): the start line waits for it, so that it shows the
    // identity in use.
    logStartAtInit = false;
    // The engine raises its events only while this object lives: the host
    // system forgets its handlers when it goes.
    MessageReceived = [this](std::shared_ptr<RI20::Message> const& qvm) { Event_MessageReceived(qvm); };
    StreamData = [this](std::string const& idf, std::string const& dat) {
        Event_StreamData(QString::fromStdString(idf), QString::fromStdString(dat));
    };
    requestDriverInstance = [](std::uint32_t, std::string const& name) -> std::shared_ptr<RI20::DriverInterface> {
        if (ravik::same(QString::fromStdString(name), QStringLiteral("Keynote")))
            return std::make_shared<CKeynoteDriver>();
        return nullptr;
    };
    PluginLog = [this](std::string const& dat) { Event_PluginLog(QString::fromStdString(dat)); };
    CodeExecuted = [this] { Event_CodeExecuted(); };
    CodeFinished = [this](std::uint16_t resultNum, std::shared_ptr<RI20::Value> const& result) {
        Event_CodeFinished(resultNum, result);
    };
    USBLog = [this](std::string const& device, std::string const& dat) {
        Event_USBLog(QString::fromStdString(device), QString::fromStdString(dat));
    };
    DriverUpdated = [this](std::string const& driver) { Event_DriverUpdated(QString::fromStdString(driver)); };
}

bool ROZirira::Start(std::shared_ptr<ravik::FolderItem> const& dataLocation)
{
    started_ = true;
    DataLocation(ravik::QtHost::toPlugin(ravik::Variant(dataLocation)).ObjectValue());
    Init();
    // The pump exists only when the engine started.
    running_ = MessageTimer() != nullptr;
    return running_;
}

void ROZirira::Stop()
{
    if (!started_ || stopped_)
        return;
    stopped_ = true;
    running_ = false;
    ShutDown();
}

std::uint32_t ROZirira::sendToEngine(std::shared_ptr<RI20::Message> const& msg)
{
    return RI20::QVSys::SendMessage(msg);
}

std::shared_ptr<ROZirira> AppSettings::newEngineRoot()
{
    return engineRootFactory ? engineRootFactory() : std::make_shared<ROZirira>();
}

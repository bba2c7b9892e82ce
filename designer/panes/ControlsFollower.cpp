#include "designer/panes/ControlsFollower.h"

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/catalogue/TreeWalk.h"
#include "designer/core/MessageHandler.h"
#include "designer/panes/CtrlControl.h"
#include "designer/panes/Ctrl_Controls.h"
#include "designer/panes/PaneProtocol.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/TextCompare.h"
#include "ravik/core/Timer.h"

#include <QWidget>

// One request's answer; a request the follower no longer waits for (the
// page shows another device since) changes nothing.
class ControlsFollower::Answer : public MessageHandler {
public:
    explicit Answer(std::weak_ptr<ControlsFollower> follower) : follower_(std::move(follower)) {}

    void MessageReceived(std::shared_ptr<RI20::Message> reply) override
    {
        std::shared_ptr<ControlsFollower> const follower = follower_.lock();
        if (!follower)
            return;
        std::shared_ptr<RI20::Value> const result =
            reply->Contains(rvk::Variant("result")) ? reply->Subscript(rvk::Variant("result")) : nullptr;
        follower->answered(*this, result ? TreeWalk::dictionaryOf(result) : nullptr);
    }

    // A device that refuses to be read is asked again a period later; its
    // refusal is no news for the user every second.
    bool MessageError(std::shared_ptr<RI20::Message>) override
    {
        if (std::shared_ptr<ControlsFollower> const follower = follower_.lock())
            follower->answered(*this, nullptr);
        return true;
    }

private:
    std::weak_ptr<ControlsFollower> follower_;
};

ControlsFollower::ControlsFollower(Ctrl_Controls& page)
    : page_(page)
    , timer_(std::make_shared<ravik::Timer>())
{
    timer_->RunMode(ravik::Timer::RunModes::Off);
    timer_->Action.AddHandler([this](ravik::Timer&) { tick(); });
}

ControlsFollower::~ControlsFollower()
{
    // The timer may fire from the event loop after the follower is gone.
    timer_->RunMode(ravik::Timer::RunModes::Off);
}

void ControlsFollower::Follow(QString const& device)
{
    device_ = device;
    asking_.reset();
    heardAt_ = {};
    timer_->RunMode(ravik::Timer::RunModes::Off);
    if (device.isEmpty() || PeriodMs <= 0)
        return;
    timer_->Period(PeriodMs);
    timer_->RunMode(ravik::Timer::RunModes::Multiple);
}

void ControlsFollower::Heard(QString const& device)
{
    if (!routingAnswer_ && ravik::same(device, device_))
        heardAt_ = std::chrono::steady_clock::now();
}

bool ControlsFollower::pageShown() const
{
    QWidget const* const page = page_.widget();
    return page && page->isVisible() && !page->window()->isMinimized();
}

void ControlsFollower::tick()
{
    if (device_.isEmpty() || page_.arrayCtrl.empty() || !pageShown())
        return;
    if (PaneProtocol::IsLocal(device_))
        readLocal();
    else
        ask();
}

void ControlsFollower::readLocal()
{
    // A copy of each driver's variables, as the focus route hands them.
    for (std::shared_ptr<CtrlControl> const& pane : page_.arrayCtrl) {
        qv2core::PNewValue const var = PaneProtocol::DriverNode(device_, pane->driverName, {QStringLiteral("var")});
        if (var.Type() == qv2core::V_MAP)
            pane->Refresh(PaneProtocol::DictionaryOf(var));
    }
}

void ControlsFollower::ask()
{
    auto const now = std::chrono::steady_clock::now();
    if (asking_ && now - askedAt_ < std::chrono::milliseconds(AnswerWaitMs))
        return;
    if (heardAt_ != std::chrono::steady_clock::time_point{} && now - heardAt_ < std::chrono::milliseconds(PeriodMs))
        return;
    asking_ = std::make_shared<Answer>(weak_from_this());
    askedAt_ = now;
    Commands::Cmd_ReadAll(device_, asking_);
}

void ControlsFollower::answered(Answer const& answer, std::shared_ptr<ravik::Dictionary> const& values)
{
    if (asking_.get() != &answer)
        return;
    // Held until the page has the values: the answer is the registry's
    // only other hold on itself.
    std::shared_ptr<MessageHandler> const keep = std::move(asking_);
    if (!values)
        return;
    routingAnswer_ = true;
    try {
        page_.Update(device_, QString(), values);
    } catch (...) {
        routingAnswer_ = false;
        throw;
    }
    routingAnswer_ = false;
}

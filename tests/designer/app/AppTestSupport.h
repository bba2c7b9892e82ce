#pragma once

#include "designer/app/ROZirira.h"
#include "designer/core/MessageHandler.h"
#include "engine/host/RI20Classes.h"
#include "engine/host/pmain.h"
#include "ravik/host/QtHost.h"
#include "engine/system/Message.h"
#include "ravik/ui/DesktopWindow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An engine root that keeps what it is asked to send instead of handing
// it to the engine: each message gets the next id, and a deep copy of it as
// it was at the send call is kept.
class CapturingRoot : public ROZirira {
public:
    struct Sent {
        std::uint32_t id;
        std::shared_ptr<RI20::Message> message; // the object handed over
        std::shared_ptr<RI20::Value> copy;      // as it was at the send call
    };
    std::vector<Sent> sent;
    std::uint32_t nextId = 100;

protected:
    std::uint32_t sendToEngine(std::shared_ptr<RI20::Message> const& msg) override
    {
        auto engineMessage = RI20::gClassData<qv2core::Message>(msg.get());
        engineMessage->setId(++nextId);
        sent.push_back({nextId, msg, msg->Clone()});
        return nextId;
    }
};

// A reply handler that notes what reached it.
class NotingHandler : public MessageHandler {
public:
    bool MessageError(std::shared_ptr<RI20::Message> msg) override
    {
        errors.push_back(msg->ID());
        return handlesErrors;
    }
    void MessageReceived(std::shared_ptr<RI20::Message> msg) override { replies.push_back(msg->ID()); }

    bool handlesErrors = true;
    std::vector<std::uint32_t> replies;
    std::vector<std::uint32_t> errors;
};

// A window that asks devices: a reply target that can be closed.
class AskingWindow : public ravik::DesktopWindow, public NotingHandler {};

// An engine message with the id word and elements a reply would carry.
inline std::shared_ptr<RI20::Message> replyWithId(std::uint32_t id)
{
    auto msg = std::make_shared<RI20::Message>();
    RI20::gClassData<qv2core::Message>(msg.get())->setId(id);
    return msg;
}

// The engine library entered once per process with the application's host,
// as the program does before it creates the application object.
inline void enterEnginePluginOnce()
{
    static ravik::QtHost host;
    static bool const entered = [] {
        RVKPluginMain(&host);
        return true;
    }();
    (void)entered;
}

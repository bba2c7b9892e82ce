#pragma once

#include <memory>

namespace qv2core::RI20 {
class Message;
}
// The application names the engine's host module as the framework does.
namespace RI20 = qv2core::RI20;

// The target of the replies to an engine message sent with it.
class MessageHandler {
public:
    virtual ~MessageHandler() = default;

    // A reply whose result is an error value; true when handled here.
    virtual bool MessageError(std::shared_ptr<RI20::Message> msg) = 0;
    // Every other reply.
    virtual void MessageReceived(std::shared_ptr<RI20::Message> msg) = 0;
};

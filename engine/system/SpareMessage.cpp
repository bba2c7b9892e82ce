#include "engine/system/SpareMessage.h"

#include "engine/system/SpareEntries.h"
#include "engine/value/NodePool.h"

#include <atomic>

namespace qv2core {
namespace {

// The holder's last release and the next take may run on different
// threads: the exchange orders what one did to the message before what the
// other does.
constinit std::atomic<Message*> spare{nullptr};

struct Park {
    void operator()(Message* message) const noexcept
    {
        Register& own = *message;
        if (own.tag != K_MAP) {
            delete message;
            return;
        }
        emptyUnkeptEntries(*own.data.map);
        message->idWord = 0;
        message->hops = 0;
        message->kind = 0;
        message->keepMem = true;
        message->messageCode = false;
        message->owner.reset();
        Message::messageCount.fetch_sub(1, std::memory_order_relaxed);
        if (Message* before = spare.exchange(message, std::memory_order_acq_rel)) {
            Message::messageCount.fetch_add(1, std::memory_order_relaxed);
            delete before;
        }
    }
};

} // namespace

std::shared_ptr<Message> spareMessage()
{
    Message* message = spare.exchange(nullptr, std::memory_order_acq_rel);
    if (message)
        Message::messageCount.fetch_add(1, std::memory_order_relaxed);
    else
        message = new Message;
    // The pointer's count block comes from the node pool: every send makes
    // one and lets go of it once its packet is written.
    return std::shared_ptr<Message>(message, Park{}, PoolAllocator<Message>());
}

} // namespace qv2core

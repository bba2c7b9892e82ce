#include "engine/system/SpareMessage.h"

#include "engine/value/NodePool.h"

#include <atomic>
#include <cstddef>

namespace qv2core {
namespace {

// Texts longer than this are not kept: a spare holds a short request's
// worth, not the largest message ever sent.
constexpr std::size_t KeptTextBytes = 4096;

// The holder's last release and the next take may run on different
// threads: the exchange orders what one did to the message before what the
// other does.
constinit std::atomic<Message*> spare{nullptr};

bool keptText(Register const& r)
{
    return r.tag == K_TEXT && r.data.text->capacity() <= KeptTextBytes;
}

bool kept(Register const& r)
{
    if (r.tag != K_MAP)
        return keptText(r);
    for (auto const& [key, element] : *r.data.map)
        if (!keptText(element))
            return false;
    return true;
}

struct Park {
    void operator()(Message* message) const noexcept
    {
        Register& own = *message;
        if (own.tag != K_MAP) {
            delete message;
            return;
        }
        for (auto& [key, slot] : *own.data.map)
            if (!kept(slot)) {
                CleanReg(slot);
                slot = Register();
            }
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

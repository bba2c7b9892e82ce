#include "engine/system/OStreamBuffer.h"

#include "engine/system/Gate.h"
#include "engine/system/GateRecords.h"
#include "engine/value/DebugLog.h"

namespace qv2core {

OStreamBuffer::SendingGuard::SendingGuard(IOObject const* object)
    : SendingGuard(object, object ? object->getUID() : 0)
{
}

OStreamBuffer::SendingGuard::SendingGuard(IOObject const* object, unsigned int uid)
{
    // The class UID names the class exactly; a failed dynamic cast through
    // the message's bases cost more than cutting its packet.
    held = object && uid == StreamDataUID && static_cast<StreamData const*>(object)->forwardedLog;
    if (held)
        ++sendingForwardedLog;
}

OStreamBuffer::SendingGuard::~SendingGuard()
{
    if (held)
        --sendingForwardedLog;
}

OStreamBuffer::OStreamBuffer(std::ostream& stream, std::shared_ptr<Gate> const& gate, std::string peer,
                             std::uint32_t maxSize)
    : gate(gate), maxSize(maxSize), peer(std::move(peer)), stream(&stream)
{
}

OStreamBuffer::~OStreamBuffer() = default;

OStreamBuffer::int_type OStreamBuffer::overflow(int_type c)
{
    if (maxSize == 0)
        return refuse();
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    // The buffer keeps no put area, so every character put on its own
    // (put, a char inserted, padding, endl) comes here: it joins the
    // pending text like a write of one character.
    char const single = traits_type::to_char_type(c);
    xsputn(&single, 1);
    return c;
}

std::streamsize OStreamBuffer::xsputn(char const* text, std::streamsize count)
{
    if (maxSize == 0) {
        refuse();
        return 0;
    }
    if (sendingForwardedLog > 0)
        return count;
    std::lock_guard guard(lock);
    std::string_view rest(text, static_cast<std::size_t>(count));
    while (pending.size() + rest.size() > maxSize) {
        std::size_t piece = pending.size() < maxSize ? maxSize - pending.size() : 0;
        pending.append(rest.substr(0, piece));
        rest.remove_prefix(piece);
        if (send() != 0) // the gate is gone: keep the rest for later
            break;
    }
    pending.append(rest);
    // A write that ends a line sends it, like a newline put on its own.
    if (!pending.empty() && pending.back() == '\n')
        send();
    return count;
}

OStreamBuffer::int_type OStreamBuffer::refuse()
{
    stream->setstate(std::ios::failbit);
    return traits_type::eof();
}

int OStreamBuffer::sync()
{
    if (sendingForwardedLog > 0)
        return 0;
    std::lock_guard guard(lock);
    return send();
}

int OStreamBuffer::send()
{
    if (pending.empty())
        return 0;
    std::shared_ptr<Gate> target = gate.lock();
    if (!target) {
        stream->setstate(std::ios::failbit);
        return -1;
    }
    auto data = std::make_shared<StreamData>(std::move(pending));
    data->forwardedLog = true;
    pending = std::string();
    SendingGuard guard(data.get());
    // The writer holds the log stream, which the I/O handler may be waiting
    // for while it holds its own lock: the piece must not wait for the
    // handler.
    target->handOverObject(peer, data);
    return 0;
}

} // namespace qv2core

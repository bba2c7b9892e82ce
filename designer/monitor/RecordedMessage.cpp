#include "designer/monitor/RecordedMessage.h"

#include "engine/system/Message.h"
#include "engine/value/BaseSerialize.h"
#include "engine/value/IOObject.h"
#include "engine/value/PNewValue.h"
#include "engine/value/ValueSerializer.h"

#include <cstring>

namespace {

using namespace qv2core;

// Whether a value reads back from its bytes as the same kind: numbers,
// texts, results, containers, script trees and compiled code. A host
// function reads back as an outside function, a pointer as its number, an
// iterator as nothing, a shared object as another object: a message holding
// one is kept as it is. Script trees are not entered: they hold what a
// script's text can, which travels.
bool readsBackAsItIs(Register const& value, int depth)
{
    Register const* r = &value;
    while (r->kind() == K_REF)
        r = r->data.ref;
    // Deeper than any message the recorder shows; the writer refuses it.
    if (depth > 256)
        return false;
    auto all = [depth](auto const& entries, auto const& of) {
        for (auto const& entry : entries) {
            if (!readsBackAsItIs(of(entry), depth + 1))
                return false;
        }
        return true;
    };
    auto const second = [](auto const& entry) -> Register const& { return entry.second; };
    auto const itself = [](Register const& element) -> Register const& { return element; };
    switch (r->kind()) {
    case K_MAP:
        return all(*r->data.map, second);
    case K_CMAP:
        return all(*r->data.cmap, second);
    case K_ARRAY:
        return all(*r->data.array, itself);
    case K_LIST:
        return all(*r->data.list, itself);
    default:
        break;
    }
    std::uint8_t const type = binaryTypeOf(*r);
    return type <= V_DOUBLE || (type >= V_STRING && type <= V_ERROR) || (type >= V_FUNC && type <= V_SWITCH)
        || type == V_BINEXEC || type == V_NONE;
}

// Where a message is written before its bytes are copied out at their
// length: one room for both writers, grown to the largest message recorded
// on this thread up to KeptRoom (a larger one's room is let go of after it)
// and never cleared.
constexpr std::size_t FirstRoom = 4096;
constexpr std::size_t KeptRoom = std::size_t(1) << 20;
thread_local std::string scratch(FirstRoom, '\0');

// A message written without serialisers, as a gate writes one that fits its
// packet (the bytes are the same): the class UID, then the message. How many
// bytes, or 0 when it does not fit the room or has parts only the
// serialisers write.
std::size_t writeWhole(Message const& message)
{
    char* const begin = scratch.data();
    std::uint32_t const uid = message.getUID();
    std::memcpy(begin, &uid, 4);
    char* const end = message.writeWhole(begin + 4, begin + scratch.size());
    return end ? static_cast<std::size_t>(end - begin) : 0;
}

// The message's object as it travels: its class UID, then its body. How
// many bytes, or 0 when the serialisers refuse a part of it.
std::size_t writeSerialised(std::shared_ptr<IOObject>& object)
{
    std::unique_ptr<BaseSerialize> writer(BaseSerialize::createSerializer(object, true));
    unsigned long used = 0;
    while (writer->toBuffer(scratch.data(), static_cast<unsigned long>(scratch.size()), used)) {
        if (writer->hasFailed())
            return 0;
        scratch.resize(scratch.size() * 2);
    }
    return writer->hasFailed() ? 0 : used;
}

std::string bytesOf(std::shared_ptr<IOObject>& object)
{
    std::size_t length = 0;
    if (Message const* message = Message::exactly(*object))
        length = writeWhole(*message);
    if (length == 0)
        length = writeSerialised(object);
    std::string bytes(scratch.data(), length);
    if (scratch.size() > KeptRoom)
        std::string(FirstRoom, '\0').swap(scratch);
    return bytes;
}

} // namespace

RecordedMessage::RecordedMessage(std::shared_ptr<RI20::Message> const& message)
{
    std::shared_ptr<qv2core::IOObject> object = message->classData;
    auto const* value = dynamic_cast<qv2core::PNewValue const*>(object.get());
    if (value && readsBackAsItIs(*value, 0))
        bytes_ = bytesOf(object);
    if (bytes_.empty())
        kept_ = message;
}

std::shared_ptr<RI20::Message> RecordedMessage::message() const
{
    if (kept_)
        return kept_;
    std::shared_ptr<qv2core::IOObject> object;
    std::unique_ptr<qv2core::BaseSerialize> reader(qv2core::BaseSerialize::createSerializer(object, true));
    unsigned long used = 0;
    bool const more = reader->fromBuffer(bytes_.data(), static_cast<unsigned long>(bytes_.size()), used);
    if (more || reader->hasFailed() || !object)
        return nullptr;
    return std::make_shared<RI20::Message>(std::move(object));
}

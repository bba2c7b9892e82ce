#include "designer/monitor/RecordedMessage.h"

#include "engine/system/Message.h"
#include "engine/value/BaseSerialize.h"
#include "engine/value/IOObject.h"
#include "engine/value/PNewValue.h"
#include "engine/value/ValueSerializer.h"

#include <cstring>
#include <string_view>

namespace {

using namespace qv2core;

// Whether a value reads back from its bytes as the same kind: numbers,
// texts, results, containers, script trees and compiled code. A host
// function reads back as an outside function, a pointer as its number, an
// iterator as nothing, a shared object as another object: a message holding
// one is kept as it is. Script trees are not entered: they hold what a
// script's text can, which travels.
// Texts of at least LongText bytes are the ones worth sharing between rows
// (a firmware piece); at most MostLongTexts of a message are looked for. A
// storage chunk of 2048 bytes costs more to look for and share than its copy.
constexpr std::size_t LongText = 4096;
constexpr std::size_t MostLongTexts = 8;

struct LongTexts {
    std::string_view texts[MostLongTexts];
    std::size_t count = 0;
};

bool readsBackAsItIs(Register const& value, int depth, LongTexts& longTexts)
{
    Register const* r = &value;
    while (r->kind() == K_REF)
        r = r->data.ref;
    // Deeper than any message the recorder shows; the writer refuses it.
    if (depth > 256)
        return false;
    auto all = [depth, &longTexts](auto const& entries, auto const& of) {
        for (auto const& entry : entries) {
            if (!readsBackAsItIs(of(entry), depth + 1, longTexts))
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
    case K_TEXT:
        if (r->data.text->size() >= LongText && longTexts.count < MostLongTexts)
            longTexts.texts[longTexts.count++] = *r->data.text;
        break;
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

std::size_t bytesOf(std::shared_ptr<IOObject>& object)
{
    std::size_t length = 0;
    if (Message const* message = Message::exactly(*object))
        length = writeWhole(*message);
    if (length == 0)
        length = writeSerialised(object);
    return length;
}

void letGoOfLargeRoom()
{
    if (scratch.size() > KeptRoom)
        std::string(FirstRoom, '\0').swap(scratch);
}

// Where `text` lies in bytes[from, end), or npos. A writer puts a text's
// bytes as they are after a short head, so the first few places that begin
// with its first byte are tried; a text that is not found stays in the
// row's own bytes, which is always right.
std::size_t locate(std::string_view text, char const* bytes, std::size_t from, std::size_t end)
{
    constexpr int MostTries = 64;
    if (text.empty() || end < from || end - from < text.size())
        return std::string::npos;
    char const* at = bytes + from;
    char const* const last = bytes + (end - text.size());
    for (int tries = 0; at <= last && tries < MostTries; ++tries) {
        at = static_cast<char const*>(std::memchr(at, text.front(), std::size_t(last - at) + 1));
        if (!at)
            break;
        if (std::memcmp(at, text.data(), text.size()) == 0)
            return std::size_t(at - bytes);
        ++at;
    }
    return std::string::npos;
}

// Whether two long texts of one length may be the same: their ends agree.
// A transfer's next piece mostly differs from the last one there and is not
// looked for; where the ends agree, the look finds it or gives up.
bool mayBeSame(std::string_view a, std::string_view b)
{
    constexpr std::size_t End = 16;
    return a.size() == b.size() && a.size() >= End && std::memcmp(a.data(), b.data(), End) == 0
        && std::memcmp(a.data() + a.size() - End, b.data() + b.size() - End, End) == 0;
}

// The long texts this thread recorded last, where their rows' own bytes hold
// them, newest first. Weak: a text goes with the last row holding it.
struct Recent {
    std::weak_ptr<std::string const> bytes;
    std::size_t offset = 0;
    std::size_t length = 0;
};
constexpr std::size_t RecentTexts = 4;
thread_local Recent recent[RecentTexts];

void remember(std::shared_ptr<std::string const> const& bytes, std::size_t offset, std::size_t length)
{
    for (std::size_t i = RecentTexts - 1; i > 0; --i)
        recent[i] = std::move(recent[i - 1]);
    recent[0] = {bytes, offset, length};
}

} // namespace

RecordedMessage::RecordedMessage(std::shared_ptr<RI20::Message> const& message)
{
    std::shared_ptr<qv2core::IOObject> object = message->classData;
    // A plain message (almost every one) is found without a search of the
    // class tree, which costs some hundreds of instructions a row.
    qv2core::Message const* const plain = object ? qv2core::Message::exactly(*object) : nullptr;
    auto const* value = plain ? static_cast<qv2core::PNewValue const*>(plain)
                              : dynamic_cast<qv2core::PNewValue const*>(object.get());
    LongTexts longTexts;
    std::size_t const length = value && readsBackAsItIs(*value, 0, longTexts) ? bytesOf(object) : 0;
    if (length == 0) {
        kept_ = message;
        letGoOfLargeRoom();
        return;
    }

    // Each long text found in the bytes is shared where a recent row holds
    // the same, else it stays in the own bytes and is remembered.
    struct Own {
        std::size_t at;
        std::size_t length;
    };
    Own own[MostLongTexts];
    std::size_t owned = 0;
    std::size_t from = 0;
    for (std::size_t i = 0; i < longTexts.count; ++i) {
        std::string_view const text = longTexts.texts[i];
        // A recent row's text that the bytes hold is spliced back in from
        // that row, so its bytes are looked for as they are, one compare
        // that both finds and checks it.
        bool found = false;
        for (Recent const& each : recent) {
            if (each.length != text.size())
                continue;
            std::shared_ptr<std::string const> held = each.bytes.lock();
            std::string_view const heldText =
                held ? std::string_view(held->data() + each.offset, each.length) : std::string_view();
            if (!held || !mayBeSame(heldText, text))
                continue;
            std::size_t const at = locate(heldText, scratch.data(), from, length);
            if (at != std::string::npos) {
                shared_.push_back({at, std::move(held), each.offset, each.length});
                from = at + text.size();
                found = true;
                break;
            }
        }
        if (found)
            continue;
        std::size_t const at = locate(text, scratch.data(), from, length);
        if (at == std::string::npos)
            continue;
        own[owned++] = {at, text.size()};
        from = at + text.size();
    }

    // The own bytes: the whole with the shared texts left out.
    std::size_t sharedLength = 0;
    for (Shared const& each : shared_)
        sharedLength += each.length;
    // Exactly the own bytes' room: the row keeps it.
    std::string bytes;
    std::size_t next = 0;
    bytes.reserve(length - sharedLength);
    for (Shared const& each : shared_) {
        bytes.append(scratch.data() + next, each.at - next);
        next = each.at + each.length;
    }
    bytes.append(scratch.data() + next, length - next);
    letGoOfLargeRoom();
    if (owned == 0) {
        bytes_ = std::move(bytes);
        return;
    }
    lent_ = std::make_shared<std::string const>(std::move(bytes));
    for (std::size_t i = 0; i < owned; ++i) {
        std::size_t before = 0;
        for (Shared const& each : shared_) {
            if (each.at < own[i].at)
                before += each.length;
        }
        remember(lent_, own[i].at - before, own[i].length);
    }
}

std::shared_ptr<RI20::Message> RecordedMessage::message() const
{
    if (kept_)
        return kept_;
    std::string const& ownBytes = own();
    std::string joined;
    std::string const* whole = &ownBytes;
    if (!shared_.empty()) {
        std::size_t next = 0;
        for (Shared const& each : shared_) {
            std::size_t const ownPart = each.at - joined.size();
            joined.append(ownBytes, next, ownPart);
            next += ownPart;
            joined.append(*each.from, each.offset, each.length);
        }
        joined.append(ownBytes, next, std::string::npos);
        whole = &joined;
    }
    std::shared_ptr<qv2core::IOObject> object;
    std::unique_ptr<qv2core::BaseSerialize> reader(qv2core::BaseSerialize::createSerializer(object, true));
    unsigned long used = 0;
    bool const more = reader->fromBuffer(whole->data(), static_cast<unsigned long>(whole->size()), used);
    if (more || reader->hasFailed() || !object)
        return nullptr;
    return std::make_shared<RI20::Message>(std::move(object));
}

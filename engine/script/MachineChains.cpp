// A member chain whose end the script machine calls (drv.strip.setLeds at a
// frame's thousand call sites): its links run in one step, the entries the
// same chain found last taken while they still hold, and a native function
// at its end called with the numbers pushed before the CALL read straight
// from the code.
#include "engine/script/Machine.h"
#include "engine/script/MachineInline.h"
#include "engine/script/MachineKept.h"
#include "engine/script/MachineRules.h"
#include "engine/script/MachineShared.h"
#include "engine/script/MarkedStretch.h"
#include "engine/script/NamedEntries.h"

#include "engine/script/Function2.h"
#include "engine/value/ByteCode.h"
#include "engine/value/DeferredRelease.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

namespace qv2core {
namespace {

using bytecode::Op;
using namespace machine;

// The member chain that Machine::runMembers ran to its end last on this
// engine thread, link by link: the object the link searched (its share; null
// where the link searched a map), the tag and payload of the register whose
// map it searched, and the entry it found there. While no entry has left any
// map since (`gone`, as mapEntriesGone was), each map is still there and
// each entry in its map under its name (see NamedEntries): a chain of the
// same unit and names that meets the same maps and objects finds the same
// entries. A frame's calls (drv.strip.setLeds at a thousand sites) take the
// same chain.
struct KeptChain {
    std::uint64_t serial = 0; // the unit's (IExec::Unit::serial), 0 for none
    std::uint64_t keys = 0;   // the links' literals, as packedKeys gives them
    int links = 0;
    std::uint64_t gone = 0;
    SharedPtr const* shares[MemberCall::MaxLinks] = {};
    std::uint64_t maps[MemberCall::MaxLinks] = {};
    std::uint8_t tags[MemberCall::MaxLinks] = {};
    Register* entries[MemberCall::MaxLinks] = {};
};
thread_local KeptChain keptChain __attribute__((tls_model("initial-exec")));

QV_INLINE inline std::uint64_t packedKeys(MemberCall const& call)
{
    static_assert(sizeof(call.keys) == sizeof(std::uint64_t));
    std::uint64_t keys;
    std::memcpy(&keys, call.keys, sizeof keys);
    return keys;
}

} // namespace

int Machine::runMembers(IExec* x, std::uint8_t const* code, std::uint64_t var, MemberCall const& call,
                        std::string_view const* literals, Register& slot, Helped& helped, int from)
{
    // The links run here are kept as they go; those before `from` matched
    // the kept chain already (see keptMembers). An entry that holds an
    // iterator is not kept: what a look-up makes of it changes as it moves.
    KeptChain& kept = keptChain;
    std::uint64_t const gone = mapEntriesGone.load(std::memory_order_relaxed);
    bool keepable = from == 0 || kept.gone == gone;
    kept.serial = 0;
    for (int link = from; link < call.links; ++link) {
        // Each link is the PUSH of its name (four bytes) and its MEMBER.
        std::uint64_t const member = var + 1 + 5 * static_cast<std::uint64_t>(link) + 4;
        Register& searched = follow(slot);
        bool const object = searched.kind() == K_SHARED && *searched.data.shared;
        if (!object && searched.kind() != K_MAP && (searched.kind() != K_CMAP || searched.isClosed()))
            return link;
        if (object) {
            if (helped.x != x || helped.at != member || helped.share != searched.data.shared)
                (*searched.data.shared)->getHelper();
            noteGuardedReach(*x);
        }
        auto* const share = object ? searched.data.shared : nullptr;
        Register& target = searched.kind() == K_SHARED ? enterShare(searched) : searched;
        std::string_view const key = literals[call.keys[link]];
        Register* element = nullptr;
        Register* entry = nullptr;
        if (target.kind() == K_MAP)
            element = entry = namedEntries.mapEntry(target, key);
        else if (target.kind() == K_CMAP)
            element = NamedEntries::steppedThrough(entry = namedEntries.constMapSlot(target, key));
        if (!element) {
            // The MEMBER itself finds its way; the object is up to date.
            helped = share ? Helped{x, member, share} : Helped{};
            return link;
        }
        kept.shares[link] = share;
        kept.maps[link] = target.data.u;
        kept.tags[link] = target.tag;
        kept.entries[link] = entry;
        keepable = keepable && !isIterator(entry->kind());
        helped = {};
        slot = reference(element);
        // A member that is an object is brought up to date as it is found,
        // and the MEMBER into it right after finds it so.
        if (Register& found = follow(slot); found.kind() == K_SHARED && *found.data.shared) {
            (*found.data.shared)->getHelper();
            noteGuardedReach(*x);
            // The chain's next link is such a MEMBER; after the last one
            // the code says.
            std::uint64_t const next = member + 1;
            if (link + 1 < call.links ||
                (next + 4 < x->code_->size() && code[next] == bytecode::byteOf(Op::PUSH) &&
                 code[next + 1] == V_STRING && code[next + 4] == bytecode::byteOf(Op::MEMBER)))
                helped = {x, next + 4, found.data.shared};
        }
    }
    // What ran meanwhile (an object's helper) may have taken entries out.
    if (keepable && mapEntriesGone.load(std::memory_order_relaxed) == gone) {
        kept.serial = x->unit_->serial;
        kept.keys = packedKeys(call);
        kept.links = call.links;
        kept.gone = gone;
    }
    return call.links;
}

int Machine::keptMembers(IExec* x, std::uint64_t serial, std::uint8_t const* code, std::uint64_t var,
                         MemberCall const& call, std::string_view const* literals, Register& slot, Helped& helped)
{
    KeptChain const& kept = keptChain;
    std::uint64_t const gone = mapEntriesGone.load(std::memory_order_relaxed);
    if (kept.serial != serial || kept.keys != packedKeys(call) || kept.links != call.links || kept.gone != gone)
        return runMembers(x, code, var, call, literals, slot, helped, 0);
    // Each link as runMembers runs it, the kept entry in place of the
    // look-up. An object found is brought up to date as the next link
    // searches it (runMembers does so as it finds it: nothing runs between).
    // A link that meets another map or object, an entry that holds an
    // iterator now, or entries gone after an object's helper ran: runMembers
    // goes on from that link, with what the links before found.
    Register* found = &slot;
    int link = 0;
    for (; link < call.links; ++link) {
        Register* target = &follow(*found);
        SharedPtr const* const share = kept.shares[link];
        if (share) {
            if (target->kind() != K_SHARED || target->data.shared != share || !*share)
                break;
            target = static_cast<Register*>(share->get());
        }
        if (target->tag != kept.tags[link] || target->data.u != kept.maps[link])
            break;
        Register* const entry = kept.entries[link];
        if (share) {
            std::uint64_t const member = var + 5 * static_cast<std::uint64_t>(link) + 5;
            if (link > 0 || helped.x != x || helped.at != member || helped.share != share) {
                (*share)->getHelper();
                // The helper may have changed what the link searches.
                if (mapEntriesGone.load(std::memory_order_relaxed) != gone || target->tag != kept.tags[link] ||
                    target->data.u != kept.maps[link] || isIterator(entry->kind())) {
                    noteGuardedReach(*x);
                    if (link > 0)
                        slot = reference(found);
                    helped = {x, member, share};
                    return runMembers(x, code, var, call, literals, slot, helped, link);
                }
            }
            noteGuardedReach(*x);
        }
        if (isIterator(entry->kind()))
            break;
        found = entry;
    }
    if (link < call.links) {
        // Nothing of this link ran yet.
        if (link > 0) {
            slot = reference(found);
            helped = {};
        }
        return runMembers(x, code, var, call, literals, slot, helped, link);
    }
    slot = reference(found);
    helped = {};
    // A member that is an object is brought up to date as runMembers does
    // it; the MEMBER after the chain's end, if the code has one, finds it so.
    if (Register& end = follow(*found); end.kind() == K_SHARED && *end.data.shared) {
        (*end.data.shared)->getHelper();
        noteGuardedReach(*x);
        std::uint64_t const next = var + 5 * static_cast<std::uint64_t>(call.links) + 1;
        if (next + 4 < x->code_->size() && code[next] == bytecode::byteOf(Op::PUSH) && code[next + 1] == V_STRING &&
            code[next + 4] == bytecode::byteOf(Op::MEMBER))
            helped = {x, next + 4, end.data.shared};
    }
    return call.links;
}

int Machine::callWithConstants(IExec* x, Value2* function, std::uint8_t const* code, std::uint64_t at, int room,
                               std::uint64_t& after, Register& result)
{
    // The constants are read straight into the places of the list the last
    // native call left (a thread's first native call makes it).
    SpareArguments& spare = threadSpareArguments();
    if (!spare.list)
        return -1;
    RegList& list = *spare.list;
    auto place = list.begin();
    auto nextPlace = [&]() QV_INLINE -> Register& {
        if (place != list.end())
            return *place++;
        if (!spare.entries.empty())
            list.splice(list.end(), spare.entries, spare.entries.begin());
        else
            list.emplace_back();
        return list.back();
    };
    std::uint64_t const size = x->code_->size();
    // Room for the pushes, the CALL after them; a longer list takes the
    // general way.
    int const most = std::min(room - 1, static_cast<int>(SpareArguments::MaxEntries));
    int count = 0;
    bool constants = true;
    // Verified code: a PUSH holds its whole payload.
    while (at + 1 < size && code[at] == bytecode::byteOf(Op::PUSH)) {
        if (count >= most) {
            constants = false;
            break;
        }
        std::uint8_t const type = code[at + 1];
        std::uint8_t const* const payload = code + at + 2;
        Register& r = nextPlace();
        ++count;
        // The forms of the small whole numbers first, the compiled frames'
        // two without the switch's table.
        if (type == V_INT8) {
            r.data.i = static_cast<std::int8_t>(payload[0]);
            r.tag = K_INT;
            at += 3;
            continue;
        }
        if (type == V_INT16) {
            r.data.i = static_cast<std::int16_t>(codeU16(payload));
            r.tag = K_INT;
            at += 4;
            continue;
        }
        switch (type) {
        case V_UINT8: r.data.u = payload[0]; r.tag = K_UINT; at += 3; continue;
        case V_UINT16: r.data.u = codeU16(payload); r.tag = K_UINT; at += 4; continue;
        case V_BOOLEAN: r.data.u = payload[0] & 1; r.tag = K_BOOL; at += 3; continue;
        default: break;
        }
        if (int const width = numericConstant(type, payload, r); width >= 0) {
            at += 2 + static_cast<std::uint64_t>(width);
            continue;
        }
        r.tag = 0;
        constants = false;
        break;
    }
    if (!constants || count == 1 || count > most || at >= size || code[at] != bytecode::byteOf(Op::CALL)) {
        // The places stay the kept list's, emptied.
        for (auto filled = list.begin(); count-- > 0; ++filled)
            filled->tag = 0;
        return -1;
    }
    returnLeftoverPlaces(spare, list, place);
    after = at + 1;
    x->pc_ = after;
    PNewValue arguments;
    arguments.data.list = spare.list.release();
    arguments.setKind(K_LIST);
    bool const outerCaller = std::exchange(IExec::callerFromMessage, x->fromMessage_);
    result = function->execute(arguments).invalidate();
    IExec::callerFromMessage = outerCaller;
    // The argument list goes now, so a result that refers into it is taken
    // as a value.
    if (result.kind() == K_REF && ownsRegister(arguments, &follow(result)))
        result = detachedCopy(follow(result));
    keepArgumentList(spare, arguments);
    if (holdsStorage(arguments)) {
        DeferredRelease::Pause now;
        CleanReg(arguments);
    }
    return count;
}

} // namespace qv2core

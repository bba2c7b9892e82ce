#include "engine/system/BoundSettings.h"

#include "engine/system/Driver.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Register.h"
#include "engine/value/ValueText.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace qv2core {
namespace {

// The stretches of marked code the calling thread is in, and whether the
// outermost one is armed. Both are read at every run's slice.
thread_local int markedStretches __attribute__((tls_model("initial-exec"))) = 0;
thread_local bool stretchArmed __attribute__((tls_model("initial-exec"))) = false;

// Whether a setting holds the owner's value: the same kind and value for
// plain values, the same text form for anything else.
bool sameAsOwner(std::optional<PNewValue> const& owner, Register const* entry)
{
    if (!owner || !entry)
        return !owner && !entry;
    // Resolved in place: no value is made for a plain setting.
    Register const& a = resolveRegister(*owner, true);
    Register const& b = resolveRegister(*entry, true);
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case K_EMPTY: return true;
    case K_UINT: return a.data.u == b.data.u;
    case K_INT: return a.data.i == b.data.i;
    case K_DOUBLE: return a.data.d == b.data.d;
    case K_BOOL: return a.data.b == b.data.b;
    case K_TEXT: return *a.data.text == *b.data.text;
    case K_BORROWED: return std::strcmp(a.data.borrowed, b.data.borrowed) == 0;
    default: break;
    }
    PNewValue theirs(const_cast<Register*>(entry));
    return owner->Type() == theirs.Type() && static_cast<std::string>(*owner) == static_cast<std::string>(theirs);
}

// The bound keys of each length, one bit for each, so that a name is
// compared only with the keys of its own length.
constexpr auto KeysOfLength = [] {
    std::array<std::uint8_t, 17> of{};
    for (std::size_t i = 0; i < BoundSettings::Keys.size(); ++i)
        of[BoundSettings::Keys[i].size()] |= std::uint8_t(1u << i);
    return of;
}();
static_assert(BoundSettings::Keys.size() <= 8);
static_assert(std::ranges::all_of(BoundSettings::Keys,
                                  [](std::string_view key) { return !key.empty() && key.size() < KeysOfLength.size(); }));

// Which bound key `name` is exactly, Keys.size() where it is none.
std::size_t boundIndexOf(std::string_view name)
{
    if (name.size() >= KeysOfLength.size())
        return BoundSettings::Keys.size();
    for (unsigned keys = KeysOfLength[name.size()]; keys != 0; keys &= keys - 1) {
        auto const i = static_cast<std::size_t>(std::countr_zero(keys));
        std::string_view const key = BoundSettings::Keys[i];
        if (name.front() == key.front() && std::memcmp(name.data(), key.data(), key.size()) == 0)
            return i;
    }
    return BoundSettings::Keys.size();
}

} // namespace

bool BoundSettings::inMarkedCode()
{
    return markedStretches > 0;
}

void BoundSettings::markedCodeBegins(bool reachedGuarded)
{
    if (markedStretches++ == 0)
        stretchArmed = false;
    // A run that reached the system before may write through what it holds.
    if (reachedGuarded && !stretchArmed) {
        takeOwn();
        stretchArmed = true;
    }
}

void BoundSettings::markedCodeEnds()
{
    if (markedStretches == 0)
        return;
    if (stretchArmed)
        putBack();
    if (--markedStretches == 0)
        stretchArmed = false;
}

void BoundSettings::reached()
{
    MarkedCodeWatch::guardedReached = true;
    // What the settings hold when marked code first reaches the system in a
    // stretch was left by the owner.
    if (markedStretches > 0 && !stretchArmed) {
        takeOwn();
        stretchArmed = true;
    }
}

std::optional<BoundSettings::Entries> BoundSettings::settle()
{
    if (markedStretches == 0)
        return takeOwn();
    if (stretchArmed)
        putBack();
    return std::nullopt;
}

BoundSettings::Entries BoundSettings::entriesIn(Register& settings)
{
    Entries found{};
    if (settings.kind() != K_MAP) {
        for (std::size_t i = 0; i < Keys.size(); ++i)
            found[i] = findInMap(settings, Keys[i]);
        return found;
    }
    StrMap& map = *settings.data.map;
    // A map of a few settings is walked once, each entry told apart from
    // the bound keys by its length and first byte before its bytes are
    // compared; the walk ends past the last bound key.
    constexpr std::size_t WalkedSize = 16;
    if (map.size() <= WalkedSize) {
        for (auto& [key, value] : map) {
            if (KeyLess::less(Keys.back(), key))
                break;
            if (std::size_t const i = boundIndexOf(key); i < Keys.size())
                found[i] = &value;
        }
        return found;
    }
    // The keys are in the map's order: one walk from its first entry finds
    // them, where each search of a key would descend the tree anew; a
    // longer run of other keys between two is crossed by a search.
    constexpr int WalkSteps = 4;
    auto at = map.begin();
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        for (int steps = 0; at != map.end() && KeyLess::less(at->first, Keys[i]); ++at) {
            if (++steps > WalkSteps) {
                at = map.lower_bound(Keys[i]);
                break;
            }
        }
        if (at != map.end() && at->first == Keys[i])
            found[i] = &at->second;
    }
    return found;
}

BoundSettings::Entries BoundSettings::entries()
{
    PNewValue cfg = system.member("cfg");
    return entriesIn(cfg.Indirect(true));
}

BoundSettings::Entries BoundSettings::takeOwn()
{
    Entries const found = entries();
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        Register* entry = found[i];
        if (sameAsOwner(own[i], entry))
            continue;
        if (entry)
            own[i] = PNewValue(entry).clone();
        else
            own[i].reset();
    }
    return found;
}

bool BoundSettings::keepsOwn(PNewValue const& settings)
{
    // Only looked into.
    Entries const found = entriesIn(const_cast<Register&>(settings.Indirect(true)));
    for (std::size_t i = 0; i < Keys.size(); ++i)
        if (!sameAsOwner(own[i], found[i]))
            return false;
    return true;
}

void BoundSettings::putBack()
{
    PNewValue cfg = system.member("cfg");
    if (cfg.Type() != V_MAP) {
        logLine("Refused the change of drv.sys.cfg to code that came in a message");
        cfg = PNewValue(V_MAP);
    }
    Entries const found = entriesIn(cfg.Indirect(true));
    // A write below may move the entries: after one, each is found anew.
    bool written = false;
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        Register const* entry = written ? findInMap(cfg.Indirect(true), Keys[i]) : found[i];
        if (sameAsOwner(own[i], entry))
            continue;
        written = true;
        logLine("Refused the change of drv.sys.cfg." + std::string(Keys[i]) + " to code that came in a message");
        if (own[i])
            PNewValue(&cfg.SMap()[std::string(Keys[i])]) = own[i]->clone();
        else
            cfg.erase(std::string(Keys[i]));
    }
}

} // namespace qv2core

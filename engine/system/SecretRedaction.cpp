#include "engine/system/SecretRedaction.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace qv2core {
namespace {

void redact(Register& r)
{
    auto hide = [](Register& slot) {
        PNewValue masked{std::string(HiddenSecret)};
        CleanReg(slot);
        slot.adopt(masked.invalidate());
    };
    switch (r.kind()) {
    case K_MAP:
        for (auto& [key, slot] : *r.data.map) {
            if (isSecretKey(key))
                hide(slot);
            else
                redact(slot);
        }
        break;
    case K_ARRAY:
        for (auto& element : *r.data.array)
            redact(element);
        break;
    case K_LIST:
        for (auto& element : *r.data.list)
            redact(element);
        break;
    default:
        break;
    }
}

// Whether `text` equals `lower` (lower-case letters) with letter case ignored.
bool sameLower(std::string_view text, std::string_view lower)
{
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// Whether `text` contains `lower` (lower-case letters) with letter case ignored.
bool containsLower(std::string_view text, std::string_view lower)
{
    for (std::size_t at = 0; at + lower.size() <= text.size(); ++at)
        if (sameLower(text.substr(at, lower.size()), lower))
            return true;
    return false;
}

} // namespace

bool isSecretKey(std::string_view key)
{
    static constexpr std::array<std::string_view, 5> marks = {"password", "pwd", "token", "secret", "key"};
    return std::any_of(marks.begin(), marks.end(), [key](std::string_view mark) { return containsLower(key, mark); });
}

bool isWriteOnlySetting(std::string_view key)
{
    // Runs over every setting whenever a script reaches a driver: no copy.
    static constexpr std::array<std::string_view, 4> marks = {"password", "pwd", "token", "secret"};
    bool marked =
        std::any_of(marks.begin(), marks.end(), [key](std::string_view mark) { return containsLower(key, mark); });
    return marked || (key.size() >= 3 && sameLower(key.substr(key.size() - 3), "key"));
}

void keepHiddenSecrets(PNewValue& settings, PNewValue const& current)
{
    Register& incoming = settings.Indirect(false);
    Register const& old = current.Indirect(false);
    if (incoming.kind() != K_MAP || (old.kind() != K_MAP && old.kind() != K_CMAP))
        return;
    auto lookup = [&old](std::string const& key) -> Register const* {
        if (old.kind() == K_MAP) {
            auto found = old.data.map->find(key);
            return found == old.data.map->end() ? nullptr : &found->second;
        }
        auto found = old.data.cmap->find(key);
        return found == old.data.cmap->end() ? nullptr : &found->second;
    };
    for (auto& [key, slot] : *incoming.data.map) {
        Register const* before = lookup(key);
        if (!before)
            continue;
        PNewValue entry(&slot);
        if (isSecretKey(key) && entry.Type() == V_STRING && static_cast<std::string>(entry) == HiddenSecret) {
            RegisterCopy(slot, const_cast<Register&>(*before));
            continue;
        }
        PNewValue beforeValue(const_cast<Register*>(before));
        keepHiddenSecrets(entry, beforeValue);
    }
}

PNewValue redactSecrets(PNewValue const& value)
{
    // A deep copy holds no constant-key maps: they become ordinary maps.
    PNewValue copy = value.clone();
    redact(copy.Indirect(false));
    return copy;
}

} // namespace qv2core

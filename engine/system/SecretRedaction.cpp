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

} // namespace

bool isSecretKey(std::string_view key)
{
    std::string lower(key);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    static constexpr std::array<std::string_view, 5> marks = {"password", "pwd", "token", "secret", "key"};
    return std::any_of(marks.begin(), marks.end(),
                       [&lower](std::string_view mark) { return lower.find(mark) != std::string::npos; });
}

bool isWriteOnlySetting(std::string_view key)
{
    std::string lower(key);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    static constexpr std::array<std::string_view, 4> marks = {"password", "pwd", "token", "secret"};
    bool marked = std::any_of(marks.begin(), marks.end(),
                              [&lower](std::string_view mark) { return lower.find(mark) != std::string::npos; });
    return marked || lower.ends_with("key");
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

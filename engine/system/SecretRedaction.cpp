#include "engine/system/SecretRedaction.h"

#include <algorithm>
#include <array>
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

// The letter in lower case; other bytes as they are (setting keys are
// matched letter by letter, whatever the host's locale).
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` in lower case, in `buffer` when it fits, so that the marks are
// found by plain searches without a copy on the heap for the usual keys.
class LowerText {
public:
    explicit LowerText(std::string_view text)
    {
        char* out = buffer_.data();
        if (text.size() > buffer_.size()) {
            long_.resize(text.size());
            out = long_.data();
        }
        std::transform(text.begin(), text.end(), out, lowerAscii);
        view_ = std::string_view(out, text.size());
    }
    LowerText(LowerText const&) = delete;
    LowerText& operator=(LowerText const&) = delete;
    std::string_view view() const { return view_; }
    bool contains(std::string_view lower) const { return view_.find(lower) != std::string_view::npos; }

private:
    std::array<char, 64> buffer_;
    std::string long_;
    std::string_view view_;
};

} // namespace

bool isSecretKey(std::string_view key)
{
    static constexpr std::array<std::string_view, 5> marks = {"password", "pwd", "token", "secret", "key"};
    LowerText const lower(key);
    return std::any_of(marks.begin(), marks.end(), [&lower](std::string_view mark) { return lower.contains(mark); });
}

bool isWriteOnlySetting(std::string_view key)
{
    // Runs over every setting of every driver after each slice of the
    // script machine: no copy on the heap, one search per mark.
    static constexpr std::array<std::string_view, 4> marks = {"password", "pwd", "token", "secret"};
    LowerText const lower(key);
    bool marked =
        std::any_of(marks.begin(), marks.end(), [&lower](std::string_view mark) { return lower.contains(mark); });
    return marked || lower.view().ends_with("key");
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

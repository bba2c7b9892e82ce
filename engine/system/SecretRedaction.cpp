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
        PNewValue masked("***");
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

PNewValue redactSecrets(PNewValue const& value)
{
    // A deep copy holds no constant-key maps: they become ordinary maps.
    PNewValue copy = value.clone();
    redact(copy.Indirect(false));
    return copy;
}

} // namespace qv2core

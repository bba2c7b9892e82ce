#include "engine/system/SealedSettings.h"

#include "engine/system/PasswordProtection.h"
#include "engine/system/SecretRedaction.h"
#include "engine/value/PNewValue.h"

namespace qv2core::SealedSettings {
namespace {

// Whether a setting holds a secret at all: nothing and the empty text do not.
bool holdsSecret(PNewValue const& entry)
{
    vtype type = entry.Type();
    return type != V_NONE && !(type == V_STRING && static_cast<std::string>(entry).empty());
}

// Puts `value` in place of what `slot` held; an object held there is let go
// of, never written through.
void replace(Register& slot, PNewValue value)
{
    CleanReg(slot);
    slot.adopt(value.invalidate());
}

// Calls `secret` for every entry under a secret key and `walk` for every
// other container entry, in maps, arrays and lists at any depth; stops at the
// first false.
template <class Secret>
bool eachSecret(Register& r, Secret const& secret)
{
    auto walk = [&secret](Register& slot) { return eachSecret(slot, secret); };
    switch (r.kind()) {
    case K_MAP:
        for (auto& [key, slot] : *r.data.map)
            if (!(isWriteOnlySetting(key) ? secret(key, slot) : walk(slot)))
                return false;
        return true;
    case K_ARRAY:
        for (Register& element : *r.data.array)
            if (!walk(element))
                return false;
        return true;
    case K_LIST:
        for (Register& element : *r.data.list)
            if (!walk(element))
                return false;
        return true;
    default:
        return true;
    }
}

} // namespace

bool seal(PNewValue& settings, DirHelper const& saveFolder)
{
    return eachSecret(settings.Indirect(true), [&saveFolder](std::string const&, Register& slot) {
        PNewValue entry(&slot);
        if (!holdsSecret(entry))
            return true;
        std::string sealed;
        if (!PasswordProtection::sealSetting(entry, saveFolder, sealed))
            return false;
        replace(slot, PNewValue(sealed));
        return true;
    });
}

Opened open(PNewValue& settings, DirHelper const& saveFolder)
{
    Opened opened;
    eachSecret(settings.Indirect(true), [&saveFolder, &opened](std::string const& key, Register& slot) {
        PNewValue entry(&slot);
        if (entry.Type() != V_STRING || !PasswordProtection::isSealedSetting(static_cast<std::string>(entry))) {
            opened.clearFound = opened.clearFound || holdsSecret(entry);
            return true;
        }
        PNewValue value;
        if (PasswordProtection::openSetting(static_cast<std::string>(entry), saveFolder, value)) {
            replace(slot, std::move(value));
        } else {
            opened.unreadable.push_back(key);
            replace(slot, PNewValue(std::string()));
        }
        return true;
    });
    return opened;
}

} // namespace qv2core::SealedSettings

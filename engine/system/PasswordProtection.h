#pragma once

#include <string>
#include <string_view>

namespace qv2core {

class DirHelper;
class PNewValue;

// The engine's secrets at rest: the engine password in the system folder's
// "cfg.dat" and the secret settings in every driver's "cfg.dat" are never
// kept in the clear. They are sealed with AES-256-GCM under a random key
// that lives in the file "sys.key" (mode 0600) of the save folder; each
// sealed form starts with a fixed marker of its kind, so a field without it
// is a clear secret written before sealing existed.
class PasswordProtection {
public:
    // The sealed form of `clear`; false when no key could be read or made
    // (nothing is then to be written).
    static bool protect(std::string const& clear, DirHelper const& saveFolder, std::string& sealed);
    // The clear password of a stored field: a field without the marker is
    // taken as it is; false when a sealed field cannot be opened (missing
    // or other key, damaged bytes).
    static bool reveal(std::string const& field, DirHelper const& saveFolder, std::string& clear);

    // A secret setting's value (its stream form) sealed; false when no key
    // could be read or made, or the value has no stream form a reader takes.
    static bool sealSetting(PNewValue const& value, DirHelper const& saveFolder, std::string& sealed);
    // Whether a stored setting's text is a sealed setting.
    static bool isSealedSetting(std::string_view field);
    // The value of a sealed setting; false when it cannot be opened (missing
    // or other key, damaged bytes).
    static bool openSetting(std::string const& field, DirHelper const& saveFolder, PNewValue& value);

    static constexpr char const* KeyFile = "sys.key";
};

} // namespace qv2core

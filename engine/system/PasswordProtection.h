#pragma once

#include <string>

namespace qv2core {

class DirHelper;

// The engine password as it is kept in the system folder's "cfg.dat": never
// in the clear. It is sealed with AES-256-GCM under a random key that lives
// in the file "sys.key" (mode 0600) of the save folder; the sealed form
// starts with a fixed marker, so a field without it is a clear password
// written before protection existed.
class PasswordProtection {
public:
    // The sealed form of `clear`; false when no key could be read or made
    // (nothing is then to be written).
    static bool protect(std::string const& clear, DirHelper const& saveFolder, std::string& sealed);
    // The clear password of a stored field: a field without the marker is
    // taken as it is; false when a sealed field cannot be opened (missing
    // or other key, damaged bytes).
    static bool reveal(std::string const& field, DirHelper const& saveFolder, std::string& clear);

    static constexpr char const* KeyFile = "sys.key";
};

} // namespace qv2core

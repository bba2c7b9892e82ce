#pragma once

#include <string>
#include <vector>

namespace qv2core {

class DirHelper;
class PNewValue;

// The settings as a driver's "cfg.dat" keeps them: the value of every secret
// setting (a key isWriteOnlySetting names, at any depth) sealed with the
// engine key (PasswordProtection), the rest as it is.
namespace SealedSettings {

// Seals every secret of `settings`, a copy made for the file, in place;
// false when one cannot be sealed (nothing is then to be written).
bool seal(PNewValue& settings, DirHelper const& saveFolder);

struct Opened {
    // A secret was stored in the clear, as files written before sealing
    // existed keep them: the next save seals it.
    bool clearFound = false;
    // Keys of sealed secrets that did not open (missing or other key,
    // damaged bytes); they are left empty.
    std::vector<std::string> unreadable;
};

// Opens every sealed secret of `settings`, as read from a file, in place.
Opened open(PNewValue& settings, DirHelper const& saveFolder);

} // namespace SealedSettings
} // namespace qv2core

#pragma once

#include "engine/value/PNewValue.h"

#include <string>

namespace qv2core {

// A named, compiled script function of a driver; its own register holds the
// compiled program while the macro is loaded. Only the fields and the two
// binary forms exist so far; loading, running and the driver operations
// replace this when macros are built.
class Macro2 : public PNewValue {
public:
    // File form (".bin" files): the program value, the format version (2),
    // whether the macro has a storage folder, hasOriginal, the descriptor.
    // Versions 0 and 1 are read too and mark the macro for rewriting.
    void toIOCon(IOCon& connection) const override;
    void fromIOCon(IOCon& connection, bool flag) override;
    // Transfer form: the program value, then the same three fields without a
    // version byte; the name never travels.
    BaseSerialize* getSerializer(bool const& flag) override;

    void ostrOpHelper(std::ostream& stream, unsigned short const& level) const override;

    std::string fName;
    std::string folder;
    bool hasOriginal = false;
    bool unloadWhenIdle = false;
    std::string descriptor;
    bool isExtern = false;
    bool needsResave = false;
};

} // namespace qv2core

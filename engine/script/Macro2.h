#pragma once

#include "engine/value/PNewValue.h"

#include <memory>
#include <string>
#include <string_view>

namespace qv2core {

// A named, compiled script function of a driver. Its own register holds the
// compiled program while the macro is loaded and is empty while it is not; a
// macro with a storage folder loads its program from "<folder>/<fName>.bin"
// when it runs, and one marked unloadWhenIdle drops it again when the last
// run of the program ends. Values hold macros as shared objects.
class Macro2 : public PNewValue {
public:
    Macro2() = default;

    void setFName(std::string const& name) { fName = name; }
    std::string const& getFName() const { return fName; }
    std::string_view getName() const { return fName; }

    // Takes over the program `code` holds (leaving `code` empty) and makes
    // its print form the descriptor.
    void setBinCode(PNewValue const& code);
    // Makes the descriptor the print form of the program, loading the
    // program for it when the macro is not loaded.
    void updateDescriptor();
    // Loads the program from the macro's file; false when the macro has no
    // storage folder, the file cannot be read, or what it starts with is no
    // sound program.
    bool reload();
    // Loaded, and some run of the program has not ended.
    bool isRunning() const;
    // The last run of the program ended: a macro marked unloadWhenIdle drops
    // the program.
    void finishedAll();

    // Runs the program in place, loading it first when needed, for the
    // macro's driver; the `me` given is not used. The program stays in the
    // macro.
    PNewValue execute(bool const& immediate, PNewValue const& me, PNewValue& args) override;
    bool isExecutable() const override { return !isExtern; }
    void ostrOpHelper(std::ostream& stream, unsigned short const& level) const override;

    // File form (".bin" files): the program value, the format version (2),
    // whether the macro has a storage folder, hasOriginal, the descriptor.
    // Versions 0 and 1 are read too and mark the macro for rewriting.
    void toIOCon(IOCon& connection) const override;
    void fromIOCon(IOCon& connection, bool flag) override;
    // Transfer form: the program value, then the same three fields without a
    // version byte; the name never travels.
    BaseSerialize* getSerializer(bool const& flag) override;

    std::string fName;
    // The driver folder ("<driver>.drv") of a macro not kept in memory.
    std::string folder;
    // The driver the macro belongs to, which its runs are for. Held weakly:
    // the driver's map holds the macro.
    std::weak_ptr<PNewValue> me;
    bool hasOriginal = false;
    bool unloadWhenIdle = false;
    std::string descriptor;
    // Read from a peer's form with the reading flag: printed as "extern" and
    // not executable.
    bool isExtern = false;
    bool needsResave = false;
    // Installed by code from a message: its program, loaded now or later,
    // runs as such code.
    bool messageCode = false;
    void markAsMessageCode();
};

} // namespace qv2core

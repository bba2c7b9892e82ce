/*
 * Keeps a compiled script function as a program in the object's own register and moves it between
 * memory, its file and a peer. A run or a descriptor update loads the program from the file when
 * the register holds none, and finishedAll empties the register again for a macro that is marked
 * unloadWhenIdle and has a folder. The file form and the transfer form both put the program value
 * first and the fields after it, which lets reload take the program alone from the start of the
 * file.
 */
#include "engine/script/Macro2.h"

#include "engine/script/IExec.h"
#include "engine/script/ScriptGlobals.h"
#include "engine/value/ClassStruct2.h"
#include "engine/value/DebugLog.h"
#include "engine/value/DirHelper.h"
#include "engine/value/Error.h"
#include "engine/value/IOCon.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace qv2core {
namespace {

constexpr std::uint8_t FileFormat = 2;

IExec* programIn(Register const& r)
{
    return r.kind() == K_EXEC ? IExec::programOf(r.data.exec) : nullptr;
}

// Two phases: the program through the value's serialiser, then the fields.
class MacroSer final : public BaseSerialize {
public:
    MacroSer(Macro2& macro, BaseSerialize* program, bool const& flag)
        : BaseSerialize(flag), macro(macro), program(program), stored(!macro.folder.empty()),
          fields(true, stored, macro.hasOriginal, macro.descriptor)
    {
    }
    ~MacroSer() override { delete program; }

    bool toBuffer(char* buffer, unsigned long size, unsigned long& used) override
    {
        // The call that finishes the program goes straight on to the fields in the same buffer,
        // with `used` carried over. A failed program ends the transfer before them.
        if (programPending(true, buffer, nullptr, size, used))
            return true;
        return !failed && fields.toBuffer(buffer, size, used);
    }

    bool fromBuffer(char const* buffer, unsigned long size, unsigned long& used) override
    {
        if (programPending(false, nullptr, buffer, size, used))
            return true;
        if (failed)
            return false;
        if (fields.fromBuffer(buffer, size, used))
            return true;
        if (!inheritFailure(fields)) {
            // Set once both phases are complete: `stored` now holds the sender's answer to whether
            // its macro has a folder, no longer this macro's own.
            macro.unloadWhenIdle = stored;
            if (flag)
                macro.fName.clear();
        }
        return false;
    }

private:
    // Runs the first phase; true while it needs more bytes.
    bool programPending(bool writing, char* out, char const* in, unsigned long size, unsigned long& used)
    {
        if (!program)
            return false;
        if (writing ? program->toBuffer(out, size, used) : program->fromBuffer(in, size, used))
            return true;
        // The failure is copied before the serialiser that holds it is deleted. The null pointer
        // then marks the first phase as done for later calls, after success and failure alike.
        inheritFailure(*program);
        delete program;
        program = nullptr;
        return false;
    }

    Macro2& macro;
    BaseSerialize* program;
    // Must stay declared before `fields`, which is built from it and reads into it.
    bool stored;
    ClassStruct2<Macro2, bool, bool, std::string> fields;
};

} // namespace

void Macro2::setBinCode(PNewValue const& code)
{
    // The text is taken first, since the program leaves `code` below.
    descriptor = static_cast<std::string>(code);
    Register& own = *this;
    CleanReg(own);
    Register taken = const_cast<PNewValue&>(code).Indirect(false);
    own.data = taken.data;
    own.setKind(taken.kind());
    // Both registers name the same program at this point. Marking the source empty without
    // cleaning it hands the program over, so it is released once.
    const_cast<PNewValue&>(code).Indirect(false).setKind(K_EMPTY);
}

void Macro2::updateDescriptor()
{
    // Remembers that the program was loaded just for printing, so a macro that was loaded before
    // the call stays loaded.
    bool loadedHere = Type() != V_BINEXEC && reload();
    std::ostringstream text;
    if (IExec* program = programIn(*this))
        program->ostrOpHelper(text, 0);
    descriptor = text.str();
    if (loadedHere)
        finishedAll();
}

bool Macro2::reload()
{
    // Both names become parts of a path, so they are checked before the disk is touched: folder
    // "d.drv" and name "f" give "d.drv/f.bin".
    if (!DirHelper::isPlainName(folder) || !DirHelper::isPlainName(fName))
        return false;
    DirHelper dir = ScriptGlobals::saveFolder;
    std::ifstream file;
    if (!dir.readFile(folder + "/" + fName + ".bin", file, true))
        return false;
    IOCon connection(file);
    // Read into a local value, so a load that fails a check below leaves the macro's own register
    // as it was.
    PNewValue read;
    read.fromIOCon(connection, false);
    IExec* program = programIn(read);
    if (!program || connection.readAborted)
        return false;
    // The file may come from a copied or restored folder: its code must pass
    // the machine's verification before it becomes the macro's program.
    if (!program->isSound()) {
        std::cerr << "Macro " << fName << ": the code in its file is damaged\n";
        return false;
    }
    program->setMacro(std::dynamic_pointer_cast<Macro2>(weak_from_this().lock()));
    // The mark belongs to the program object, so it is applied again on each load.
    if (messageCode)
        program->markAsMessageCode();
    Register& own = *this;
    CleanReg(own);
    own.data = read.data;
    own.setKind(K_EXEC);
    read.setKind(K_EMPTY);
    return true;
}

void Macro2::markAsMessageCode()
{
    messageCode = true;
    IExec::markAsMessageCode(*this);
}

bool Macro2::isRunning() const
{
    IExec const* program = programIn(*this);
    return program && program->runCount() > 0;
}

void Macro2::finishedAll()
{
    // A macro without a file to load from keeps its program.
    if (!unloadWhenIdle || folder.empty())
        return;
    CleanReg(*this);
    debugLine("Unloading Macro");
}

PNewValue Macro2::execute(bool const& immediate, PNewValue const&, PNewValue& args)
{
    if (Type() != V_BINEXEC && !reload())
        return errorValue("Error loading Macro");
    // The macro lives through the run even when its driver lets it go.
    SharedPtr keep = std::dynamic_pointer_cast<PNewValue>(weak_from_this().lock());
    // Stays an empty value when the driver no longer exists; the program runs all the same.
    PNewValue owner;
    if (SharedPtr driver = me.lock())
        owner = PNewValue(driver);
    PNewValue program(static_cast<PNewValue*>(this));
    return program.execute(immediate, owner, args);
}

void Macro2::toIOCon(IOCon& connection) const
{
    PNewValue::toIOCon(connection);
    // The order must match fromIOCon, which reads the folder answer into unloadWhenIdle.
    connection.write(FileFormat).write(!folder.empty()).write(hasOriginal).write(descriptor);
}

void Macro2::fromIOCon(IOCon& connection, bool flag)
{
    PNewValue::fromIOCon(connection, flag);
    std::uint8_t version = FileFormat;
    connection.read(version);
    // Version 1 has a name where version 2 has the unload flag, and implies that flag. Version 0
    // has neither, so the name ends up empty and the flag keeps its earlier value.
    if (version >= 2) {
        connection.read(unloadWhenIdle);
    } else {
        needsResave = true;
        fName.clear();
        if (version == 1) {
            connection.read(fName);
            if (flag)
                fName.clear();
            unloadWhenIdle = true;
        }
    }
    connection.read(hasOriginal).read(descriptor);
    isExtern = flag;
    // Drops the program just read, so such a macro starts unloaded and its first run goes through
    // reload.
    if (unloadWhenIdle)
        CleanReg(Indirect(false));
}

BaseSerialize* Macro2::getSerializer(bool const& flag)
{
    return new MacroSer(*this, PNewValue::getSerializer(flag), flag);
}

void Macro2::ostrOpHelper(std::ostream& stream, unsigned short const&) const
{
    if (isExtern)
        stream << "extern ";
    // Printing uses the stored text, so an unloaded macro prints without its file being read.
    stream << descriptor;
}

} // namespace qv2core

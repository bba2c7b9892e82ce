// A driver's macros: the script methods that add, load, remove and rename
// them, and their installation from the driver's folder. A macro is a
// top-level member of the driver under its name; its files in the driver
// folder are "<name>.bin" (the macro with its compiled code) and, when the
// source is kept, "<name>.mkr" (the source value).
#include "engine/script/Error.h"
#include "engine/script/Macro2.h"
#include "engine/system/Driver.h"
#include "engine/system/IOCon.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/DirHelper.h"

#include <fstream>
#include <iostream>
#include <set>

namespace qv2core {
namespace {

PNewValue invalidName()
{
    return errorValue("Invalid name");
}

// Replaces the file `path` of the save folder with what `object` writes in
// its stream form.
bool writeItem(std::string const& path, IOObject const& object)
{
    DirHelper dir = System::getDirHelper();
    return dir.writeFile(path, [&object](std::ostream& stream) {
        IOCon connection(stream);
        object.toIOCon(connection);
        return !connection.writeFailed();
    });
}

} // namespace

std::shared_ptr<Macro2> Driver::macroMember(std::string_view key)
{
    Register* found = findMember(key);
    return found ? std::dynamic_pointer_cast<Macro2>(PNewValue(found).heldObject()) : nullptr;
}

void Driver::storeMacro(std::shared_ptr<Macro2> const& macro)
{
    storeMember(macro->getName(), PNewValue(macro));
}

std::string Driver::itemFolder() const
{
    if (!System::getCanSave() || !DirHelper::isPlainName(getName()))
        return {};
    return getName() + ".drv";
}

PNewValue Driver::addMacro2(PNewValue& params)
{
    PNewValue macro = params["macro"];
    std::string name = static_cast<std::string>(params["name"]);
    bool keepMem = static_cast<bool>(params["keepMem"]);
    bool keepOriginal = static_cast<bool>(params["keepOriginal"]);
    if (!DirHelper::isPlainName(name))
        return invalidName();
    std::string folder = itemFolder();

    if (findMember(name)) {
        std::shared_ptr<Macro2> old = macroMember(name);
        if (!old)
            return errorValue("Name allready exists");
        if (old->isRunning())
            return errorValue("Macro currently executing");
    }
    // Source text becomes script code, in the caller's variable too (a text
    // assigned to a text would stay a text).
    if (macro.Type() == V_STRING)
        macro = PNewValue(":" + static_cast<std::string>(macro));
    if (!macro.isExecutable())
        return errorValue("Error in Macro");

    auto entry = std::make_shared<Macro2>();
    bool byteCode = macro.Type() == V_BINEXEC;
    PNewValue program = byteCode ? macro.clone() : macro.toExecCode(nullptr, true);
    if (program.Type() != V_BINEXEC)
        return errorValue("Error in Macro");
    entry->setBinCode(program);

    // The files of a macro that stays installed are changed only once the
    // new macro is known to be sound.
    std::string source = folder + "/" + name + ".mkr";
    if (keepOriginal && !byteCode) {
        debugLine("Storing original");
        if (folder.empty() || !writeItem(source, macro))
            return errorValue("Could not create file", 3);
    } else if (!folder.empty()) {
        System::getDirHelper().deleteFile(source);
    }

    entry->updateDescriptor();
    entry->setFName(name);
    entry->me = self();
    if (!findMember(name))
        debugLine("MACRO IS NEW!!!");
    if (!keepMem)
        entry->folder = folder;
    storeMacro(entry);

    std::string binary = folder + "/" + name + ".bin";
    debugLine("Saving to " + binary);
    if (folder.empty() || !writeItem(binary, *entry))
        return errorValue("Could not create file", 3);
    if (!keepMem)
        CleanReg(*entry);
    // Written after the file: the loader takes it from the presence of the
    // source file.
    entry->hasOriginal = keepOriginal;
    return PNewValue(entry);
}

PNewValue Driver::loadMacro(PNewValue& params)
{
    std::string name = static_cast<std::string>(params["name"]);
    if (!findMember(name))
        return errorValue("Macro not found", 3);
    if (static_cast<bool>(params["asBinary"])) {
        std::shared_ptr<Macro2> macro = macroMember(name);
        if (!macro)
            return errorValue("not a macro", 3);
        if (macro->Type() == V_BINEXEC)
            return macro->PNewValue::clone();
        // Loaded for the copy only: the macro stays without its code.
        macro->reload();
        PNewValue code = macro->PNewValue::clone();
        CleanReg(*macro);
        return code;
    }
    std::string folder = itemFolder();
    DirHelper dir = System::getDirHelper();
    std::ifstream file;
    if (folder.empty() || !DirHelper::isPlainName(name) || !dir.readFile(folder + "/" + name + ".mkr", file, true))
        return errorValue("Non binary not found");
    IOCon connection(file);
    PNewValue source;
    source.fromIOCon(connection, false);
    return source;
}

PNewValue Driver::removeMacro(PNewValue& params)
{
    std::string name = static_cast<std::string>(params["name"]);
    if (!findMember(name))
        return errorValue("Macro not found", 3);
    std::shared_ptr<Macro2> macro = macroMember(name);
    if (!macro)
        return errorValue("not a macro", 3);
    if (macro->isRunning())
        return errorValue("Macro currently executing");
    std::string folder = itemFolder();
    if (!folder.empty()) {
        DirHelper dir = System::getDirHelper();
        dir.deleteFile(folder + "/" + name + ".bin");
        dir.deleteFile(folder + "/" + name + ".mkr");
    }
    Register& own = *this;
    own.setClosed(false);
    eraseMember(name);
    own.setClosed(true);
    return Error::OK;
}

PNewValue Driver::renameMacro(PNewValue& params)
{
    std::string oldName = static_cast<std::string>(params["oldName"]);
    std::string newName = static_cast<std::string>(params["newName"]);
    if (findMember(newName))
        return errorValue("Name in use");
    if (!DirHelper::isPlainName(newName))
        return invalidName();
    debugLine("Trying to rename " + oldName + ".mkr" + " to " + newName + ".mkr");
    std::shared_ptr<Macro2> macro = macroMember(oldName);
    if (!macro)
        return errorValue("not a macro");
    if (macro->isRunning())
        return errorValue("Macro currently executing");

    std::string folder = itemFolder();
    DirHelper dir = System::getDirHelper();
    std::string from = folder + "/" + oldName;
    std::string to = folder + "/" + newName;
    bool sourceMoved = !folder.empty() && dir.rename(from + ".mkr", to + ".mkr");
    if (!sourceMoved)
        debugLine("No non binary found");
    if (folder.empty() || !dir.rename(from + ".bin", to + ".bin")) {
        debugLine("No executable binary found");
        // The source goes back to the macro it belongs to.
        if (sourceMoved)
            dir.rename(to + ".mkr", from + ".mkr");
        return errorValue("Failed to rename macro", 3);
    }
    Register& own = *this;
    own.setClosed(false);
    eraseMember(oldName);
    own.setClosed(true);
    macro->setFName(newName);
    storeMacro(macro);
    return Error::OK;
}

void Driver::loadMacros(std::string const& folder)
{
    debugLine("Searching for macros...");
    DirHelper dir = System::getDirHelper();
    if (!dir.changeDir(folder))
        return;
    std::set<std::string> sources;
    std::set<std::string> binaries;
    dir.getFiles(sources, ".mkr");
    dir.getFiles(binaries, ".bin");
    std::shared_ptr<Driver> owner = self();
    for (std::string const& file : binaries) {
        std::string base = file.substr(0, file.size() - 4);
        if (!DirHelper::isPlainName(base))
            continue;
        // A file from outside must not replace the driver's settings or
        // methods.
        if (findMember(base)) {
            std::cerr << "Macro file " << folder << "/" << file << " names a member of the driver: not installed\n";
            continue;
        }
        auto macro = std::make_shared<Macro2>();
        std::ifstream stream;
        if (dir.readFile(file, stream, true)) {
            IOCon connection(stream);
            macro->fromIOCon(connection, false);
            if (connection.readAborted) {
                // Nothing of a damaged file is trusted or written back; the
                // macro tries its file again when it runs.
                std::cerr << "Macro file " << folder << "/" << file << " is damaged\n";
                macro = std::make_shared<Macro2>();
                macro->unloadWhenIdle = true;
            }
        }
        macro->hasOriginal = sources.count(base + ".mkr") > 0;
        macro->setFName(base);
        if (macro->unloadWhenIdle)
            macro->folder = folder;
        if (macro->needsResave) {
            debugLine("resaving old macro");
            bool loadedHere = macro->Type() != V_BINEXEC && macro->reload();
            // Only a macro with its code at hand can be written again.
            bool resaved = macro->Type() == V_BINEXEC && writeItem(folder + "/" + file, *macro);
            if (loadedHere)
                CleanReg(*macro);
            if (!resaved)
                debugLine("reasve failed");
        }
        debugLine("installing macro " + base + " inMem=" + (macro->unloadWhenIdle ? "0" : "1"));
        storeMacro(macro);
        macro->me = owner;
    }
}

} // namespace qv2core

// A driver's macros: the script methods that add, load, remove and rename
// them, and their installation from the driver's folder. A macro is a
// top-level member of the driver under its name; its files in the driver
// folder are "<name>.bin" (the macro with its compiled code) and, when the
// source is kept, "<name>.mkr" (the source value).
#include "engine/script/IExec.h"
#include "engine/script/Macro2.h"
#include "engine/system/Driver.h"
#include "engine/system/ItemFiles.h"
#include "engine/system/MessageCodeMark.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/DirHelper.h"
#include "engine/value/Error.h"
#include "engine/value/IOCon.h"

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
    if (!System::getCanSave() || !isItemName(getName()))
        return {};
    return getName() + ".drv";
}

PNewValue Driver::addMacro2(PNewValue& params)
{
    PNewValue macro = params["macro"];
    std::string name = static_cast<std::string>(params["name"]);
    bool keepMem = static_cast<bool>(params["keepMem"]);
    bool keepOriginal = static_cast<bool>(params["keepOriginal"]);
    if (!isItemName(name))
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
    bool const messageCode = IExec::callerFromMessage || IExec::isMessageCode(program);
    entry->setBinCode(program);
    if (messageCode)
        entry->markAsMessageCode();
    entry->updateDescriptor();
    entry->setFName(name);
    entry->me = self();
    bool const keepSource = keepOriginal && !byteCode;
    auto install = [this, &name, &entry]() {
        if (!findMember(name))
            debugLine("MACRO IS NEW!!!");
        storeMacro(entry);
    };
    // A macro whose file cannot be written still runs from memory, and the
    // answer says that it was not saved; one whose source was to be kept
    // changes nothing.
    auto unsaved = [&]() {
        if (!keepSource) {
            entry->folder.clear();
            entry->unloadWhenIdle = false;
            install();
        }
        return errorValue("Could not create file", 3);
    };
    if (folder.empty())
        return unsaved();
    if (!keepMem) {
        entry->folder = folder;
        entry->unloadWhenIdle = true;
    }

    // Both files are made before anything changes: the macro and its files
    // change together. An old source file goes with the old macro.
    ItemFiles::Change source{name + ".mkr", std::nullopt};
    ItemFiles::Change binary{name + ".bin", std::string()};
    if (keepSource) {
        debugLine("Storing original");
        source.content.emplace();
        if (!ItemFiles::streamBytes(macro, *source.content))
            return unsaved();
    }
    debugLine("Saving to " + folder + "/" + binary.name);
    DirHelper dir = System::getDirHelper();
    if (!ItemFiles::streamBytes(*entry, *binary.content))
        return unsaved();
    MessageCodeMark::append(*binary.content, messageCode);
    if (!dir.changeDir(folder) || !ItemFiles::replaceTogether(dir, {source, binary}))
        return unsaved();

    install();
    if (!keepMem)
        CleanReg(*entry);
    // Set after the file was written: the loader takes it from the presence
    // of the source file.
    entry->hasOriginal = keepOriginal;
    return PNewValue(entry);
}

void Driver::relocateMacros()
{
    std::string folder = itemFolder();
    if (folder.empty())
        return;
    auto relocate = [&folder](Register& slot) {
        auto macro = std::dynamic_pointer_cast<Macro2>(PNewValue(&slot).heldObject());
        if (macro && !macro->folder.empty())
            macro->folder = folder;
    };
    Register& own = *this;
    if (own.kind() == K_CMAP)
        for (auto& [key, slot] : *own.data.cmap)
            relocate(slot);
    else if (own.kind() == K_MAP)
        for (auto& [key, slot] : *own.data.map)
            relocate(slot);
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
    if (folder.empty() || !isItemName(name) || !dir.readFile(folder + "/" + name + ".mkr", file, true))
        return errorValue("Non binary not found");
    IOCon connection(file);
    PNewValue source;
    source.fromIOCon(connection, false);
    return source;
}

PNewValue Driver::removeMacro(PNewValue& params)
{
    std::string name = static_cast<std::string>(params["name"]);
    if (!isItemName(name) || !findMember(name))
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
    if (!isItemName(newName))
        return invalidName();
    debugLine("Trying to rename " + oldName + ".mkr" + " to " + newName + ".mkr");
    std::shared_ptr<Macro2> macro = isItemName(oldName) ? macroMember(oldName) : nullptr;
    if (!macro)
        return errorValue("not a macro");
    if (macro->isRunning())
        return errorValue("Macro currently executing");

    std::string folder = itemFolder();
    DirHelper dir = System::getDirHelper();
    bool sourceMoved = false;
    if (folder.empty() || !dir.changeDir(folder)
        || !ItemFiles::renamePair(dir, oldName + ".mkr", newName + ".mkr", oldName + ".bin", newName + ".bin",
                                  sourceMoved)) {
        debugLine("No executable binary found");
        return errorValue("Failed to rename macro", 3);
    }
    if (!sourceMoved)
        debugLine("No non binary found");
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
    if (!ItemFiles::listPatiently(dir, sources, ".mkr", false) || !ItemFiles::listPatiently(dir, binaries, ".bin", false)) {
        std::cerr << "The folder " << folder << " could not be listed: its macros are not installed\n";
        return;
    }
    std::shared_ptr<Driver> owner = self();
    for (std::string const& file : binaries) {
        std::string base = file.substr(0, file.size() - 4);
        if (!isItemName(base)) {
            std::cerr << "Macro file " << folder << "/" << file << " has no valid name: not installed\n";
            continue;
        }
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
            if (!connection.readAborted && MessageCodeMark::follows(stream))
                macro->markAsMessageCode();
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

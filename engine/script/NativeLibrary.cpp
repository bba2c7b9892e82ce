#include "engine/script/NativeLibrary.h"

#include "engine/script/ScriptGlobals.h"

namespace qv2core {

PNewValue makeNativeLibrary(std::initializer_list<NativeEntry> entries)
{
    PNewValue library;
    library.CMap();
    for (NativeEntry const& entry : entries)
        library[entry.name] = Function2::Create(entry.function, entry.parameters, entry.direct);
    library.setClosed(true);
    return library;
}

namespace {

bool partOf(Register const& tree, Register const& target, int depth)
{
    if (&tree == &target)
        return true;
    if (tree.kind() != K_CMAP || depth == 0)
        return false;
    for (auto const& entry : *tree.data.cmap)
        if (partOf(resolveRegister(entry.second, false), target, depth - 1))
            return true;
    return false;
}

} // namespace

bool inLibrary(Register const& target)
{
    // Only maps and functions make up the library.
    if (target.kind() != K_CMAP && target.kind() != K_EXEC)
        return false;
    Register& globals = resolveRegister(ScriptGlobals::globalVals, true);
    if (globals.kind() != K_MAP)
        return false;
    auto found = globals.data.map->find("lib");
    return found != globals.data.map->end() && partOf(resolveRegister(found->second, false), target, 4);
}

bool isLibraryMap(Register const& map)
{
    Register& globals = resolveRegister(ScriptGlobals::globalVals, true);
    if (globals.kind() != K_MAP)
        return false;
    auto found = globals.data.map->find("lib");
    if (found == globals.data.map->end())
        return false;
    Register const& library = resolveRegister(found->second, false);
    if (&library == &map)
        return true;
    if (library.kind() != K_CMAP)
        return false;
    for (auto const& entry : *library.data.cmap)
        if (&resolveRegister(entry.second, false) == &map)
            return true;
    return false;
}

PNewValue plainText(std::string text)
{
    Register owned;
    owned.data.text = new std::string(std::move(text));
    owned.setKind(K_TEXT);
    return PNewValue(owned);
}

} // namespace qv2core

#include "engine/script/NativeLibrary.h"

namespace qv2core {

PNewValue makeNativeLibrary(std::initializer_list<NativeEntry> entries)
{
    PNewValue library;
    library.CMap();
    for (NativeEntry const& entry : entries)
        library[entry.name] = Function2::Create(entry.function, entry.parameters);
    library.setClosed(true);
    return library;
}

PNewValue plainText(std::string text)
{
    Register owned;
    owned.data.text = new std::string(std::move(text));
    owned.setKind(K_TEXT);
    return PNewValue(owned);
}

} // namespace qv2core

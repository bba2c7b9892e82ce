#pragma once

#include "engine/script/Function2.h"
#include "engine/value/PNewValue.h"

#include <initializer_list>
#include <string>

namespace qv2core {

// One native function of a script library. Name and parameter text must be
// string literals: the library map keeps views of both.
struct NativeEntry {
    char const* name;
    Function2::Native function;
    char const* parameters;
    // For a function of one number: the same computation on the number. It
    // may change the library (each call finds its function again), but no
    // variable of a script: a loop of fused operations that calls it keeps
    // the variables it found across the call.
    Function2::NumberFunction direct = nullptr;
};

// A script library: a constant map of native function values under their
// script names, closed to new keys.
PNewValue makeNativeLibrary(std::initializer_list<NativeEntry> entries);

// Whether `target` is the library tree `lib` of the globals or a register
// inside it. Scripts arrive from other engines: none may change the library
// that every later script relies on.
bool inLibrary(Register const& target);
// Whether `map` is the library tree itself or one of the libraries in it
// (the maps `lib.X.Y` searches); cheaper than inLibrary.
bool isLibraryMap(Register const& map);

// A text value that stays a text even when it begins with ":": library
// results are data, never script code to compile.
PNewValue plainText(std::string text);

} // namespace qv2core

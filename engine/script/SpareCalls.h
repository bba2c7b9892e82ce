#pragma once

// Call elements of a plain call (a name path with whole-number arguments)
// kept whole when they are let go of, chain, path text and argument list
// included, so that the next plain call the thread builds takes one over
// and writes its path and numbers in place: a generated frame builds and
// lets go of a thousand and more such calls, a dozen blocks of memory each.
// Each thread keeps its own, no more than it built itself and a bounded
// number, freed when the thread ends. Builds with the address sanitiser keep
// none, as the node pool.

#include <cstddef>
#include <cstdint>

namespace qv2core {

class MacroVarCall;

namespace sparecalls {

// Most call elements one thread keeps.
inline constexpr std::size_t MaxKept = 4096;

// Keeps `call`, an element of a plain call's shape with nothing kept for
// it; false when it is not kept (the caller deletes it).
bool keep(MacroVarCall* call) noexcept;
// A kept call element, or null.
MacroVarCall* take() noexcept;

} // namespace sparecalls
} // namespace qv2core

#pragma once

// Call elements of a plain call (a name path with whole-number arguments)
// kept whole when they are let go of, chain, path text and argument list
// included, so that the next plain call the thread builds takes one over
// and writes its path and numbers in place: a generated frame builds and
// lets go of a thousand and more such calls, a dozen blocks of memory each.
// Each thread keeps its own, no more than it built itself and a bounded
// number, freed when the thread ends. Builds with the address sanitiser keep
// none, as the node pool.
//
// A block the call builder made is kept whole in the same way, one a
// thread, its statements in place: the next block built on the thread
// rewrites the calls it finds there in order (a live stream sends one
// frame after another of the same calls), so neither the build nor the
// release walks each call's memory.

#include <cstddef>
#include <cstdint>

namespace qv2core {

class MacroList;
class MacroVarCall;

namespace sparecalls {

// Most call elements one thread keeps.
inline constexpr std::size_t MaxKept = 4096;

// Keeps `call`, an element of a plain call's shape with nothing kept for
// it; false when it is not kept (the caller deletes it).
bool keep(MacroVarCall* call) noexcept;
// A kept call element, or null.
MacroVarCall* take() noexcept;

// Keeps `block`, a block the call builder made, of a list of no more than
// MaxKept statements, with nothing kept for it; false when it is not kept
// (the caller deletes it).
bool keepBlock(MacroList* block) noexcept;
// The kept block, or null.
MacroList* takeBlock() noexcept;

} // namespace sparecalls
} // namespace qv2core

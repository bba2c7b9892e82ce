#pragma once

#include <cstddef>
#include <cstdint>

// Bounds the script machine keeps for every run, so that no unit (compiled
// here or received from a peer) can exhaust memory or the engine thread's
// stack. A run that would pass one of them ends with an error value.
namespace qv2core::limits {

// Register slots of one virtual thread.
inline constexpr std::int32_t MaxStackSlots = 1 << 16;
// Compiled functions calling each other (a chain of suspended callers).
inline constexpr int MaxCallDepth = 1000;
// Direct runs started from inside other direct runs on one engine thread.
inline constexpr int MaxDirectNesting = 32;
// Containers nested in one copied value.
inline constexpr int MaxNesting = 200;
// Computed containers one scope keeps for its foreach loops.
inline constexpr std::size_t MaxHeldContainers = 1024;
// Bytes of one text built by "+" or "+=".
inline constexpr std::size_t MaxTextSize = std::size_t(16) << 20;
// Size of one copied or appended value: one unit per register, plus one per
// 16 bytes of text.
inline constexpr std::size_t MaxCopySize = std::size_t(1) << 20;

} // namespace qv2core::limits

#pragma once

// Wire constants of the gate framings, chosen once for every engine built
// from this code: engines that talk to each other must agree on them.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv2core {

// The 4-byte start marker in front of every engine object on a gate byte
// stream, written little-endian: 9A E2 51 C7. Its first byte is never the
// start of a UTF-8 character, so console text of a peer cannot hold it.
inline constexpr std::uint32_t GateMarker = 0xC751E29Au;

// The marker as the bytes it is on the wire (engines run on little-endian
// hosts, where the word's memory is its wire form).
inline std::string_view gateMarkerBytes()
{
    return {reinterpret_cast<char const*>(&GateMarker), 4};
}

// The most bytes one received object may take on the wire, and so the most
// a peer can make a receiver hold for one object. Values nested deeper than
// MaxSerialDepth (BaseSerialize.h) fail to read as well.
inline constexpr std::uint64_t MaxWireObjectBytes = std::uint64_t(16) << 20;

// Every datagram of the UDP gate opens with this many bytes: a random word
// drawn once per engine process, by which an engine knows its own datagrams
// when they come back (broadcasts, loopback) from whatever address.
inline constexpr std::size_t UdpEngineWordSize = 8;

} // namespace qv2core

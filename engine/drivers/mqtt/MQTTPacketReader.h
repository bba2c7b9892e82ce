#pragma once

#include "engine/drivers/mqtt/MQTTPacket.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace qv2core {

// Cuts a received byte stream into MQTT packets, however the bytes arrive:
// a packet may come in any number of pieces, and one piece may hold several
// packets. It buffers at most one packet, never more than `maxPacketBytes`,
// and never sets memory aside for a length it has only been told.
//
// A packet above the limit is skipped: its bytes are dropped as they come
// (only its first bytes are kept, so that a PUBLISH can still be
// acknowledged), and the stream goes on after it. A stream whose fixed
// header cannot be read (a remaining length of more than four bytes) is
// broken at once: the reader does not wait for bytes that would never make
// sense, and the connection must be dropped. A packet that is framed
// correctly but that the codec refuses is reported on its own; the stream
// goes on after it.
class MQTTPacketReader {
public:
    enum class Status {
        NeedMore, // the input is used up inside a packet
        Packet,   // one packet read
        Refused,  // one packet's bytes read, and the codec refused them
        Skipped,  // one packet above the limit passed over
        Broken,   // the stream cannot be read further; reset() to start over
    };
    struct Result {
        Status status;
        std::shared_ptr<MQTTPacket> packet; // with Packet
        // The packet's bytes, with Packet and Refused; with Skipped its
        // first bytes: the fixed header and up to SkippedHeadBytes more.
        std::string bytes;
        std::size_t skippedSize = 0; // with Skipped: the whole packet's size
    };

    // Engine objects travel in pieces far smaller than this; custom topics
    // and driver topics carry sensor readings and commands.
    static constexpr std::size_t DefaultMaxPacketBytes = std::size_t(16) << 20;
    // The largest packet the wire format can describe.
    static constexpr std::size_t MaxPacketBytes = 1 + 4 + MQTTPacket::MaxRemainingLength;
    // Of a skipped packet: enough for a PUBLISH's topic and identifier
    // (within the limit).
    static constexpr std::size_t SkippedHeadBytes = 2 + 65535 + 2;

    explicit MQTTPacketReader(std::size_t maxPacketBytes = DefaultMaxPacketBytes);

    // Takes bytes from the front of `input` up to the end of the next
    // packet and reads that packet at protocol `level`. With NeedMore and
    // Broken the input is used up; otherwise it holds the bytes after the
    // packet.
    Result read(std::string_view& input, std::uint8_t level);
    // The same without the codec: `packet` shows the bytes of the next whole
    // packet (status Packet), or the kept head of a skipped one (status
    // Skipped, its size in `skippedSize`). A packet that lies whole in the
    // input is shown where it stands there, one that came in pieces in the
    // reader's buffer; either way the view holds until the next call (and
    // while the input's bytes live).
    Status take(std::string_view& input, std::string_view& packet, std::size_t* skippedSize = nullptr);

    // Drops buffered bytes and a broken state, for a new connection.
    void reset();
    bool broken() const { return isBroken; }
    // Bytes held of a packet not yet complete.
    std::size_t buffered() const { return handedOut ? 0 : buffer.size(); }

private:
    std::size_t const limit;
    std::string buffer;
    std::size_t expected = 0; // the whole packet's size once its header is read
    std::size_t skipping = 0;  // the size of the packet being skipped
    std::size_t skipLeft = 0;  // its bytes after the head still to drop
    bool isBroken = false;
    bool handedOut = false; // the buffer holds the packet the last call showed
};

} // namespace qv2core

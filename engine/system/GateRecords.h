#pragma once

// Small records that travel over gates like any engine object. Both their
// forms give the same body bytes, so they travel in either gate framing.

#include "engine/value/IOObject.h"
#include "engine/value/PNewValue.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qv2core {

inline constexpr unsigned int GateCommandUID = 17;
inline constexpr unsigned int StreamDataUID = 18;

// A command between the two ends of a gate. Body: the command (u16), a flag
// byte, and the text only when the flag is set.
class GateCommand : public IOObject {
public:
    // Commands every gate answers itself: a peer that hears nothing from
    // the other end asks with Probe whether it is still there, and the
    // other end answers with ProbeAnswer.
    static constexpr std::uint16_t Probe = 1;
    static constexpr std::uint16_t ProbeAnswer = 2;

    void toIOCon(IOCon& connection) const override;
    void fromIOCon(IOCon& connection, bool flag) override;
    BaseSerialize* getSerializer(bool const& flag) override;

    std::uint16_t command = 0;
    std::optional<std::string> text;
};

// Bytes a stream produced, handed on to the host. Body: the data as a text;
// `idf`, the peer it came from, is set by the receiving gate and not sent.
class StreamData : public IOObject {
public:
    StreamData() = default;
    explicit StreamData(std::string bytes) : data(std::move(bytes)) {}

    void toIOCon(IOCon& connection) const override;
    void fromIOCon(IOCon& connection, bool flag) override;
    BaseSerialize* getSerializer(bool const& flag) override;
    // Writes the data bytes.
    void ostrOpHelper(std::ostream& stream, unsigned short const& level) const override;

    std::optional<std::string> data;
    std::string idf;
    // Set on the pieces of a forwarded log (not sent): sending one must not
    // feed the log it carries.
    bool forwardedLog = false;
};

// A call of an executable value with arguments. Body: the function, then the
// arguments, both in the value form.
class SysCall : public IOObject {
public:
    void toIOCon(IOCon& connection) const override;
    void fromIOCon(IOCon& connection, bool flag) override;
    BaseSerialize* getSerializer(bool const& flag) override;

    PNewValue arguments;
    PNewValue function;
};

} // namespace qv2core

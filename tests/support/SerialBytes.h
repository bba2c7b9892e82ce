#pragma once

// Driving serialisers and stream connections from tests: bytes in and out,
// with the buffer cut wherever a test wants.

#include "engine/value/BaseSerialize.h"
#include "engine/value/IOObject.h"
#include "engine/value/PNewValue.h"

#include <memory>
#include <string>
#include <vector>

namespace qvtest {

// Bytes from hexadecimal pairs, blanks ignored: "19 01 00".
std::string bytes(std::string const& hex);
// Upper-case hexadecimal pairs separated by blanks.
std::string hex(std::string const& bytes);

// Everything the serialiser writes, in buffers of `chunk` bytes (the last
// call must report completion). Deletes the serialiser.
std::string writeChunks(qv2core::BaseSerialize* serializer, std::size_t chunk = 1 << 20);
// The same with the first buffers ending at the positions in `cuts`
// (ascending) and one large buffer after the last.
std::string writeCut(qv2core::BaseSerialize* serializer, std::vector<std::size_t> const& cuts);

// Feeds `input` to the serialiser, cut before each position in `cuts`
// (ascending): how many bytes it consumed before reporting completion (-1
// when it never did) and whether it failed. Deletes the serialiser.
struct ReadOutcome {
    long long consumed = -1;
    bool failed = false;
};
ReadOutcome readCut(qv2core::BaseSerialize* serializer, std::string const& input,
                    std::vector<std::size_t> const& cuts = {});

// The buffer form of a value, and a value read back from it.
std::string bufferForm(qv2core::PNewValue const& value, std::size_t chunk = 1 << 20);
qv2core::PNewValue fromBufferForm(std::string const& input, std::vector<std::size_t> const& cuts = {});

// The stream form of a value or an object body, and a value read back.
std::string streamForm(qv2core::IOObject const& object);
qv2core::PNewValue fromStreamForm(std::string const& input);

// The object form (class UID, then body) in either way.
std::string objectBufferForm(std::shared_ptr<qv2core::IOObject> object, std::size_t chunk = 1 << 20);
std::shared_ptr<qv2core::IOObject> objectFromBufferForm(std::string const& input,
                                                        std::vector<std::size_t> const& cuts = {});
std::string objectStreamForm(std::shared_ptr<qv2core::IOObject> const& object);

} // namespace qvtest

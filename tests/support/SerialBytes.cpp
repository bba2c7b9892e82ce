/*
 * Turns values and objects into byte strings and back for tests, in the buffer form of the
 * serializers and the stream form of IOCon. The buffer functions all go through writeChunks or
 * readCut, which feed a serializer piece by piece and check that it asks for more only when the
 * current piece is used up. Most mismatches are recorded as non-fatal test failures, so the caller
 * still gets a result to compare.
 */
#include "tests/support/SerialBytes.h"

#include "engine/value/IOCon.h"
#include "engine/value/ValueSerializer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

namespace qvtest {

using namespace qv2core;

// Expects hexadecimal digits in either case, with blanks anywhere: "1F 0a" gives the two bytes 31
// and 10.
std::string bytes(std::string const& hexText)
{
    std::string out;
    int high = -1;
    for (char c : hexText) {
        if (c == ' ')
            continue;
        int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
        if (high < 0) {
            high = digit;
        } else {
            out.push_back(static_cast<char>(high * 16 + digit));
            high = -1;
        }
    }
    return out;
}

std::string hex(std::string const& raw)
{
    static char const digits[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: as a negative char, the byte F0 would give a negative index into
    // `digits`.
    for (unsigned char c : raw) {
        if (!out.empty())
            out.push_back(' ');
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Takes ownership of the serializer. `chunk` must be at least 1, or the writer never gets room to
// move on.
std::string writeChunks(BaseSerialize* serializer, std::size_t chunk)
{
    std::unique_ptr<BaseSerialize> owner(serializer);
    std::string out;
    std::vector<char> buffer(chunk);
    // The bound of 67,108,864 calls turns a writer that never finishes into a test failure instead
    // of a hang.
    for (int calls = 0; calls < (1 << 26); ++calls) {
        unsigned long used = 0;
        bool more = serializer->toBuffer(buffer.data(), chunk, used);
        EXPECT_LE(used, chunk);
        out.append(buffer.data(), used);
        if (!more)
            return out;
        EXPECT_EQ(used, chunk) << "a writer may only ask for more room once the buffer is full";
    }
    ADD_FAILURE() << "writer never completed";
    return out;
}

// Takes ownership of the serializer. The cuts are ascending offsets into the output, not lengths.
std::string writeCut(BaseSerialize* serializer, std::vector<std::size_t> const& cuts)
{
    std::unique_ptr<BaseSerialize> owner(serializer);
    std::string out;
    std::size_t start = 0;
    std::vector<std::size_t> ends = cuts;
    // The last buffer has 1 MiB beyond the final cut. Cuts of 3 and 5 give buffers of 3, 2 and
    // 1,048,576 bytes.
    ends.push_back(start + (1 << 20) + (cuts.empty() ? 0 : cuts.back()));
    for (std::size_t end : ends) {
        std::vector<char> buffer(end - start);
        unsigned long used = 0;
        bool more = serializer->toBuffer(buffer.data(), buffer.size(), used);
        out.append(buffer.data(), used);
        if (!more)
            return out;
        EXPECT_EQ(used, buffer.size()) << "a writer may only ask for more room once the buffer is full";
        start = end;
    }
    ADD_FAILURE() << "writer never completed";
    return out;
}

// Takes ownership of the serializer. The cuts must ascend and stay within the input; if the reader
// still wants more after the last piece, the outcome keeps its initial values.
ReadOutcome readCut(BaseSerialize* serializer, std::string const& input, std::vector<std::size_t> const& cuts)
{
    std::unique_ptr<BaseSerialize> owner(serializer);
    ReadOutcome outcome;
    std::size_t start = 0;
    std::vector<std::size_t> ends = cuts;
    ends.push_back(input.size());
    for (std::size_t end : ends) {
        // Each piece arrives in a buffer of its own, as packets do.
        std::string piece = input.substr(start, end - start);
        unsigned long used = 0;
        bool more = serializer->fromBuffer(piece.data(), piece.size(), used);
        if (!more) {
            // `used` counts within the current piece, so `start` is added: with a cut at 3 and 2
            // bytes used of the second piece, 5 were consumed.
            outcome.consumed = static_cast<long long>(start + used);
            outcome.failed = serializer->hasFailed();
            return outcome;
        }
        EXPECT_EQ(used, piece.size()) << "a reader may only ask for more once it has used every byte";
        start = end;
    }
    return outcome;
}

std::string bufferForm(PNewValue const& value, std::size_t chunk)
{
    return writeChunks(const_cast<PNewValue&>(value).getSerializer(true), chunk);
}

PNewValue fromBufferForm(std::string const& input, std::vector<std::size_t> const& cuts)
{
    // Declared before the read because the serializer fills it in place; readCut has destroyed the
    // serializer by the time the value is returned.
    PNewValue value;
    ReadOutcome outcome = readCut(value.getSerializer(true), input, cuts);
    // Also fails when the reader stops early and leaves trailing bytes.
    EXPECT_EQ(outcome.consumed, static_cast<long long>(input.size())) << hex(input);
    EXPECT_FALSE(outcome.failed);
    return value;
}

std::string streamForm(IOObject const& object)
{
    std::stringstream stream;
    IOCon connection(stream);
    connection.writeObj(object);
    return stream.str();
}

PNewValue fromStreamForm(std::string const& input)
{
    std::stringstream stream(input);
    IOCon connection(stream);
    PNewValue value;
    value.fromIOCon(connection, true);
    EXPECT_FALSE(connection.readAborted) << hex(input);
    // Looks at the next byte in the buffer without taking it; the end marker means that the whole
    // input was read.
    EXPECT_EQ(stream.rdbuf()->sgetc(), std::char_traits<char>::eof()) << "bytes left unread in " << hex(input);
    return value;
}

std::string objectBufferForm(std::shared_ptr<IOObject> object, std::size_t chunk)
{
    return writeChunks(BaseSerialize::createSerializer(object, true), chunk);
}

std::shared_ptr<IOObject> objectFromBufferForm(std::string const& input, std::vector<std::size_t> const& cuts)
{
    // Starts out null; the reader creates the object and stores it here.
    std::shared_ptr<IOObject> object;
    ReadOutcome outcome = readCut(BaseSerialize::createSerializer(object, true), input, cuts);
    EXPECT_EQ(outcome.consumed, static_cast<long long>(input.size())) << hex(input);
    EXPECT_FALSE(outcome.failed);
    return object;
}

std::string objectStreamForm(std::shared_ptr<IOObject> const& object)
{
    std::stringstream stream;
    IOCon connection(stream);
    connection.writeObjPtr(object);
    return stream.str();
}

} // namespace qvtest

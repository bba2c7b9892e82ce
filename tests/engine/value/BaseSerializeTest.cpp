/*
 * Checks the bytes that serialisers from BaseSerialize::createSerializer produce and accept for
 * numbers, texts, lists and maps. Whole values go through writeChunks and readCut, while the
 * buffer tests call toBuffer and fromBuffer directly. Successive calls continue from the offset in
 * used, which the serialiser advances; a true result means the value is still incomplete, false
 * that it is complete.
 */
#include "engine/value/ValueSerializer.h"
#include "engine/value/PNewValue.h"
#include "tests/support/SerialBytes.h"

#include <gtest/gtest.h>

#include <list>

using namespace qv2core;
using namespace qvtest;

namespace {

// A chunk size of 1 hands the output over byte by byte, so each value must also survive being
// split at every position.
template <class T>
std::string written(T value)
{
    return hex(writeChunks(BaseSerialize::createSerializer(value, true), 1));
}

template <class T>
T readBack(std::string const& input)
{
    T value{};
    ReadOutcome outcome = readCut(BaseSerialize::createSerializer(value, true), input);
    // Bytes left unread fail here too. This cannot be an ASSERT, since GoogleTest allows those
    // only in functions returning void.
    EXPECT_EQ(outcome.consumed, static_cast<long long>(input.size()));
    return value;
}

TEST(BaseSerialize, NumbersAreTheirLittleEndianBytes)
{
    EXPECT_EQ(written<unsigned short>(0x1234), "34 12");
    EXPECT_EQ(written<unsigned int>(1), "01 00 00 00");
    EXPECT_EQ(written<int>(-1), "FF FF FF FF");
    EXPECT_EQ(written<short>(-2), "FE FF");
    EXPECT_EQ(written<unsigned char>(0xAB), "AB");
    EXPECT_EQ(written<unsigned long long>(0x0102030405060708ull), "08 07 06 05 04 03 02 01");
    EXPECT_EQ(written<long long>(-2), "FE FF FF FF FF FF FF FF");
    EXPECT_EQ(written<float>(0.5f), "00 00 00 3F");
    EXPECT_EQ(written<double>(1.0), "00 00 00 00 00 00 F0 3F");
    EXPECT_EQ(written<bool>(true), "01");
    EXPECT_EQ(written<bool>(false), "00");

    EXPECT_EQ(readBack<unsigned short>(bytes("34 12")), 0x1234);
    EXPECT_EQ(readBack<int>(bytes("FE FF FF FF")), -2);
    EXPECT_EQ(readBack<double>(bytes("00 00 00 00 00 00 F0 3F")), 1.0);
    // Reading accepts more than writing produces: true is written as 01, yet 02 also reads as
    // true.
    EXPECT_TRUE(readBack<bool>(bytes("02")));
    EXPECT_FALSE(readBack<bool>(bytes("00")));
}

TEST(BaseSerialize, TextResumesInsideItsLength)
{
    std::string text = "abc";
    std::unique_ptr<BaseSerialize> writer(BaseSerialize::createSerializer(text, true));
    char first[3];
    unsigned long used = 0;
    // Seven bytes are due, four of length and three of text. Only three fit here, so the length
    // itself is cut and its fourth byte must open the next buffer.
    EXPECT_TRUE(writer->toBuffer(first, sizeof first, used));
    EXPECT_EQ(used, 3u);
    EXPECT_EQ(hex(std::string(first, 3)), "03 00 00");

    char second[10];
    used = 0;
    EXPECT_FALSE(writer->toBuffer(second, sizeof second, used));
    EXPECT_EQ(used, 4u);
    EXPECT_EQ(hex(std::string(second, 4)), "00 61 62 63");

    // Once complete, further calls neither write nor ask for room.
    used = 0;
    EXPECT_FALSE(writer->toBuffer(second, sizeof second, used));
    EXPECT_EQ(used, 0u);
}

TEST(BaseSerialize, FullBufferMovesNothing)
{
    std::string text = "abc";
    std::unique_ptr<BaseSerialize> writer(BaseSerialize::createSerializer(text, true));
    char buffer[4];
    // Starting with used equal to the buffer size leaves no room. The answer is true because work
    // remains, and used must not move.
    unsigned long used = 4;
    EXPECT_TRUE(writer->toBuffer(buffer, 4, used));
    EXPECT_EQ(used, 4u);

    std::string target;
    std::unique_ptr<BaseSerialize> reader(BaseSerialize::createSerializer(target, true));
    std::string input = bytes("03 00 00 00 61 62 63");
    used = input.size();
    EXPECT_TRUE(reader->fromBuffer(input.data(), input.size(), used));
    EXPECT_EQ(used, input.size());
}

TEST(BaseSerialize, OneTextReaderReadsTextsInTurn)
{
    std::string target;
    std::unique_ptr<BaseSerialize> reader(BaseSerialize::createSerializer(target, true));
    // Three texts of 6, 5 and 4 bytes lie back to back. Each call stops at the end of one text, so
    // used goes to 6, 11 and 15.
    std::string input = bytes("02 00 00 00 61 62 01 00 00 00 7A 00 00 00 00");
    unsigned long used = 0;
    EXPECT_FALSE(reader->fromBuffer(input.data(), input.size(), used));
    EXPECT_EQ(target, "ab");
    EXPECT_FALSE(reader->fromBuffer(input.data(), input.size(), used));
    EXPECT_EQ(target, "z");
    EXPECT_FALSE(reader->fromBuffer(input.data(), input.size(), used));
    EXPECT_EQ(target, "");
    EXPECT_EQ(used, input.size());
}

TEST(BaseSerialize, Containers)
{
    std::list<std::string> names{"a", "*b"};
    EXPECT_EQ(hex(writeChunks(BaseSerialize::createSerializer(names, true), 2)),
              "02 00 00 00 01 00 00 00 61 02 00 00 00 2A 62");
    auto readNames = readBack<std::list<std::string>>(bytes("02 00 00 00 01 00 00 00 61 02 00 00 00 2A 62"));
    EXPECT_EQ(readNames, names);

    std::list<std::string> noNames;
    EXPECT_EQ(hex(writeChunks(BaseSerialize::createSerializer(noNames, true))), "00 00 00 00");
    StrMap noEntries;
    EXPECT_EQ(hex(writeChunks(BaseSerialize::createSerializer(noEntries, true))), "00 00 00 00");
    RegList noElements;
    EXPECT_EQ(hex(writeChunks(BaseSerialize::createSerializer(noElements, true))), "00 00 00 00");

    // Constant maps are written like maps; reading needs owned keys.
    PNewValue constant;
    // b is inserted first, yet a is written first: entries come out in key order. Each is the key
    // as a text, then the value, here 01 01 for 1 and 01 02 for 2.
    constant.CMap()["b"] = PNewValue(2u).invalidate();
    constant.CMap()["a"] = PNewValue(1u).invalidate();
    EXPECT_EQ(hex(writeChunks(BaseSerialize::createSerializer(constant.CMap(), true))),
              "02 00 00 00 01 00 00 00 61 01 01 01 00 00 00 62 01 02");
    ReadOutcome refused = readCut(BaseSerialize::createSerializer(constant.CMap(), true), bytes("00 00 00 00"));
    EXPECT_TRUE(refused.failed);

    BaseSerialize* given = BaseSerialize::createSerializer(names, true);
    // A pointer that already is a serialiser comes back unchanged, so there is one object and one
    // delete.
    EXPECT_EQ(BaseSerialize::createSerializer(given, true), given);
    delete given;
}

TEST(BaseSerialize, BufCopy)
{
    char source[4] = {1, 2, 3, 4};
    char destination[4] = {};
    // The result is the smaller of the two sizes, or 0 when that is not positive, so -3 with 4
    // copies nothing. With 2 and 4, two bytes move and destination[2] keeps its zero.
    EXPECT_EQ(bufCopy(destination, source, 0, 4), 0);
    EXPECT_EQ(bufCopy(destination, source, -3, 4), 0);
    EXPECT_EQ(bufCopy(destination, source, 3, 2), 2);
    EXPECT_EQ(bufCopy(destination, source, 2, 4), 2);
    EXPECT_EQ(destination[1], 2);
    EXPECT_EQ(destination[2], 0);
}

TEST(BaseSerializeDeathTest, BorrowedTextCannotBeRead)
{
    std::string_view view = "abc";
    EXPECT_DEATH(
        {
            std::unique_ptr<BaseSerialize> reader(BaseSerialize::createSerializer(view, true));
            unsigned long used = 0;
            reader->fromBuffer("x", 1, used);
        },
        "StringView serialize in abort");
}

} // namespace

#include "engine/value/ClassStruct2.h"
#include "engine/value/PNewValue.h"
#include "tests/support/SerialBytes.h"

#include <gtest/gtest.h>

#include <list>

using namespace qv2core;
using namespace qvtest;

namespace {

struct Record {
    int number = 0;
    std::string text;
    std::list<std::string> names;
    PNewValue value;
    bool flag = false;
    unsigned char small = 0;
};

using RecordStruct = ClassStruct2<Record, int, std::string, std::list<std::string>, PNewValue, bool, unsigned char>;

BaseSerialize* serializerOf(Record& r)
{
    return new RecordStruct(true, r.number, r.text, r.names, r.value, r.flag, r.small);
}

Record sample()
{
    Record r;
    r.number = -2;
    r.text = "ab";
    r.names = {"x"};
    r.value = PNewValue(300u);
    r.flag = true;
    r.small = 9;
    return r;
}

char const* const sampleBytes = "FE FF FF FF 02 00 00 00 61 62 01 00 00 00 01 00 00 00 78 02 2C 01 01 09";

TEST(ClassStruct2, FieldsFollowEachOtherWithNothingBetween)
{
    Record r = sample();
    std::string whole = writeChunks(serializerOf(r));
    EXPECT_EQ(hex(whole), sampleBytes);
    for (std::size_t chunk = 1; chunk <= whole.size(); ++chunk)
        EXPECT_EQ(writeChunks(serializerOf(r), chunk), whole) << chunk;

    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        Record read;
        ReadOutcome outcome = readCut(serializerOf(read), whole, {cut});
        EXPECT_EQ(outcome.consumed, static_cast<long long>(whole.size()));
        EXPECT_EQ(writeChunks(serializerOf(read)), whole) << cut;
    }
}

TEST(ClassStruct2, CompleteStaysComplete)
{
    Record r = sample();
    std::unique_ptr<BaseSerialize> writer(serializerOf(r));
    char buffer[64];
    unsigned long used = 0;
    EXPECT_FALSE(writer->toBuffer(buffer, sizeof buffer, used));
    unsigned long end = used;
    EXPECT_FALSE(writer->toBuffer(buffer, sizeof buffer, used));
    EXPECT_EQ(used, end);

    // An object whose last byte is the buffer's last reports completion.
    std::unique_ptr<BaseSerialize> exact(serializerOf(r));
    used = 0;
    EXPECT_FALSE(exact->toBuffer(buffer, end, used));
}

TEST(ClassStruct2, SerializerFieldIsTakenOver)
{
    using WithBody = ClassStruct2<Record, BaseSerialize*, unsigned int>;
    std::uint32_t before = BaseSerialize::bCount.load();
    {
        PNewValue body("hi");
        unsigned int word = 7;
        BaseSerialize* bodyWriter = body.getSerializer(true);
        EXPECT_EQ(hex(writeChunks(new WithBody(true, bodyWriter, word), 3)), "16 02 00 00 00 68 69 07 00 00 00");

        // One that never runs releases its serialiser field with itself.
        BaseSerialize* unused = body.getSerializer(true);
        WithBody idle(true, unused, word);
    }
    EXPECT_EQ(BaseSerialize::bCount.load(), before);
}

TEST(ClassStruct2, AFailedFieldEndsTheObject)
{
    Record read;
    // The value field announces a text beyond the limit.
    std::string input = bytes("01 00 00 00 00 00 00 00 00 00 00 00 16 FF FF FF FF 01 09");
    ReadOutcome outcome = readCut(serializerOf(read), input);
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.consumed, 17);
    EXPECT_FALSE(read.flag);
}

} // namespace

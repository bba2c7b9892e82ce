/*
 * Checks ClassStruct2, which joins several fields into one object whose bytes are the fields'
 * bytes in order. A Record is written and read with splits at every position; further tests cover
 * completion, ownership of serialiser fields, a failure in the middle and the decode budget.
 * serializerOf works on the fields of the Record it is given, so that Record must outlive the
 * serialiser.
 */
#include "engine/value/ClassStruct2.h"
#include "engine/value/DecodeBudget.h"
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

// Field by field: 4 bytes for -2, 6 for the text, 9 for the list of one name, 3 for the value,
// then one each for flag and small, 24 in all. The value 300 is 0x012C, hence 2C 01 after its
// leading 02.
char const* const sampleBytes = "FE FF FF FF 02 00 00 00 61 62 01 00 00 00 01 00 00 00 78 02 2C 01 01 09";

TEST(ClassStruct2, FieldsFollowEachOtherWithNothingBetween)
{
    Record r = sample();
    std::string whole = writeChunks(serializerOf(r));
    EXPECT_EQ(hex(whole), sampleBytes);
    for (std::size_t chunk = 1; chunk <= whole.size(); ++chunk)
        EXPECT_EQ(writeChunks(serializerOf(r), chunk), whole) << chunk;

    // Cuts fall inside the longer fields as well as between fields. The result is compared by
    // writing it again, as Record has no equality operator.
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
    // Here end is 24, exactly the object's size, so a full buffer alone must not be taken as a
    // sign of more to come.
    EXPECT_FALSE(exact->toBuffer(buffer, end, used));
}

TEST(ClassStruct2, SerializerFieldIsTakenOver)
{
    using WithBody = ClassStruct2<Record, BaseSerialize*, unsigned int>;
    std::uint32_t before = BaseSerialize::bCount.load();
    {
        PNewValue body("hi");
        unsigned int word = 7;
        // No delete follows for this pointer, because the struct owns it once constructed. The
        // count is compared after the block, when idle and its field are gone as well.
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
    // Number, text length and list count take 4 bytes each, the value's leading byte 1 and its
    // length 4, which makes 17. The 01 meant for flag is not reached, so flag stays false.
    EXPECT_EQ(outcome.consumed, 17);
    EXPECT_FALSE(read.flag);
}

// A text field lying whole in the buffer is read without a serialiser of its
// own; it must end, fail and take from the decode budget exactly as when the
// bytes arrive one at a time.
TEST(ClassStruct2, TextFieldReadsTheSameWholeOrByteByByte)
{
    using TextThenWord = ClassStruct2<Record, std::string, unsigned int>;
    // A consumed of -1 stands for input that ends before the object does. The text is compared
    // only for cases that do not fail.
    struct Case {
        char const* what;
        std::string input;
        std::uint64_t wire; // 0: the input's length
        std::uint64_t memory;
        bool failed;
        long long consumed;
        std::string text;
    };
    std::string const hello = bytes("05 00 00 00 68 65 6C 6C 6F 07 00 00 00");
    // hello announces 5 bytes: a memory budget of 4 is refused right after the 4 length bytes,
    // while 5 lets all 13 through. The unfinished text announces 9, and its wire budget of 13
    // covers 4 + 9, so it ends as incomplete and not as a failure.
    Case const cases[] = {
        {"text and word", hello, 0, DecodeBudget::MaxMemory, false, 13, "hello"},
        {"empty text", bytes("00 00 00 00 07 00 00 00"), 0, DecodeBudget::MaxMemory, false, 8, ""},
        {"memory runs out", hello, 0, 4, true, 4, ""},
        {"memory just enough", hello, 0, 5, false, 13, "hello"},
        {"beyond the text limit", bytes("FF FF FF FF 07 00 00 00"), 0, DecodeBudget::MaxMemory, true, 4, ""},
        {"text longer than the input", bytes("09 00 00 00 68 65"), 13, DecodeBudget::MaxMemory, false, -1, "he"},
        {"more bytes than the peer may send", hello, 4, DecodeBudget::MaxMemory, true, 4, ""},
    };
    for (Case const& c : cases) {
        std::vector<std::size_t> everyByte;
        for (std::size_t i = 1; i < c.input.size(); ++i)
            everyByte.push_back(i);
        for (auto const& cuts : {std::vector<std::size_t>{}, everyByte}) {
            // Reading spends the budget, so each run gets its own.
            DecodeBudget budget(c.wire ? c.wire : c.input.size(), c.memory);
            DecodeBudget::Scope scope(budget);
            Record read;
            read.text = "old";
            unsigned int word = 0;
            ReadOutcome outcome = readCut(new TextThenWord(true, read.text, word), c.input, cuts);
            SCOPED_TRACE(std::string(c.what) + (cuts.empty() ? ", whole" : ", byte by byte"));
            EXPECT_EQ(outcome.failed, c.failed);
            EXPECT_EQ(outcome.consumed, c.consumed);
            if (!c.failed) {
                EXPECT_EQ(read.text, c.text);
            }
            // word follows the text, so it becomes 7 only if the whole object was read.
            EXPECT_EQ(word, c.consumed > 0 && !c.failed ? 7u : 0u);
        }
    }
}

} // namespace

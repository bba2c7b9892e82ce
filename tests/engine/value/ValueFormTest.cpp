#include "engine/assembly/RegisterLib.h"
#include "engine/script/Function2.h"
#include "engine/system/DriverStub.h"
#include "engine/value/DecodeBudget.h"
#include "engine/value/DeferredRelease.h"
#include "engine/value/Error.h"
#include "engine/value/IOCon.h"
#include "engine/value/ValueSerializer.h"
#include "tests/support/SerialBytes.h"
#include "tests/support/ValueBuilders.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <sstream>

using namespace qv2core;
using namespace qvtest;

namespace {

class ValueForm : public ::testing::Test {
protected:
    void SetUp() override { registerLib(); }
};

PNewValue sharedValue(PNewValue content)
{
    auto object = std::make_shared<PNewValue>(std::move(content));
    return PNewValue(object);
}

struct Golden {
    char const* name;
    std::function<PNewValue()> make;
    char const* bytes;
};

std::vector<Golden> const goldens = {
    {"true", [] { return PNewValue(true); }, "00 01"},
    {"false", [] { return PNewValue(false); }, "00 00"},
    {"empty", [] { return PNewValue(); }, "38"},
    {"uint8", [] { return PNewValue(200u); }, "01 C8"},
    {"uint16", [] { return PNewValue(300u); }, "02 2C 01"},
    {"uint32", [] { return PNewValue(70000u); }, "03 70 11 01 00"},
    {"uint64", [] { return PNewValue(0x0102030405ull); }, "04 05 04 03 02 01 00 00 00"},
    {"int8", [] { return PNewValue(-2); }, "05 FE"},
    {"int16", [] { return PNewValue(-300); }, "06 D4 FE"},
    {"int32", [] { return PNewValue(-70000); }, "07 90 EE FE FF"},
    {"int64", [] { return PNewValue(-0x0102030405ll); }, "08 FB FB FC FD FE FF FF FF"},
    {"float", [] { return PNewValue(0.5); }, "09 00 00 00 3F"},
    {"double", [] { return PNewValue(0.1); }, "0A 9A 99 99 99 99 99 B9 3F"},
    {"text", [] { return PNewValue("abc"); }, "16 03 00 00 00 61 62 63"},
    {"empty text", [] { return PNewValue(""); }, "16 00 00 00 00"},
    {"empty map", [] { return PNewValue(V_MAP); }, "19 00 00 00 00"},
    {"empty array", [] { return PNewValue(V_ARRAY); }, "1A 00 00 00 00"},
    {"empty list", [] { return PNewValue(V_LIST); }, "1B 00 00 00 00"},
    {"map", [] { return mapOf({{"abc", PNewValue(1u)}}); }, "19 01 00 00 00 03 00 00 00 61 62 63 01 01"},
    {"map key order", [] { return mapOf({{"b", PNewValue(1u)}, {"ab", PNewValue(2u)}, {"a", PNewValue(3u)}}); },
     "19 03 00 00 00 01 00 00 00 61 01 03 02 00 00 00 61 62 01 02 01 00 00 00 62 01 01"},
    {"constant map",
     [] {
         PNewValue constant;
         constant.CMap()["b"] = PNewValue(2u).invalidate();
         constant.CMap()["a"] = PNewValue(1u).invalidate();
         return constant;
     },
     "19 02 00 00 00 01 00 00 00 61 01 01 01 00 00 00 62 01 02"},
    {"array", [] { return arrayOf({PNewValue(1u), PNewValue("x")}); },
     "1A 02 00 00 00 01 01 16 01 00 00 00 78"},
    {"list", [] { return listOf({PNewValue(true), PNewValue()}); }, "1B 02 00 00 00 00 01 38"},
    {"shared value", [] { return sharedValue(PNewValue(5u)); }, "1E 00 00 00 00 01 05"},
    {"error", [] { return PNewValue(Error::Create(5, "bad")); }, "18 05 00 00 00 03 00 00 00 62 61 64"},
    {"ok", [] { return PNewValue(Error::Create(0, "")); }, "17 00 00 00 00 00 00 00 00"},
    {"extern function", [] { return PNewValue(Function2::Create(nullptr, "text")); },
     "33 04 00 00 00 74 65 78 74"},
};

// A value that nests every kind, with texts and containers long enough that
// cuts fall inside lengths, counts, keys and payloads.
PNewValue nestedSample()
{
    return mapOf({
        {"cfg", mapOf({{"port", PNewValue(8883u)}, {"host", PNewValue("broker.local")}, {"tls", PNewValue(true)}})},
        {"list", listOf({PNewValue(-70000), PNewValue(0.1), PNewValue(V_MAP), arrayOf({PNewValue("deep")})})},
        {"object", sharedValue(mapOf({{"inner", PNewValue(-2)}}))},
        {"status", PNewValue(Error::Create(2, "cannot add to const map"))},
        {"log", PNewValue(Function2::Create(nullptr, "text"))},
        {"", PNewValue()},
    });
}

// A map whose entries that only serialisers write (objects) or that their
// own serialisers write (executable elements, a compiled program among
// them) lie between plain ones, as in a message with its handlers.
PNewValue mixedEntriesSample()
{
    return mapOf({
        {"a", sharedValue(PNewValue(7u))},
        {"b", PNewValue("payload text")},
        {"c", mapOf({{"device", PNewValue("d")}, {"user", PNewValue("u")}})},
        {"d", PNewValue(Function2::Create(nullptr, "text"))},
        {"e", PNewValue(-3)},
        {"f", listOf({PNewValue("x"), sharedValue(PNewValue("y")), PNewValue(2u)})},
        {"g", PNewValue("me.result = 1").toExecCode(nullptr, false)},
        {"h", mapOf({{"onReceive", PNewValue("home.last = me.result").toExecCode(nullptr, false)}})},
    });
}

TEST_F(ValueForm, GoldenBytesInBothFormsAndBothDirections)
{
    for (Golden const& golden : goldens) {
        SCOPED_TRACE(golden.name);
        PNewValue value = golden.make();
        std::string expected = bytes(golden.bytes);
        EXPECT_EQ(hex(bufferForm(value)), golden.bytes);
        EXPECT_EQ(hex(streamForm(value)), golden.bytes);

        PNewValue fromBuffer = fromBufferForm(expected);
        PNewValue fromStream = fromStreamForm(expected);
        EXPECT_EQ(fromBuffer.Type(), value.Type());
        EXPECT_EQ(fromStream.Type(), value.Type());
        EXPECT_EQ(hex(bufferForm(fromBuffer)), golden.bytes);
        EXPECT_EQ(hex(streamForm(fromStream)), golden.bytes);
    }
}

TEST_F(ValueForm, EveryCutGivesTheOneBufferBytes)
{
    std::vector<PNewValue> samples;
    for (Golden const& golden : goldens)
        samples.push_back(golden.make());
    samples.push_back(nestedSample());
    samples.push_back(mixedEntriesSample());
    // Statements nested in statements, as a peer may send them: each link
    // of the chain is written by its element's own serialiser, and a buffer
    // too small for the whole chain must not have any link written twice.
    std::string const chain = std::string(200, char(V_CRITICAL)) + bytes("16 03 00 00 00 61 62 63");
    samples.push_back(fromBufferForm(chain));
    ASSERT_EQ(bufferForm(samples.back()), chain);

    for (PNewValue& value : samples) {
        std::string whole = bufferForm(value);
        SCOPED_TRACE(hex(whole));
        EXPECT_EQ(streamForm(value), whole);
        EXPECT_EQ(bufferForm(value, 1), whole);
        for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
            EXPECT_EQ(writeCut(value.getSerializer(true), {cut}), whole) << "write cut at " << cut;
            EXPECT_EQ(bufferForm(fromBufferForm(whole, {cut})), whole)
                << "read cut at " << cut;
        }
        std::vector<std::size_t> everyByte;
        for (std::size_t i = 1; i < whole.size(); ++i)
            everyByte.push_back(i);
        PNewValue byteByByte = fromBufferForm(whole, everyByte);
        EXPECT_EQ(bufferForm(byteByByte), whole);
    }
}

// A value many times larger than a packet, with objects, executable elements
// and a text longer than the writer's own staging among plain entries:
// written in packets of any size it gives the one-buffer bytes.
TEST_F(ValueForm, ALargeValueInSmallPacketsGivesTheOneBufferBytes)
{
    PNewValue large(V_LIST);
    for (int i = 0; i < 300; ++i) {
        large.List().push_back(mixedEntriesSample().invalidate());
        if (i == 150)
            large.List().push_back(PNewValue(std::string(150000, 't')).invalidate());
    }
    std::string const whole = bufferForm(large);
    ASSERT_GT(whole.size(), 3u << 16);
    for (std::size_t packet : {std::size_t{1}, std::size_t{7}, std::size_t{1024}, std::size_t{65537}}) {
        SCOPED_TRACE(packet);
        EXPECT_TRUE(bufferForm(large, packet) == whole);
    }
    EXPECT_TRUE(bufferForm(fromBufferForm(whole)) == whole);
}

// Blocks and calls nested in one another hundreds deep (a block's statements
// a block, a call's chain a call), written in packets smaller than the
// value: each level's element once tried whole and then by its serialiser
// must not try everything below it twice, or a few hundred bytes take
// longer than any reader waits.
TEST_F(ValueForm, ElementsNestedInElementsAreWrittenInSmallPacketsAtAnyDepth)
{
    std::string const block = bytes("2D");
    std::string const call = bytes("31");
    std::string const noName = bytes("00 00 00 00");
    struct Case {
        char const* name;
        std::string input;
    };
    auto nested = [&](int depth, bool alternate) {
        std::string head;
        std::string tail;
        for (int i = 0; i < depth; ++i) {
            bool const isCall = alternate && i % 2 == 1;
            head += isCall ? call : block;
            if (isCall)
                tail = noName + tail;
        }
        return head + bytes("1B 01 00 00 00 16 03 00 00 00 61 62 63") + tail;
    };
    std::vector<Case> const cases = {
        {"blocks", nested(200, false)},
        {"calls", std::string(200, call[0]) + bytes("38") + [&] {
             std::string names;
             for (int i = 0; i < 200; ++i)
                 names += noName;
             return names;
         }()},
        {"blocks and calls", nested(200, true)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        PNewValue const value = fromBufferForm(c.input);
        std::string const whole = bufferForm(value);
        ASSERT_EQ(hex(whole), hex(c.input));
        for (std::size_t packet : {std::size_t{7}, std::size_t{61}, std::size_t{1024}}) {
            SCOPED_TRACE(packet);
            EXPECT_EQ(hex(bufferForm(value, packet)), hex(whole));
        }
    }
}

// Values of several buffers go through a staging that the thread keeps for
// the next such value: whatever the value before left in it (its bytes
// staged and taken, staged and not taken, or not all staged when its writer
// was dropped), the next value written in packets gives its one-buffer
// bytes.
TEST_F(ValueForm, AValueAfterAnotherThatOutgrewItsBufferGivesItsOwnBytes)
{
    auto textMap = [](std::size_t length, char fill) {
        return mapOf({{"cmd", PNewValue("OTAUpload")}, {"data", PNewValue(std::string(length, fill))},
                      {"offset", PNewValue(4096u)}});
    };
    struct Case {
        char const* name;
        PNewValue value;
    };
    std::vector<Case> cases;
    cases.push_back({"a packet and a byte", textMap(1024, 'a')});
    cases.push_back({"a staging less a byte", textMap((std::size_t(64) << 10) - 60, 'b')});
    cases.push_back({"a staging and some", textMap((std::size_t(64) << 10) + 5, 'c')});
    cases.push_back({"three stagings", textMap(std::size_t(200) << 10, 'd')});
    cases.push_back({"nested entries", mixedEntriesSample()});
    std::vector<std::string> wholes;
    for (Case const& each : cases)
        wholes.push_back(bufferForm(each.value));

    // How the value before leaves the staging: written to its end; dropped
    // with bytes staged that no packet took, in its first staging or in a
    // later one.
    enum class Before { Finished, DroppedInItsFirstStaging, DroppedInALaterStaging };
    for (Before before : {Before::Finished, Before::DroppedInItsFirstStaging, Before::DroppedInALaterStaging})
        for (std::size_t first = 0; first < cases.size(); ++first)
            for (std::size_t second = 0; second < cases.size(); ++second) {
                SCOPED_TRACE(std::string(cases[first].name) + " then " + cases[second].name + ", before "
                             + std::to_string(static_cast<int>(before)));
                {
                    std::unique_ptr<BaseSerialize> writer(cases[first].value.getSerializer(true));
                    std::string packet(1000, '\0');
                    std::size_t const packets = before == Before::Finished                   ? std::size_t(-1)
                                                : before == Before::DroppedInItsFirstStaging ? 2
                                                                                             : 70;
                    for (std::size_t i = 0; i < packets; ++i) {
                        unsigned long used = 0;
                        if (!writer->toBuffer(packet.data(), static_cast<unsigned long>(packet.size()), used))
                            break;
                    }
                }
                EXPECT_TRUE(bufferForm(cases[second].value, 1000) == wholes[second]);
                EXPECT_TRUE(bufferForm(cases[second].value, 7) == wholes[second]);
            }
}

// Whole values in one buffer are read in one go and handed to the per-byte
// readers where a packet ends; the memory taken from a peer's budget must not
// depend on where the packets end.
TEST_F(ValueForm, BudgetRunsOutAtTheSameByteWhereverPacketsEnd)
{
    PNewValue sample = mapOf({
        {"a", arrayOf({PNewValue(1u), PNewValue("twenty characters xx"), listOf({PNewValue(V_MAP), PNewValue(0.5)})})},
        {"b", mapOf({{"k1", PNewValue(-3)}, {"k2", arrayOf({PNewValue(), PNewValue(true)})}})},
        {"c", sharedValue(listOf({PNewValue("in an object")}))},
        {"d", PNewValue("last")},
    });
    std::string whole = bufferForm(sample);
    auto readsWithin = [&](std::uint64_t memory, std::vector<std::size_t> const& cuts) {
        DecodeBudget budget(whole.size(), memory);
        DecodeBudget::Scope scope(budget);
        PNewValue value;
        ReadOutcome outcome = readCut(value.getSerializer(true), whole, cuts);
        return !outcome.failed && outcome.consumed == static_cast<long long>(whole.size()) &&
               bufferForm(value) == whole;
    };
    std::vector<std::size_t> everyByte;
    for (std::size_t i = 1; i < whole.size(); ++i)
        everyByte.push_back(i);
    // The least memory that reading byte by byte needs.
    std::uint64_t low = 0;
    std::uint64_t high = 1 << 20;
    ASSERT_TRUE(readsWithin(high, everyByte));
    while (low + 1 < high) {
        std::uint64_t middle = (low + high) / 2;
        (readsWithin(middle, everyByte) ? high : low) = middle;
    }
    EXPECT_TRUE(readsWithin(high, {}));
    EXPECT_FALSE(readsWithin(high - 1, {}));
    for (std::size_t cut = 1; cut < whole.size(); ++cut) {
        for (std::size_t second : {cut + 1, cut + 7, whole.size()}) {
            std::vector<std::size_t> cuts{cut};
            if (second < whole.size())
                cuts.push_back(second);
            EXPECT_TRUE(readsWithin(high, cuts)) << "cut at " << cut << ", " << second;
            EXPECT_FALSE(readsWithin(high - 1, cuts)) << "cut at " << cut << ", " << second;
        }
    }
}

// Arrays whose numbers (every width and kind) come in runs between texts,
// containers and empty values: wherever packets end and whatever memory the
// budget allows, a read ends alike (read as written, or refused where the
// budget runs out inside a run of numbers).
TEST_F(ValueForm, RunsOfNumbersInArraysReadAlikeAtEveryCutAndBudget)
{
    auto numbers = [](int seed) {
        return std::vector<PNewValue>{
            PNewValue(seed % 2 == 0),
            PNewValue(static_cast<unsigned>(200 + seed)),
            PNewValue(static_cast<unsigned>(300 + seed)),
            PNewValue(static_cast<unsigned>(70000 + seed)),
            PNewValue(static_cast<unsigned long long>(0x0102030405ull + seed)),
            PNewValue(-2 - seed),
            PNewValue(-300 - seed),
            PNewValue(-70000 - seed),
            PNewValue(static_cast<long long>(-0x0102030405ll - seed)),
            PNewValue(0.5 + seed),
            PNewValue(0.1 * seed + 0.01),
        };
    };
    auto arrayOfRuns = [&](std::vector<PNewValue> between) {
        PNewValue array(V_ARRAY);
        auto add = [&array](PNewValue& element) { RegisterCopy(array.Vector().emplace_back(), element); };
        int seed = 0;
        for (PNewValue& other : between) {
            for (PNewValue& number : numbers(seed++))
                add(number);
            add(other);
        }
        for (PNewValue& number : numbers(seed))
            add(number);
        return array;
    };
    struct Case {
        char const* name;
        PNewValue value;
    };
    Case const cases[] = {
        {"numbers alone", arrayOfRuns({})},
        {"between a text, an empty value and containers",
         arrayOfRuns({PNewValue("twenty characters xx"), PNewValue(), listOf({PNewValue(1u)}),
                      arrayOf({PNewValue(-1), PNewValue(2.5)})})},
        {"in a map's arrays", mapOf({{"a", arrayOfRuns({PNewValue("x")})}, {"b", arrayOfRuns({})}})},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const whole = bufferForm(c.value);
        auto read = [&whole](std::vector<std::size_t> const& cuts, std::uint64_t memory, std::string& form) {
            DecodeBudget budget(whole.size(), memory);
            DecodeBudget::Scope scope(budget);
            PNewValue value;
            ReadOutcome const outcome = readCut(value.getSerializer(true), whole, cuts);
            form = outcome.failed ? std::string() : bufferForm(value);
            return outcome;
        };
        std::vector<std::vector<std::size_t>> cutsOfCase{{}};
        std::vector<std::size_t> everyByte;
        for (std::size_t i = 1; i < whole.size(); ++i) {
            everyByte.push_back(i);
            cutsOfCase.push_back({i});
        }
        cutsOfCase.push_back(everyByte);
        std::string form;
        ASSERT_FALSE(read({}, DecodeBudget::MaxMemory, form).failed);
        ASSERT_EQ(form, whole);
        // The least memory the whole read needs, then budgets around it and
        // below, down to one that refuses the first run.
        std::uint64_t low = 0;
        std::uint64_t high = 1 << 20;
        while (low + 1 < high) {
            std::uint64_t const middle = (low + high) / 2;
            (read({}, middle, form).failed ? low : high) = middle;
        }
        for (std::uint64_t memory : {high, high - 1, high - 32, high / 2, high / 2 - 1, std::uint64_t{100}}) {
            std::string wholeForm;
            ReadOutcome const expected = read({}, memory, wholeForm);
            EXPECT_EQ(expected.failed, memory < high) << memory << " bytes";
            for (auto const& cuts : cutsOfCase) {
                ReadOutcome const outcome = read(cuts, memory, form);
                std::size_t const first = cuts.empty() ? 0 : cuts.front();
                EXPECT_EQ(outcome.failed, expected.failed) << memory << " bytes, first cut at " << first;
                // How many bytes a refused read counts depends on its packet.
                if (!expected.failed) {
                    EXPECT_EQ(outcome.consumed, expected.consumed) << memory << " bytes, first cut at " << first;
                }
                EXPECT_EQ(form, wholeForm) << memory << " bytes, first cut at " << first;
            }
        }
    }
}

// Numbers are stored straight into the room an array reserves when it is
// made and the array grown over them; beyond that room they are pushed on.
// Either way every element read holds its number and its kind alone (a flag
// bit of the room's places left in a tag would mark the element as gone),
// for arrays shorter than, as long as and longer than the room, read whole,
// in gate packets and byte by byte.
TEST_F(ValueForm, NumbersReadIntoAnArrayHoldTheirKindAloneAtAnyLength)
{
    auto numberAt = [](std::size_t i) {
        switch (i % 5) {
        case 0:
            return PNewValue(21.5 + 0.013 * static_cast<double>(i));
        case 1:
            return PNewValue(static_cast<double>(i));
        case 2:
            return PNewValue(-static_cast<int>(i) * 37);
        case 3:
            return PNewValue(static_cast<unsigned>(i));
        default:
            return PNewValue(i % 2 == 0);
        }
    };
    for (std::size_t length : {1u, 9u, 1023u, 1024u, 1025u, 2500u}) {
        PNewValue array(V_ARRAY);
        for (std::size_t i = 0; i < length; ++i) {
            PNewValue number = numberAt(i);
            RegisterCopy(array.Vector().emplace_back(), number);
        }
        std::string const whole = bufferForm(array);
        for (std::size_t packet : {whole.size(), std::size_t{1024}, std::size_t{1}}) {
            SCOPED_TRACE(std::to_string(length) + " numbers in packets of " + std::to_string(packet));
            std::vector<std::size_t> cuts;
            for (std::size_t at = packet; at < whole.size(); at += packet)
                cuts.push_back(at);
            PNewValue read;
            ReadOutcome const outcome = readCut(read.getSerializer(true), whole, cuts);
            ASSERT_FALSE(outcome.failed);
            ASSERT_EQ(read.kind(), K_ARRAY);
            RegVector const& elements = *read.data.array;
            ASSERT_EQ(elements.size(), length);
            for (std::size_t i = 0; i < length; ++i) {
                Register const& expected = (*array.data.array)[i];
                ASSERT_EQ(elements[i].tag, expected.kind()) << "element " << i;
                ASSERT_EQ(elements[i].data.u, expected.data.u) << "element " << i;
            }
        }
    }
}

// The room an array reserves as it is read is not marked vacated first: the
// numbers read are stored over it. Where the read leaves places of the room
// beyond the array's end (the packet ends inside the array, the budget
// refuses an element), those places hold the vacated tag all the same, so that a buffer
// the array leaves behind when it grows while releases are deferred owns
// nothing but what its elements moved away from.
TEST_F(ValueForm, RoomLeftBeyondAReadArrayHoldsOnlyVacatedPlaces)
{
    constexpr std::size_t count = 40;
    PNewValue array(V_ARRAY);
    for (std::size_t i = 0; i < count; ++i) {
        PNewValue element = i == 25 ? PNewValue("a text among the numbers") : PNewValue(0.013 + 0.1 * static_cast<double>(i));
        RegisterCopy(array.Vector().emplace_back(), element);
    }
    std::string const whole = bufferForm(array);
    std::size_t const textAt = 5 + 25 * 9;
    struct Case {
        char const* name;
        std::size_t firstPacket;
        std::uint64_t memory; // the decode budget's, none when 0
    };
    for (Case const& c : {Case{"cut inside the numbers", 5 + 17 * 9 + 4, 0}, Case{"cut inside the text", textAt + 7, 0},
                          Case{"cut before the text", textAt, 0}, Case{"refused by the budget", whole.size(), 600}}) {
        SCOPED_TRACE(c.name);
        // The heap block the array's room will be has held tags of storage.
        {
            std::allocator<Register> heap;
            Register* dirty = heap.allocate(count);
            for (std::size_t i = 0; i < count; ++i)
                dirty[i].tag = 0xE4;
            heap.deallocate(dirty, count);
        }
        DecodeBudget budget(whole.size(), c.memory);
        std::optional<DecodeBudget::Scope> budgeted;
        if (c.memory != 0)
            budgeted.emplace(budget);
        PNewValue read;
        std::unique_ptr<BaseSerialize> serializer(read.getSerializer(true));
        std::string const first = whole.substr(0, c.firstPacket);
        unsigned long used = 0;
        bool const more = serializer->fromBuffer(first.data(), first.size(), used);
        ASSERT_EQ(more, c.memory == 0);
        budgeted.reset();
        ASSERT_EQ(read.kind(), K_ARRAY);
        RegVector& elements = *read.data.array;
        ASSERT_LT(elements.size(), elements.capacity());
        for (std::size_t i = elements.size(); i < elements.capacity(); ++i)
            ASSERT_EQ(elements.data()[i].tag, TagVacatedBit) << "place " << i;
        // Grown out of its room while releases are deferred, the array
        // leaves its buffer parked; freeing that releases nothing twice.
        std::size_t const kept = elements.size();
        {
            DeferredRelease::Scope deferred;
            std::size_t const room = elements.capacity();
            while (elements.capacity() == room)
                elements.push_back(Register{});
            DeferredRelease::flush([] {});
        }
        // The last element may be the one the packet's end cut, not read yet.
        for (std::size_t i = 0; i < kept; ++i) {
            if (i + 1 == kept && elements[i].kind() == K_EMPTY)
                break;
            ASSERT_EQ(elements[i].kind(), (*array.data.array)[i].kind()) << "element " << i;
            if (elements[i].kind() == K_DOUBLE) {
                ASSERT_EQ(elements[i].data.d, (*array.data.array)[i].data.d) << "element " << i;
            }
        }
    }
}

TEST_F(ValueForm, ReadBackKeepsContent)
{
    PNewValue read = fromBufferForm(bufferForm(nestedSample()));
    EXPECT_EQ(static_cast<std::string>(read[":cfg.host"]), "broker.local");
    EXPECT_EQ(static_cast<int>(read[":object.inner"]), -2);
    EXPECT_EQ(static_cast<std::string>(read["status"]), "ErrorCode:2(cannot add to const map)");
    EXPECT_EQ(static_cast<std::string>(read["log"]), "extern(text)");
    EXPECT_EQ(read["object"].Type(), V_SHAREDPVAL);
}

TEST_F(ValueForm, WrittenAsWhatItStandsFor)
{
    PNewValue text("abc");
    PNewValue reference(&text);
    EXPECT_EQ(hex(bufferForm(reference)), "16 03 00 00 00 61 62 63");
    EXPECT_EQ(hex(streamForm(reference)), "16 03 00 00 00 61 62 63");

    // A share without an object has no class UID or body: it travels empty.
    PNewValue emptyShare(V_SHAREDPVAL);
    EXPECT_EQ(hex(bufferForm(emptyShare)), "38");
    EXPECT_EQ(hex(streamForm(emptyShare)), "38");
    PNewValue inMap = mapOf({{"a", emptyShare}, {"b", PNewValue(1u)}});
    EXPECT_EQ(static_cast<unsigned>(fromBufferForm(bufferForm(inMap))["b"]), 1u);

    PNewValue borrowed;
    borrowed.data.borrowed = "x";
    borrowed.setKind(K_BORROWED);
    EXPECT_EQ(hex(bufferForm(borrowed)), "38");

    PNewValue map = mapOf({{"k", PNewValue(1u)}});
    PNewValue iterator = map.begin();
    EXPECT_EQ(hex(bufferForm(iterator)), "1F");
    EXPECT_EQ(hex(streamForm(iterator)), "1F");

    PNewValue constant;
    constant.CMap()["k"] = PNewValue(1u).invalidate();
    std::string written = bufferForm(constant);
    EXPECT_EQ(written, bufferForm(map));
    PNewValue read = fromBufferForm(written);
    EXPECT_EQ(read.Indirect(false).kind(), K_MAP);
}

TEST_F(ValueForm, ReadingEdgeCases)
{
    // An unknown type byte is an empty value and consumes only itself.
    PNewValue unknown(5u);
    ReadOutcome outcome = readCut(unknown.getSerializer(true), bytes("C8 01 05"));
    EXPECT_EQ(outcome.consumed, 1);
    EXPECT_EQ(unknown.Type(), V_NONE);

    PNewValue fromTwo = fromBufferForm(bytes("00 02"));
    EXPECT_TRUE(static_cast<bool>(fromTwo));
    EXPECT_TRUE(static_cast<bool>(fromStreamForm(bytes("00 02"))));

    // A narrower number replaces every byte of a wider one.
    PNewValue wide(0xFFFFFFFFFFull);
    readCut(wide.getSerializer(true), bytes("02 34 12"));
    EXPECT_EQ(static_cast<unsigned long long>(wide), 0x1234ull);

    // A repeated key keeps the later value.
    PNewValue twice = fromBufferForm(bytes("19 02 00 00 00 01 00 00 00 78 01 01 01 00 00 00 78 01 02"));
    EXPECT_EQ(twice.Size(), 1u);
    EXPECT_EQ(static_cast<unsigned>(twice["x"]), 2u);
    EXPECT_EQ(static_cast<unsigned>(fromStreamForm(bytes("19 02 00 00 00 01 00 00 00 78 01 01 01 00 00 00 78 01 02"))["x"]), 2u);

    // A reader on a map entry clears it first and keeps its flag bits.
    PNewValue closed = mapOf({{"k", PNewValue("old")}});
    closed.setClosed(true);
    readCut(closed.getSerializer(true), bytes("01 07"));
    EXPECT_TRUE(closed.isClosed());
    EXPECT_EQ(static_cast<unsigned>(closed), 7u);
}

// Keys out of order or repeated (no writer of ours makes them, a peer may):
// the later value replaces the earlier one, whatever that held, wherever the
// packets end.
TEST_F(ValueForm, UnorderedAndRepeatedKeysReadAlikeAtEveryCut)
{
    struct Case {
        char const* name;
        std::string input;
        char const* canonical;
    };
    std::vector<Case> const cases = {
        {"descending keys", bytes("19 03 00 00 00 01 00 00 00 63 01 03 01 00 00 00 62 01 02 01 00 00 00 61 01 01"),
         "19 03 00 00 00 01 00 00 00 61 01 01 01 00 00 00 62 01 02 01 00 00 00 63 01 03"},
        {"text replaced by a number",
         bytes("19 02 00 00 00 01 00 00 00 78 16 11 00 00 00") + "a text of 17 byte" +
             bytes("01 00 00 00 78 01 05"),
         "19 01 00 00 00 01 00 00 00 78 01 05"},
        {"map replaced by a list after a later key",
         bytes("19 03 00 00 00 01 00 00 00 78 19 01 00 00 00 01 00 00 00 6B 16 01 00 00 00 76"
               " 01 00 00 00 79 01 01 01 00 00 00 78 1B 01 00 00 00 38"),
         "19 02 00 00 00 01 00 00 00 78 1B 01 00 00 00 38 01 00 00 00 79 01 01"},
        {"map replaced by a text",
         bytes("19 02 00 00 00 01 00 00 00 78 19 01 00 00 00 01 00 00 00 6B 16 01 00 00 00 76"
               " 01 00 00 00 78 16 01 00 00 00 77"),
         "19 01 00 00 00 01 00 00 00 78 16 01 00 00 00 77"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t cut = 0; cut <= c.input.size(); ++cut)
            EXPECT_EQ(hex(bufferForm(fromBufferForm(c.input, {cut}))), c.canonical) << "read cut at " << cut;
        EXPECT_EQ(hex(bufferForm(fromStreamForm(c.input))), c.canonical);
    }
}

// A map read with the entry count and first key of maps read before starts
// from their keys; what is read must show none of their keys or values, at
// any cut, whichever of their entries it leaves.
TEST_F(ValueForm, MapsLikeEarlierOnesReadAsWritten)
{
    PNewValue const earlier = mapOf({{"device", PNewValue("d")}, {"project", PNewValue("p")}, {"user", PNewValue("u")}});
    struct Case {
        char const* name;
        std::string input;
        std::string canonical;
    };
    auto form = [](PNewValue const& value) { return hex(bufferForm(value)); };
    PNewValue const otherValues =
        mapOf({{"device", PNewValue(7)}, {"project", mapOf({{"k", PNewValue("v")}})}, {"user", PNewValue()}});
    PNewValue const otherKey = mapOf({{"device", PNewValue("d")}, {"place", PNewValue("p")}, {"user", PNewValue("u")}});
    PNewValue const lastKeyOther =
        mapOf({{"device", PNewValue("d")}, {"project", PNewValue("p")}, {"zone", PNewValue("z")}});
    std::vector<Case> const cases = {
        {"other values", bufferForm(otherValues), form(otherValues)},
        {"another middle key", bufferForm(otherKey), form(otherKey)},
        {"another last key", bufferForm(lastKeyOther), form(lastKeyOther)},
        {"a repeated key",
         bytes("19 03 00 00 00 06 00 00 00") + "device" + bytes("01 01 06 00 00 00") + "device" +
             bytes("01 02 04 00 00 00") + "user" + bytes("01 03"),
         hex(bytes("19 02 00 00 00 06 00 00 00") + "device" + bytes("01 02 04 00 00 00") + "user" + bytes("01 03"))},
        {"the same map", bufferForm(earlier), form(earlier)},
    };
    std::string const earlierForm = bufferForm(earlier);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
            for (int i = 0; i < 2; ++i)
                ASSERT_EQ(form(fromBufferForm(earlierForm)), form(earlier));
            EXPECT_EQ(form(fromBufferForm(c.input, {cut})), c.canonical) << "read cut at " << cut;
            // Read again and again, such a map takes the place of the earlier
            // one's keys, which must still read as written afterwards.
            EXPECT_EQ(form(fromBufferForm(c.input)), c.canonical);
            EXPECT_EQ(form(fromBufferForm(c.input)), c.canonical);
        }
    }
}

// A map read again with the keys of one read before is filled entry by entry
// along a copy of their tree, each next entry found by a walk of the tree's
// links: for maps of every size a kept shape has (so trees of every form and
// depth), every entry must take its own key's value, up to the last, also when
// a key partway or the last one is not the shape's.
TEST_F(ValueForm, MapsReadAlongTheTreeOfEarlierKeysReadAsWritten)
{
    auto mapOfKeys = [](std::size_t count, std::size_t otherAt) {
        PNewValue map(V_MAP);
        for (std::size_t i = 0; i < count; ++i) {
            std::string const key = (i == otherAt ? "x" : "k") + std::to_string(10 + i);
            PNewValue value = i % 2 == 0 ? PNewValue("value " + key) : PNewValue(static_cast<unsigned>(i));
            map.SMap()[key].adopt(value.invalidate());
        }
        return map;
    };
    auto form = [](PNewValue const& value) { return hex(bufferForm(value)); };
    constexpr std::size_t None = ~std::size_t{0};
    for (std::size_t count = 1; count <= 16; ++count) {
        PNewValue const earlier = mapOfKeys(count, None);
        std::string const earlierForm = bufferForm(earlier);
        for (std::size_t otherAt : {None, count / 2, count - 1}) {
            SCOPED_TRACE(std::to_string(count) + " entries, the key not the shape's at " +
                         (otherAt == None ? std::string("none") : std::to_string(otherAt)));
            PNewValue const value = mapOfKeys(count, otherAt);
            std::string const input = bufferForm(value);
            for (int i = 0; i < 3; ++i)
                ASSERT_EQ(form(fromBufferForm(earlierForm)), form(earlier));
            EXPECT_EQ(form(fromBufferForm(input)), form(value));
            EXPECT_EQ(form(fromBufferForm(input, {input.size() / 2})), form(value));
            EXPECT_EQ(form(fromBufferForm(earlierForm)), form(earlier));
        }
    }
}

TEST_F(ValueForm, UnregisteredClassesReadThroughSubstitutes)
{
    // Below 4095 a plain value reads the body, from there on a driver stub.
    PNewValue plain = fromBufferForm(bytes("1E C8 00 00 00 01 05"));
    ASSERT_TRUE(plain.heldObject());
    EXPECT_EQ(plain.heldObject()->getUID(), PVALUE);
    EXPECT_EQ(static_cast<unsigned>(plain), 5u);

    PNewValue stub = fromBufferForm(bytes("1E 0F 27 00 00 19 01 00 00 00 01 00 00 00 78 01 09"));
    ASSERT_TRUE(std::dynamic_pointer_cast<DriverStub>(stub.heldObject()));
    EXPECT_EQ(static_cast<unsigned>(stub["x"]), 9u);

    // The stream form takes a plain value for any class it does not know.
    PNewValue streamed = fromStreamForm(bytes("1E 0F 27 00 00 19 01 00 00 00 01 00 00 00 78 01 09"));
    ASSERT_TRUE(streamed.heldObject());
    EXPECT_EQ(streamed.heldObject()->getUID(), PVALUE);
    EXPECT_EQ(static_cast<unsigned>(streamed["x"]), 9u);
}

std::string nestedArrays(int depth)
{
    std::string out;
    for (int i = 0; i < depth; ++i)
        out += bytes("1A 01 00 00 00");
    return out + bytes("38");
}

bool streamReadAborts(std::string const& input)
{
    std::stringstream stream(input);
    IOCon connection(stream);
    PNewValue value;
    value.fromIOCon(connection, true);
    return connection.readAborted;
}

TEST_F(ValueForm, ReadersRefuseWhatNoWriterProduces)
{
    struct Case {
        char const* name;
        std::string input;
        bool refused;
    };
    std::vector<Case> const cases = {
        {"nesting at the limit", nestedArrays(MaxSerialDepth), false},
        {"nesting beyond the limit", nestedArrays(MaxSerialDepth + 1), true},
        {"text longer than the limit", bytes("16 01 00 00 08") + "abc", true},
        {"array count beyond the limit", bytes("1A 01 00 00 01 38"), true},
        {"map count beyond the limit", bytes("19 FF FF FF FF"), true},
        {"map key longer than the limit", bytes("19 01 00 00 00 FF FF FF FF"), true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        PNewValue value;
        ReadOutcome outcome = readCut(value.getSerializer(true), c.input);
        EXPECT_EQ(outcome.failed, c.refused);
        if (c.refused)
            EXPECT_NE(outcome.consumed, -1) << "a refusing reader reports completion at once";
        else
            EXPECT_EQ(outcome.consumed, static_cast<long long>(c.input.size()));
        EXPECT_EQ(streamReadAborts(c.input), c.refused);
    }
}

// A value `depth` arrays deep with the empty value at the bottom; with
// `throughObjects` every array is held by a shared value, which counts as a
// level of its own.
PNewValue nestedValue(unsigned depth, bool throughObjects = false)
{
    if (depth == 0)
        return PNewValue();
    if (throughObjects && depth >= 2)
        return sharedValue(arrayOf({nestedValue(depth - 2, true)}));
    return arrayOf({nestedValue(depth - 1, throughObjects)});
}

bool bufferWriteFails(PNewValue& value)
{
    std::unique_ptr<BaseSerialize> writer(value.getSerializer(true));
    std::string buffer(4096, '\0');
    unsigned long used = 0;
    while (writer->toBuffer(buffer.data(), buffer.size(), used))
        used = 0;
    return writer->hasFailed();
}

bool streamWriteFails(PNewValue const& value)
{
    std::stringstream stream;
    IOCon connection(stream);
    value.toIOCon(connection);
    return connection.writeFailed();
}

TEST_F(ValueForm, WritersRefuseWhatNoReaderTakes)
{
    struct Case {
        char const* name;
        std::function<PNewValue()> make;
        bool refused;
    };
    std::vector<Case> const cases = {
        {"nesting at the limit", [] { return nestedValue(MaxSerialDepth); }, false},
        {"nesting beyond the limit", [] { return nestedValue(MaxSerialDepth + 1); }, true},
        {"nesting through objects at the limit", [] { return nestedValue(MaxSerialDepth, true); }, false},
        {"nesting through objects beyond the limit", [] { return nestedValue(MaxSerialDepth + 1, true); }, true},
        {"text longer than the limit", [] { return PNewValue(std::string(MaxSerialText + 1, 'x')); }, true},
        {"key longer than the limit",
         [] {
             PNewValue map(V_MAP);
             map.SMap()[std::string(MaxSerialText + 1, 'k')];
             return map;
         },
         true},
        {"text longer than the limit in an object in an array",
         [] {
             return arrayOf({PNewValue(1u), sharedValue(mapOf({{"t", PNewValue(std::string(MaxSerialText + 1, 'x'))}})),
                             PNewValue("after")});
         },
         true},
        {"a text beside an object",
         [] { return mapOf({{"object", sharedValue(PNewValue(2u))}, {"t", PNewValue("text")}}); },
         false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        PNewValue value = c.make();
        EXPECT_EQ(bufferWriteFails(value), c.refused);
        EXPECT_EQ(streamWriteFails(value), c.refused);
        // The check a sender makes before any byte leaves agrees with both.
        EXPECT_EQ(value.withinReaderLimits(), !c.refused);
        if (!c.refused) {
            // What is written reads back whole in both forms.
            EXPECT_EQ(bufferForm(fromBufferForm(bufferForm(value))), bufferForm(value));
            EXPECT_FALSE(streamReadAborts(streamForm(value)));
        }
    }
}

TEST_F(ValueForm, AnnouncedSizesAreNotAllocatedUpFront)
{
    // Lengths within the limits, followed by only a few bytes: the reader
    // waits for more and holds no more than what arrived.
    PNewValue text;
    BaseSerialize* reader = text.getSerializer(true);
    std::string input = bytes("16 00 00 00 07") + "abc"; // announces 112 MiB
    unsigned long used = 0;
    EXPECT_TRUE(reader->fromBuffer(input.data(), input.size(), used));
    EXPECT_LT(text.Indirect(false).data.text->capacity(), std::size_t(1) << 20);
    delete reader;

    PNewValue array;
    reader = array.getSerializer(true);
    input = bytes("1A 00 00 00 01 01 01"); // announces 16 Mi elements
    used = 0;
    EXPECT_TRUE(reader->fromBuffer(input.data(), input.size(), used));
    EXPECT_EQ(array.Size(), 1u);
    EXPECT_LE(array.Vector().capacity(), 4096u);
    delete reader;
}

TEST_F(ValueForm, ALongTextTakesItsWholeLengthOnceItsFirstBytesAreIn)
{
    // Read in pieces: once more than its first reserve has arrived, the text
    // has room for all of it and is never moved (copied) again.
    std::string content(300000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + i % 23);
    std::string const whole = bufferForm(PNewValue(content));
    PNewValue text;
    BaseSerialize* reader = text.getSerializer(true);
    char const* settled = nullptr;
    for (std::size_t at = 0; at < whole.size(); at += 10000) {
        unsigned long used = 0;
        std::size_t const piece = std::min<std::size_t>(10000, whole.size() - at);
        reader->fromBuffer(whole.data() + at, piece, used);
        EXPECT_EQ(used, piece);
        std::string const& held = *text.Indirect(false).data.text;
        if (held.size() <= TextFirstReserve)
            continue;
        if (!settled) {
            settled = held.data();
            EXPECT_GE(held.capacity(), content.size());
        }
        EXPECT_EQ(held.data(), settled);
    }
    delete reader;
    EXPECT_TRUE(settled);
    EXPECT_EQ(static_cast<std::string>(text), content);
}

// Executable elements inside containers are read by their own serialisers
// while the values around them are read in one go: the outcome, the bytes
// consumed, the value read and the memory the budget must allow are the same
// whole, byte by byte and wherever one cut falls.
TEST_F(ValueForm, ElementsInContainersReadAlikeAtEveryCut)
{
    std::string const error = "18 05 00 00 00 03 00 00 00 62 61 64";
    struct Case {
        char const* name;
        std::string input;
        bool refused;
    };
    std::vector<Case> const cases = {
        {"error between plain entries", bytes("19 02 00 00 00 01 00 00 00 61 " + error + " 01 00 00 00 62 01 07"), false},
        {"function in an array", bytes("1A 03 00 00 00 01 01 33 04 00 00 00 74 65 78 74 16 01 00 00 00 78"), false},
        {"unknown type byte in a map", bytes("19 02 00 00 00 01 00 00 00 61 C8 01 00 00 00 62 01 07"), false},
        {"element with a text beyond the limit", bytes("19 01 00 00 00 01 00 00 00 61 18 05 00 00 00 FF FF FF FF"),
         true},
        {"program between plain entries", bytes("19 02 00 00 00 01 00 00 00 61 34 04 00 00 00 61 3D 31 3B 01 00 00 00 62 01 07"),
         false},
        {"program with a text beyond the limit", bytes("19 01 00 00 00 01 00 00 00 61 34 FF FF FF FF"), true},
        {"element at the nesting limit", nestedArrays(MaxSerialDepth - 1).substr(0, 5 * (MaxSerialDepth - 1)) +
                                             bytes(error),
         false},
        {"element beyond the nesting limit", nestedArrays(MaxSerialDepth).substr(0, 5 * MaxSerialDepth) + bytes(error),
         true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = [&c](std::vector<std::size_t> const& cuts, std::uint64_t memory, std::string* form) {
            DecodeBudget budget(c.input.size(), memory);
            DecodeBudget::Scope scope(budget);
            PNewValue value;
            ReadOutcome outcome = readCut(value.getSerializer(true), c.input, cuts);
            if (form && !outcome.failed)
                *form = bufferForm(value);
            return outcome;
        };
        std::vector<std::size_t> everyByte;
        for (std::size_t i = 1; i < c.input.size(); ++i)
            everyByte.push_back(i);
        std::string wholeForm;
        ReadOutcome const whole = read({}, DecodeBudget::MaxMemory, &wholeForm);
        EXPECT_EQ(whole.failed, c.refused);
        EXPECT_NE(whole.consumed, -1);
        if (!c.refused) {
            EXPECT_EQ(whole.consumed, static_cast<long long>(c.input.size()));
        }
        std::vector<std::vector<std::size_t>> cutsOfCase{everyByte};
        for (std::size_t cut = 1; cut < c.input.size(); ++cut)
            cutsOfCase.push_back({cut});
        for (auto const& cuts : cutsOfCase) {
            std::string form;
            ReadOutcome const outcome = read(cuts, DecodeBudget::MaxMemory, &form);
            EXPECT_EQ(outcome.failed, whole.failed) << "first cut at " << cuts.front();
            EXPECT_EQ(outcome.consumed, whole.consumed) << "first cut at " << cuts.front();
            EXPECT_EQ(form, wholeForm) << "first cut at " << cuts.front();
        }
        if (c.refused)
            continue;
        // The least memory that reading byte by byte needs is what reading
        // whole needs.
        std::uint64_t low = 0;
        std::uint64_t high = 1 << 20;
        while (low + 1 < high) {
            std::uint64_t middle = (low + high) / 2;
            (read(everyByte, middle, nullptr).failed ? low : high) = middle;
        }
        EXPECT_FALSE(read({}, high, nullptr).failed);
        EXPECT_TRUE(read({}, high - 1, nullptr).failed);
    }
}

// Records alike in form and about 500 bytes each, as a device list holds
// them: most packets end inside one.
PNewValue deviceRecord(int device)
{
    PNewValue record = mapOf({
        {"name", PNewValue("device-" + std::to_string(device) + "-living-room")},
        {"port", PNewValue(static_cast<unsigned>(1000 + device))},
        {"scale", PNewValue(0.1 * device + 0.05)},
    });
    PNewValue readings(V_ARRAY);
    for (int i = 0; i < 40; ++i)
        readings.Vector().push_back(PNewValue(i % 2 ? 21.5 + i * 0.013 : static_cast<double>(i * device)).invalidate());
    record.SMap()["readings"].adopt(readings.invalidate());
    PNewValue history(V_LIST);
    for (int i = 0; i < 4; ++i)
        history.List().push_back(
            mapOf({{"event", PNewValue(i % 2 ? "threshold crossed" : "restart")}, {"at", PNewValue(1700000000u + i)}})
                .invalidate());
    record.SMap()["history"].adopt(history.invalidate());
    return record;
}

// Reads `input` in packets of `packet` bytes, each in a buffer of its own,
// as a gate feeds an object: its budget allows the object's own bytes and
// no more, and is told before each packet how many the object has taken.
ReadOutcome readAsGate(std::string const& input, std::uint64_t objectBytes, std::size_t packet, PNewValue& value)
{
    DecodeBudget budget(objectBytes);
    std::unique_ptr<BaseSerialize> reader(value.getSerializer(true));
    ReadOutcome outcome;
    for (std::size_t start = 0; start < input.size();) {
        std::string piece = input.substr(start, packet);
        unsigned long used = 0;
        budget.setWireUsed(start);
        bool more;
        {
            DecodeBudget::Scope scope(budget);
            more = reader->fromBuffer(piece.data(), piece.size(), used);
        }
        if (!more) {
            outcome.consumed = static_cast<long long>(start + used);
            outcome.failed = reader->hasFailed();
            return outcome;
        }
        EXPECT_EQ(used, piece.size()) << "a reader may only ask for more once it has used every byte";
        start += used;
    }
    return outcome;
}

std::vector<std::size_t> const packetSizes = {1, 2, 7, 64, 100, 333, 700, 1024, 2047, 2048, 2049, 4096, 1 << 20};

// Where a packet ends inside an element of a container, the element's bytes
// may be kept and read whole with the next packet's: in packets of any size,
// and with bytes of the next object behind it, a value reads as written and
// takes its own bytes alone, also where elements are longer than any packet,
// or are objects and executable elements, whose length only their own reader
// finds.
TEST_F(ValueForm, ContainersOfRecordsReadAsWrittenInPacketsOfAnySize)
{
    auto records = [](PNewValue container, auto&& between) {
        for (int device = 0; device < 24; ++device) {
            PNewValue record = deviceRecord(device);
            between(device, record);
            if (container.Type() == V_MAP)
                container.SMap()["dev" + std::to_string(100 + device)].adopt(record.invalidate());
            else
                container.List().push_back(record.invalidate());
        }
        return container;
    };
    auto plain = [](int, PNewValue&) {};
    struct Case {
        char const* name;
        PNewValue value;
    };
    std::vector<Case> cases;
    cases.push_back({"map of records", records(PNewValue(V_MAP), plain)});
    cases.push_back({"list of records", records(PNewValue(V_LIST), plain)});
    cases.push_back({"records longer than a packet among them",
                     records(PNewValue(V_MAP), [](int device, PNewValue& record) {
                         if (device % 7 == 3)
                             record.SMap()["note"] = PNewValue(std::string(1500 * (device % 3 + 1), 'n')).invalidate();
                     })});
    cases.push_back({"objects and executable elements among them",
                     records(PNewValue(V_LIST), [](int device, PNewValue& record) {
                         if (device % 5 == 2)
                             record.SMap()["mixed"].adopt(mixedEntriesSample().invalidate());
                     })});
    std::string const nextObject = bytes("16 03 00 00 00 61 62 63");
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const whole = bufferForm(c.value);
        for (std::size_t packet : packetSizes) {
            SCOPED_TRACE(packet);
            PNewValue read;
            ReadOutcome const outcome = readAsGate(whole + nextObject, whole.size(), packet, read);
            EXPECT_FALSE(outcome.failed);
            EXPECT_EQ(outcome.consumed, static_cast<long long>(whole.size()));
            EXPECT_TRUE(bufferForm(read) == whole);
        }
    }
}

// A count or length beyond what the object's bytes can hold, in an element
// that a packet cuts, is refused in the packet that brings it, at the same
// byte as in one buffer, before anything it announces is taken.
TEST_F(ValueForm, ACutElementBeyondItsObjectsBytesIsRefusedWhereItArrives)
{
    PNewValue sample(V_MAP);
    for (int device = 0; device < 8; ++device)
        sample.SMap()["dev" + std::to_string(device)].adopt(deviceRecord(device).invalidate());
    std::string const whole = bufferForm(sample);
    std::string const readings = bytes("1A 28 00 00 00");
    std::string const name = bufferForm(PNewValue("device-7-living-room"));
    struct Case {
        char const* name;
        std::string header;
        std::string claim;
    };
    std::vector<Case> const cases = {
        {"array count", readings, bytes("1A 00 00 10 00")},
        {"text length", name.substr(0, 5), bytes("16 00 00 10 00")},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t const at = whole.rfind(c.header);
        ASSERT_NE(at, std::string::npos);
        std::string input = whole;
        input.replace(at, c.claim.size(), c.claim);
        PNewValue inOne;
        ReadOutcome const one = readAsGate(input, input.size(), input.size(), inOne);
        ASSERT_TRUE(one.failed);
        ASSERT_EQ(one.consumed, static_cast<long long>(at + c.claim.size()));
        for (std::size_t packet : packetSizes) {
            PNewValue read;
            ReadOutcome const outcome = readAsGate(input, input.size(), packet, read);
            EXPECT_TRUE(outcome.failed) << "packets of " << packet;
            EXPECT_EQ(outcome.consumed, one.consumed) << "packets of " << packet;
        }
    }
}

TEST_F(ValueForm, SerializersAreAllReleased)
{
    std::uint32_t before = BaseSerialize::bCount.load();
    {
        PNewValue sample = nestedSample();
        std::string whole = bufferForm(sample, 3);
        fromBufferForm(whole, {1, 7, 20});
        PNewValue partial;
        readCut(partial.getSerializer(true), whole.substr(0, whole.size() / 2));
    }
    EXPECT_EQ(BaseSerialize::bCount.load(), before);
}

} // namespace

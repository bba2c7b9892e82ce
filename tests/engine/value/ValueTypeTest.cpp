/*
 * Checks what Type(), Size() and isNumeric() report for values of each kind. The reported type
 * follows from the current content and not from a stored tag, so a number may change type when it
 * grows. References answer for their target, while shared objects answer as shares, unless their
 * class is registered in the host range. That registration happens once, before the tests run.
 */
#include "engine/value/PNewValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qv2core;

namespace {

// A host-object stand-in: registered under a UID of the host range.
class HostPropertyLike : public PNewValue {
};

// An engine object outside the host range.
class EngineObjectLike : public PNewValue {
};

struct Registration {
    // The UIDs are what tells the two classes apart later: 300 makes a shared object report
    // V_SYSOBJECT, and 5000 leaves it at V_SHAREDPVAL.
    Registration()
    {
        IOObject::registerClass<HostPropertyLike>(300);
        IOObject::registerClass<EngineObjectLike>(5000);
    }
};
// As an object at namespace scope it is constructed before main starts the tests, so no test has
// to register anything.
Registration const registration;

} // namespace

TEST(ValueType, IntegersReportTheNarrowestType)
{
    struct Case {
        PNewValue value;
        vtype expected;
    };
    // Signedness comes from the constructor argument and width from the number: 5 is V_INT8, and
    // 32768 is past the 16-bit limit of 32767, so it needs V_INT32. A double counts as V_FLOAT if
    // float holds it exactly, as with 0.5 and infinity. 0.1 does not fit, and NaN equals nothing,
    // not even itself, so both stay V_DOUBLE.
    Case const cases[] = {
        {PNewValue(255u), V_UINT8},
        {PNewValue(256u), V_UINT16},
        {PNewValue(65535u), V_UINT16},
        {PNewValue(65536u), V_UINT32},
        {PNewValue(4294967295ull), V_UINT32},
        {PNewValue(4294967296ull), V_UINT64},
        {PNewValue(0), V_INT8},
        {PNewValue(5), V_INT8},
        {PNewValue(-128), V_INT8},
        {PNewValue(-129), V_INT16},
        {PNewValue(32768), V_INT32},
        {PNewValue(-2147483648LL), V_INT32},
        {PNewValue(-2147483649LL), V_INT64},
        {PNewValue(0.5), V_FLOAT},
        {PNewValue(0.1), V_DOUBLE},
        {PNewValue(std::nan("")), V_DOUBLE},
        {PNewValue(std::numeric_limits<double>::infinity()), V_FLOAT},
        {PNewValue(true), V_BOOLEAN},
        {PNewValue("x"), V_STRING},
        {PNewValue(V_MAP), V_MAP},
        {PNewValue(V_ARRAY), V_ARRAY},
        {PNewValue(V_LIST), V_LIST},
        {PNewValue(), V_NONE},
        {PNewValue(V_SHAREDPVAL), V_SHAREDPVAL},
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.value.Type(), c.expected) << c.value.Type() << " for " << static_cast<std::string>(c.value);
}

TEST(ValueType, NumbersReportAWiderTypeAfterGrowing)
{
    PNewValue n(200u);
    EXPECT_EQ(n.Type(), V_UINT8);
    // 200 + 100 is 300, which is more than the 255 that V_UINT8 can hold.
    n += PNewValue(100u);
    EXPECT_EQ(n.Type(), V_UINT16);
}

TEST(ValueType, BorrowedTextReportsNoneAndSizeZero)
{
    Register borrowed;
    // The register only points at the characters, and a literal lives as long as the program.
    // Although there are 3 of them, a borrowed text reports neither type nor size.
    borrowed.data.borrowed = "abc";
    borrowed.setKind(K_BORROWED);
    PNewValue value(borrowed);
    EXPECT_EQ(value.Type(), V_NONE);
    EXPECT_EQ(value.Size(), 0u);
}

TEST(ValueType, ReferencesAndSharedObjects)
{
    PNewValue text("hello");
    PNewValue ref(&text);
    EXPECT_EQ(ref.Type(), V_STRING);
    EXPECT_EQ(ref.Size(), 5u);

    auto object = std::make_shared<PNewValue>("hello");
    PNewValue share(object);
    // The type names the share, but the size is that of the "hello" inside it.
    EXPECT_EQ(share.Type(), V_SHAREDPVAL);
    EXPECT_EQ(share.Size(), 5u);

    PNewValue host(std::make_shared<HostPropertyLike>());
    EXPECT_EQ(host.Type(), V_SYSOBJECT);
    PNewValue engine(std::make_shared<EngineObjectLike>());
    EXPECT_EQ(engine.Type(), V_SHAREDPVAL);
}

// A share without an object still converts: numbers come out as zero and the pointer as null, so
// callers need no check beforehand.
TEST(ValueType, EmptyShare)
{
    PNewValue share(V_SHAREDPVAL);
    EXPECT_EQ(share.Type(), V_SHAREDPVAL);
    EXPECT_EQ(share.Size(), 0u);
    EXPECT_EQ(static_cast<int>(share), 0);
    EXPECT_EQ(static_cast<double>(share), 0.0);
    EXPECT_EQ(static_cast<std::shared_ptr<PNewValue>>(share), nullptr);
}

// A text of digits can be converted to a number, but it does not count as numeric by itself.
TEST(ValueType, NumericIncludesBooleansButNotDigitTexts)
{
    EXPECT_TRUE(PNewValue(false).isNumeric());
    EXPECT_TRUE(PNewValue(2.5).isNumeric());
    EXPECT_FALSE(PNewValue("42").isNumeric());
    EXPECT_FALSE(PNewValue(V_MAP).isNumeric());
}

TEST(ValueType, SizeCountsBytesAndElements)
{
    PNewValue array(V_ARRAY);
    array.push_back(PNewValue(1));
    array.push_back(PNewValue(2));
    EXPECT_EQ(array.Size(), 2u);
    // The explicit length keeps the zero byte in the text, and the size counts it. A number has no
    // elements, so its size is 0.
    EXPECT_EQ(PNewValue(std::string("a\0b", 3)).Size(), 3u);
    EXPECT_EQ(PNewValue(12).Size(), 0u);
}

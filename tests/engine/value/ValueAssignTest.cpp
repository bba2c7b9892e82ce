#include "engine/value/Error.h"
#include "engine/value/PNewValue.h"
#include "engine/value/Value2.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qv2core;

namespace {

// An object that takes assigned values itself, as host property wrappers do.
class Mirror : public PNewValue {
public:
    bool setHelper(PNewValue const& value) override
    {
        offered = static_cast<long long>(value);
        return true;
    }
    long long offered = 0;
};

using qvtest::text;

} // namespace

TEST(ValueConstruct, TextsOnlyCompileBehindALeadingColon)
{
    EXPECT_EQ(PNewValue("").Type(), V_STRING);
    EXPECT_EQ(PNewValue("a:b").Type(), V_STRING);
    EXPECT_EQ(text(PNewValue("a:b")), "a:b");
    EXPECT_NE(PNewValue(":x").Type(), V_STRING);
}

TEST(ValueConstruct, EmptyValuesOfEachType)
{
    EXPECT_EQ(PNewValue(V_BOOLEAN).kind(), K_BOOL);
    EXPECT_EQ(PNewValue(V_UINT32).kind(), K_UINT);
    EXPECT_EQ(PNewValue(V_INT64).kind(), K_INT);
    EXPECT_EQ(PNewValue(V_FLOAT).kind(), K_DOUBLE);
    EXPECT_EQ(PNewValue(V_STRING).Size(), 0u);
    EXPECT_EQ(PNewValue(V_OK).kind(), K_EMPTY);
    EXPECT_EQ(PNewValue(V_FUNC).kind(), K_EMPTY);
}

TEST(ValueConstruct, NullPointersGiveTheEmptyValue)
{
    EXPECT_EQ(PNewValue(static_cast<Register*>(nullptr)).Type(), V_NONE);
    EXPECT_EQ(PNewValue(static_cast<PNewValue*>(nullptr)).Type(), V_NONE);
}

TEST(ValueConstruct, MoveLeavesTheSourceEmpty)
{
    PNewValue source(V_MAP);
    source["k"] = 1;
    PNewValue moved(std::move(source));
    EXPECT_EQ(source.kind(), K_EMPTY);
    EXPECT_EQ(moved.Size(), 1u);
}

TEST(ValueAssign, ColonTextStaysTextInATextValueAndCompilesElsewhere)
{
    PNewValue t("before");
    t = ":x";
    EXPECT_EQ(t.Type(), V_STRING);
    EXPECT_EQ(text(t), ":x");

    PNewValue n(5);
    n = ":x";
    EXPECT_NE(n.Type(), V_STRING);
}

TEST(ValueAssign, DoubleGoesIntoTheSharedObjectIntegerReplacesTheShare)
{
    auto object = std::make_shared<PNewValue>(1);
    PNewValue holder(object);
    PNewValue other(object);

    holder = 2.5;
    EXPECT_EQ(static_cast<double>(*object), 2.5);
    EXPECT_EQ(static_cast<double>(other), 2.5);

    holder = 7;
    EXPECT_EQ(holder.Type(), V_INT8);
    EXPECT_EQ(static_cast<double>(*object), 2.5); // the object is unchanged
    EXPECT_EQ(object.use_count(), 2);             // the holder gave its share up
}

TEST(ValueAssign, IntegerIsOfferedToTheHeldObjectFirst)
{
    auto mirror = std::make_shared<Mirror>();
    PNewValue holder(mirror);
    holder = 42;
    EXPECT_EQ(mirror->offered, 42);
    EXPECT_EQ(holder.Type(), V_SHAREDPVAL); // still holds the share
}

TEST(ValueAssign, CopyConstructionSharesCopyAssignmentCopiesTheData)
{
    auto object = std::make_shared<PNewValue>();
    object->CMap();
    PNewValue holder(object);

    PNewValue constructed(holder);
    EXPECT_EQ(constructed.heldObject(), object);

    PNewValue assigned;
    assigned = holder;
    EXPECT_EQ(assigned.heldObject(), nullptr);
    EXPECT_EQ(assigned.kind(), K_MAP); // the constant map became an ordinary map
}

TEST(ValueAssign, SelfAndReferenceToSelfAreNoOps)
{
    PNewValue v("same");
    PNewValue& alias = v;
    v = alias;
    EXPECT_EQ(text(v), "same");
    PNewValue ref(&v);
    v = ref;
    EXPECT_EQ(text(v), "same");
}

TEST(ValueAssign, AssignmentThroughAReferenceWritesTheTarget)
{
    PNewValue target(1);
    PNewValue ref(&target);
    ref = 9;
    EXPECT_EQ(static_cast<int>(target), 9);
    ref = "text";
    EXPECT_EQ(text(target), "text");
}

TEST(ValueAssign, AnElementOfTheValueItselfCanBeAssignedToIt)
{
    // The lookup result refers into the map that the assignment releases.
    PNewValue v(V_MAP);
    v[":a.b"] = "inner";
    v = v["a"];
    ASSERT_EQ(v.Type(), V_MAP);
    EXPECT_EQ(text(v["b"]), "inner");

    PNewValue w(V_MAP);
    w["x"] = 3;
    w = static_cast<Register*>(&w.data.map->at("x"));
    EXPECT_EQ(static_cast<int>(w), 3);
}

TEST(ValueAssign, NullRegisterPointerEmptiesTheValue)
{
    PNewValue target(5);
    PNewValue ref(&target);
    ref = static_cast<Register*>(nullptr);
    EXPECT_EQ(ref.kind(), K_EMPTY);
    EXPECT_EQ(target.kind(), K_EMPTY);
}

TEST(ValueAssign, ElementsAreOwnedByTheValue)
{
    PNewValue v;
    v = static_cast<Value2*>(Error::Create(2, "x"));
    EXPECT_EQ(v.Type(), V_ERROR);
    PNewValue copy(v);
    EXPECT_EQ(text(copy), "ErrorCode:2(x)");
}

TEST(ValueConvert, NumericConversions)
{
    EXPECT_EQ(static_cast<int>(PNewValue("12abc")), 12);
    EXPECT_EQ(static_cast<int>(PNewValue("abc")), 0);
    EXPECT_EQ(static_cast<int>(PNewValue(-3.7)), -3);
    EXPECT_EQ(static_cast<unsigned char>(PNewValue(300u)), 44);
    EXPECT_EQ(static_cast<int>(PNewValue(true)), 1);
    EXPECT_EQ(static_cast<double>(PNewValue("0x10")), 16.0);
    EXPECT_EQ(static_cast<long long>(PNewValue(V_MAP)), 0);
    EXPECT_EQ(static_cast<long long>(PNewValue(std::numeric_limits<double>::quiet_NaN())),
              std::numeric_limits<long long>::min());
    EXPECT_EQ(static_cast<unsigned long long>(PNewValue(-1)), std::numeric_limits<unsigned long long>::max());
}

TEST(ValueConvert, TruthValues)
{
    EXPECT_TRUE(static_cast<bool>(PNewValue(2)));
    EXPECT_FALSE(static_cast<bool>(PNewValue(0u)));
    EXPECT_TRUE(static_cast<bool>(PNewValue(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_FALSE(static_cast<bool>(PNewValue("false")));
    EXPECT_FALSE(static_cast<bool>(PNewValue("")));
    EXPECT_TRUE(static_cast<bool>(PNewValue("0")));
    EXPECT_FALSE(static_cast<bool>(PNewValue(V_MAP)));
}

TEST(ValueConvert, SharedPointerConversionChecksTheClass)
{
    auto mirror = std::make_shared<Mirror>();
    PNewValue holder(mirror);
    EXPECT_EQ(static_cast<std::shared_ptr<Mirror>>(holder), mirror);
    PNewValue plain(std::make_shared<PNewValue>());
    EXPECT_EQ(static_cast<std::shared_ptr<Mirror>>(plain), nullptr);
}

TEST(ValueConvert, VoidPointerOnlyForNativeFunctions)
{
    PNewValue error(Error::Create(2, "x"));
    EXPECT_EQ(static_cast<void*>(error), nullptr);
}

TEST(ValueAccess, ContainerAccessorsReplaceOtherContent)
{
    PNewValue v("text");
    v.Vector().push_back(Register());
    EXPECT_EQ(v.Type(), V_ARRAY);
    EXPECT_EQ(v.Size(), 1u);
    v.SMap();
    EXPECT_EQ(v.Type(), V_MAP);
    EXPECT_EQ(v.Size(), 0u);
}

TEST(ValueAccess, CloneAndDereference)
{
    PNewValue array(V_ARRAY);
    array.push_back(std::string("first"));
    PNewValue ref(&array);
    PNewValue copy = ref.clone();
    EXPECT_EQ(copy.kind(), K_ARRAY);
    copy[0LL] = "changed";
    EXPECT_EQ(text(array[0LL]), "first");

    PNewValue it = array.begin();
    PNewValue element = *it;
    element = "through iterator";
    EXPECT_EQ(text(array[0LL]), "through iterator");
}

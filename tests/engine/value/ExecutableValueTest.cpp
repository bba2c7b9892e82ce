#include "engine/script/Function2.h"
#include "engine/value/Error.h"
#include "engine/value/PNewValue.h"
#include "engine/value/Value2.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qv2core;

namespace {

PNewValue nothing(PNewValue&)
{
    return PNewValue();
}

static_assert(Value2::typeOf<bool>() == V_BOOLEAN);
static_assert(Value2::typeOf<unsigned char>() == V_UINT8);
static_assert(Value2::typeOf<unsigned short>() == V_UINT16);
static_assert(Value2::typeOf<unsigned int>() == V_UINT32);
static_assert(Value2::typeOf<unsigned long long>() == V_UINT64);
static_assert(Value2::typeOf<signed char>() == V_INT8);
static_assert(Value2::typeOf<short>() == V_INT16);
static_assert(Value2::typeOf<int>() == V_INT32);
static_assert(Value2::typeOf<long long>() == V_INT64);
static_assert(Value2::typeOf<float>() == V_FLOAT);
static_assert(Value2::typeOf<double>() == V_DOUBLE);
static_assert(Value2::typeOf<bool*>() == V_BOOLEANPTR);
static_assert(Value2::typeOf<int*>() == V_INT32PTR);
static_assert(Value2::typeOf<double*>() == V_DOUBLEPTR);
static_assert(Value2::typeOf<std::string>() == V_STRING);
static_assert(Value2::typeOf<std::shared_ptr<std::unique_ptr<Value2>>>() == V_REFVAL);
static_assert(Value2::typeOf<std::shared_ptr<PNewValue>>() == V_SHAREDPVAL);
static_assert(Value2::typeOf<PNewValue (*)(PNewValue&)>() == V_FUNCTION);
static_assert(Value2::typeOf<void*>() == V_POINTER);
static_assert(Value2::typeOf<char>() == V_NONE);
static_assert(Value2::typeOf<std::string*>() == V_NONE);
static_assert(Value2::typeOf<PNewValue>() == V_NONE);

TEST(ExecutableValue, CreateByTypeMakesEmptyElements)
{
    std::unique_ptr<Value2> ok(Value2::createByvtype(V_OK));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->getvtype(), V_OK);
    EXPECT_EQ(ok->printed(), "OK");

    std::unique_ptr<Value2> error(Value2::createByvtype(V_ERROR));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->printed(), "ErrorCode:1");

    std::unique_ptr<Value2> function(Value2::createByvtype(V_FUNCTION));
    ASSERT_TRUE(dynamic_cast<Function2*>(function.get()));
    EXPECT_FALSE(function->isExecutable());

    for (vtype type : {V_MAP, V_STRING, V_UINT8, V_SHAREDPVAL, V_NONE, V_SYSOBJECT})
        EXPECT_FALSE(Value2::createByvtype(type)) << int(type);
    EXPECT_FALSE(Value2::createExecutable(":x=1"));
}

TEST(ExecutableValue, CreateFromNeedsAnElementThatTakesTheValue)
{
    // Data types have no element; a native function type makes an empty one.
    EXPECT_FALSE(Value2::createFrom(5));
    EXPECT_FALSE(Value2::createFrom(std::string("x")));
    std::unique_ptr<Value2> function(Value2::createFrom(&nothing));
    ASSERT_TRUE(function);
    EXPECT_EQ(function->getvtype(), V_FUNCTION);
}

TEST(ExecutableValue, ElementsOrderByTypeThenByText)
{
    Value2 plain;
    std::unique_ptr<Value2> function(Function2::Create(nullptr, "a"));
    std::unique_ptr<Value2> otherFunction(Function2::Create(nullptr, "b"));

    EXPECT_TRUE(*otherFunction < plain); // 51 before 56, whatever the texts
    EXPECT_FALSE(plain < *function);
    EXPECT_TRUE(*function < *otherFunction);
    EXPECT_FALSE(*otherFunction < *function);
    EXPECT_FALSE(*function < *function);
}

TEST(ExecutableValue, ValueTakesOverAnElement)
{
    PNewValue value(Error::Create(3, "x"));
    EXPECT_EQ(value.Type(), V_ERROR);
    value = static_cast<Value2 const*>(Function2::Create(nullptr, "p"));
    EXPECT_EQ(value.Type(), V_FUNCTION);

    PNewValue list(V_LIST);
    list.push_back(Error::Create(0, ""));
    EXPECT_EQ(list.Size(), 1u);
    EXPECT_EQ(list[0].Type(), V_OK);
}

} // namespace

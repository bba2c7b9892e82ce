#include "engine/value/Error.h"
#include "tests/support/SerialBytes.h"

#include <gtest/gtest.h>

using namespace qv2core;
using namespace qvtest;

namespace {

class TypedElement : public Value2 {
public:
    explicit TypedElement(vtype type) : type(type) {}
    vtype getvtype() const override { return type; }

private:
    vtype type;
};

TEST(ErrorForm, NumberThenText)
{
    PNewValue error(Error::Create(5, "bad"));
    EXPECT_EQ(hex(bufferForm(error, 6)), "18 05 00 00 00 03 00 00 00 62 61 64");

    // In buffers of six bytes the first call stops inside the text length.
    std::unique_ptr<BaseSerialize> writer(error.getSerializer(true));
    char buffer[6];
    unsigned long used = 0;
    EXPECT_TRUE(writer->toBuffer(buffer, 6, used));
    EXPECT_EQ(hex(std::string(buffer, 6)), "18 05 00 00 00 03");
    used = 0;
    EXPECT_FALSE(writer->toBuffer(buffer, 6, used));
    EXPECT_EQ(hex(std::string(buffer, used)), "00 00 00 62 61 64");

    EXPECT_EQ(hex(bufferForm(Error::OK)), "17 00 00 00 00 00 00 00 00");
    EXPECT_EQ(hex(streamForm(Error::ERRROR)), "18 01 00 00 00 00 00 00 00");

    PNewValue negative(Error::Create(-7, ""));
    PNewValue read = fromStreamForm(bufferForm(negative));
    EXPECT_EQ(static_cast<std::string>(read), "ErrorCode:-7");
    EXPECT_EQ(static_cast<std::string>(fromBufferForm(bufferForm(error))), "ErrorCode:5(bad)");
}

TEST(ErrorForm, OrderAgainstOtherValues)
{
    Error two(2, "x");
    Error twoEarlier(2, "a");
    Error three(3, "a");
    EXPECT_TRUE(twoEarlier < two);
    EXPECT_FALSE(three < two);
    EXPECT_TRUE(two < three);

    // Against elements of other types only the other's type counts.
    EXPECT_TRUE(two < TypedElement(V_UINT8));
    EXPECT_TRUE(three < TypedElement(V_STRING));
    EXPECT_FALSE(two < TypedElement(V_MAP));
    EXPECT_FALSE(twoEarlier < TypedElement(V_FUNCTION));
}

} // namespace

#include "engine/assembly/RegisterLib.h"
#include "engine/drivers/NativeDrivers.h"
#include "engine/system/DriverStub.h"
#include "engine/value/IOCon.h"
#include "tests/support/SerialBytes.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace qv2core;
using namespace qvtest;

namespace {

template <class T>
void expectRoundTrip(T value, char const* expected)
{
    std::stringstream stream;
    IOCon connection(stream);
    connection.write(value);
    EXPECT_EQ(hex(stream.str()), expected);
    T read{};
    connection.read(read);
    EXPECT_EQ(read, value);
    EXPECT_FALSE(connection.readAborted);
}

TEST(IOCon, NumbersAndTexts)
{
    expectRoundTrip<bool>(true, "01");
    expectRoundTrip<unsigned char>(0xAB, "AB");
    expectRoundTrip<signed char>(-2, "FE");
    expectRoundTrip<unsigned short>(0x1234, "34 12");
    expectRoundTrip<short>(-2, "FE FF");
    expectRoundTrip<unsigned int>(1, "01 00 00 00");
    expectRoundTrip<int>(-2, "FE FF FF FF");
    expectRoundTrip<unsigned long long>(0x0102030405060708ull, "08 07 06 05 04 03 02 01");
    expectRoundTrip<long long>(-2, "FE FF FF FF FF FF FF FF");
    expectRoundTrip<float>(0.5f, "00 00 00 3F");
    expectRoundTrip<double>(1.0, "00 00 00 00 00 00 F0 3F");
    expectRoundTrip<std::string>("", "00 00 00 00");
    expectRoundTrip<std::string>("abc", "03 00 00 00 61 62 63");
}

TEST(IOCon, ReadingPastTheEndStopsEveryLaterRead)
{
    std::stringstream stream(bytes("07 00 00 00 05 00 00 00 61 62"));
    IOCon connection(stream);
    unsigned int number = 0;
    connection.read(number);
    EXPECT_EQ(number, 7u);
    std::string text = "old";
    connection.read(text); // announces five bytes, two are there
    EXPECT_TRUE(connection.readAborted);
    EXPECT_EQ(text, "");
    connection.read(number);
    EXPECT_EQ(number, 7u);

    std::stringstream huge(bytes("FF FF FF FF 61"));
    IOCon limited(huge);
    limited.read(text);
    EXPECT_TRUE(limited.readAborted);
    EXPECT_EQ(text, "");
}

TEST(IOCon, ReadObjPtr)
{
    registerLib();
    // From 4096 on a stub stands for the driver, registered or not.
    for (unsigned int uid : {61454u, 9999u}) {
        std::stringstream stream;
        IOCon connection(stream);
        connection.write(uid);
        connection.write(std::uint8_t(V_NONE));
        std::shared_ptr<IOObject> object;
        connection.readObjPtr(object, true);
        auto stub = std::dynamic_pointer_cast<DriverStub>(object);
        ASSERT_TRUE(stub) << uid;
        EXPECT_EQ(stub->stubUID, uid);
        EXPECT_FALSE(connection.readAborted);
    }

    std::stringstream registered;
    IOCon exact(registered);
    exact.stubUnknownDrivers = false;
    exact.write(61454u).write(std::uint8_t(V_NONE));
    std::shared_ptr<IOObject> object;
    exact.readObjPtr(object, true);
    EXPECT_TRUE(std::dynamic_pointer_cast<MQTTGate2>(object));

    // An unregistered class below 4096 gives nothing and reads no further.
    std::stringstream unknown(bytes("C8 00 00 00 01 05"));
    IOCon connection(unknown);
    connection.readObjPtr(object, true);
    EXPECT_FALSE(object);
    unsigned char next = 0;
    connection.read(next);
    EXPECT_EQ(next, 1);
}

// A stream buffer that takes nothing, like a full disk.
class FullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(IOCon, FailedWritesAreReported)
{
    FullBuffer full;
    std::ostream stream(&full);
    IOCon connection(stream);
    EXPECT_FALSE(connection.writeFailed());
    connection.write(std::string("abc"));
    EXPECT_TRUE(connection.writeFailed());
}

} // namespace

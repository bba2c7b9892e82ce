#include "engine/assembly/RegisterLib.h"
#include "engine/system/DriverStub.h"
#include "engine/system/Event.h"
#include "engine/system/Message.h"
#include "engine/value/BaseSerialize.h"
#include "engine/value/IOObject.h"
#include "tests/support/SerialBytes.h"
#include "tests/support/TempDir.h"
#include "tests/support/ValueBuilders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

using namespace qv2core;
using namespace qvtest;

namespace {

class IOObjectRegistry : public ::testing::Test {
protected:
    void SetUp() override { registerLib(); }
};

class NeverRegistered : public PNewValue {
};
class TwiceRegistered : public PNewValue {
};
class LateRegistered : public PNewValue {
};

std::string fileBytes(std::string const& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST_F(IOObjectRegistry, FirstRegistrationOfAUIDWins)
{
    EXPECT_FALSE(IOObject::registerClass<Event>(MESSAGE));
    EXPECT_TRUE(std::dynamic_pointer_cast<Message>(IOObject::sharedByUID(MESSAGE)));
    EXPECT_EQ(Event().getUID(), EVENT);

    // A class under two UIDs is made by both and reports the later one.
    EXPECT_TRUE(IOObject::registerClass<TwiceRegistered>(40001));
    EXPECT_TRUE(IOObject::registerClass<TwiceRegistered>(40002));
    EXPECT_TRUE(std::dynamic_pointer_cast<TwiceRegistered>(IOObject::sharedByUID(40001)));
    EXPECT_TRUE(std::dynamic_pointer_cast<TwiceRegistered>(IOObject::sharedByUID(40002)));
    EXPECT_EQ(TwiceRegistered().getUID(), 40002u);

    EXPECT_EQ(NeverRegistered().getUID(), 0u);
    EXPECT_FALSE(IOObject::sharedByUID(61447));
    EXPECT_FALSE(IOObject::sharedByUID(1));
}

TEST_F(IOObjectRegistry, AClassRegisteredAfterItWasAskedForIsFoundOnEveryThread)
{
    // A thread that asked before the registration asks again after it.
    std::promise<void> registered;
    std::promise<unsigned int> before;
    unsigned int after = 1;
    std::thread asking([&] {
        before.set_value(LateRegistered().getUID());
        registered.get_future().wait();
        after = LateRegistered().getUID();
    });
    EXPECT_EQ(before.get_future().get(), 0u);
    EXPECT_EQ(LateRegistered().getUID(), 0u);
    EXPECT_FALSE(IOObject::sharedByUID(40003));
    EXPECT_TRUE(IOObject::registerClass<LateRegistered>(40003));
    EXPECT_TRUE(std::dynamic_pointer_cast<LateRegistered>(IOObject::sharedByUID(40003)));
    registered.set_value();
    asking.join();
    EXPECT_EQ(after, 40003u);
    EXPECT_EQ(LateRegistered().getUID(), 40003u);
    EXPECT_TRUE(IOObject::registerClass<LateRegistered>(40004));
    EXPECT_EQ(LateRegistered().getUID(), 40004u);
    // Classes asked for in between keep their own UIDs.
    EXPECT_EQ(Message().getUID(), MESSAGE);
    EXPECT_EQ(Event().getUID(), EVENT);
    EXPECT_EQ(NeverRegistered().getUID(), 0u);
}

TEST_F(IOObjectRegistry, ClassIdfNamesTheDynamicClass)
{
    EXPECT_EQ(Message().classIdf(), Message().classIdf());
    EXPECT_NE(Message().classIdf(), Event().classIdf());
    std::unique_ptr<PNewValue> asValue = std::make_unique<Message>();
    EXPECT_EQ(asValue->classIdf(), Message().classIdf());
}

TEST_F(IOObjectRegistry, ObjectFormWithUnregisteredUIDs)
{
    // Buffer way: a driver stub from 4095 on, a plain value below.
    auto stub = objectFromBufferForm(bytes("0F 27 00 00 19 00 00 00 00"));
    EXPECT_TRUE(std::dynamic_pointer_cast<DriverStub>(stub));
    auto plain = objectFromBufferForm(bytes("C8 00 00 00 01 05"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->getUID(), PVALUE);
    EXPECT_EQ(static_cast<unsigned>(*std::dynamic_pointer_cast<PNewValue>(plain)), 5u);

    // An empty object writes nothing.
    EXPECT_EQ(objectBufferForm(nullptr), "");
}

TEST_F(IOObjectRegistry, FileRoundTrip)
{
    TempDir dir;
    auto value = std::make_shared<PNewValue>(mapOf({{"abc", PNewValue(1u)}}));
    std::string path = dir.file("value.dat");
    ASSERT_TRUE(value->toFile(path));
    EXPECT_EQ(hex(fileBytes(path)), "00 00 00 00 19 01 00 00 00 03 00 00 00 61 62 63 01 01");

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    std::shared_ptr<IOObject> read = IOObject::fromFile(path);
    ASSERT_TRUE(std::dynamic_pointer_cast<PNewValue>(read));
    EXPECT_EQ(static_cast<unsigned>((*std::dynamic_pointer_cast<PNewValue>(read))["abc"]), 1u);

    auto message = std::make_shared<Message>();
    message->SMap()["cmd"] = PNewValue("GetConfig").invalidate();
    message->idWord = 0x40000005;
    ASSERT_TRUE(message->toFile(path));
    auto readMessage = std::dynamic_pointer_cast<Message>(IOObject::fromFile(path));
    ASSERT_TRUE(readMessage);
    EXPECT_EQ(readMessage->idWord, 0x40000005u);
    EXPECT_EQ(static_cast<std::string>((*readMessage)["cmd"]), "GetConfig");
}

TEST_F(IOObjectRegistry, FileFailures)
{
    TempDir dir;
    PNewValue value(5u);
    EXPECT_FALSE(value.toFile(dir.file("missing/value.dat")));
    EXPECT_FALSE(IOObject::fromFile(dir.file("missing.dat")));

    // A write that cannot complete reports failure, keeps what was there and
    // leaves no temporary file behind.
    std::filesystem::create_directory(dir.file("taken"));
    std::ofstream(dir.file("taken/keep")) << "x";
    EXPECT_FALSE(value.toFile(dir.file("taken")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // Files that end before their class UID, or hold an unregistered one.
    std::ofstream(dir.file("short.dat"), std::ios::binary) << bytes("00 00");
    EXPECT_FALSE(IOObject::fromFile(dir.file("short.dat")));
    std::ofstream(dir.file("unknown.dat"), std::ios::binary) << bytes("C8 00 00 00 01 05");
    EXPECT_FALSE(IOObject::fromFile(dir.file("unknown.dat")));

    // A body cut short keeps what was read.
    std::ofstream(dir.file("cut.dat"), std::ios::binary) << bytes("00 00 00 00 1A 02 00 00 00 01 07");
    auto cut = std::dynamic_pointer_cast<PNewValue>(IOObject::fromFile(dir.file("cut.dat")));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->Type(), V_ARRAY);
    EXPECT_EQ(static_cast<unsigned>((*cut)[0]), 7u);
}

TEST_F(IOObjectRegistry, FilesBeyondTheReadersLimitsAreRefused)
{
    TempDir dir;
    std::string path = dir.file("value.dat");
    ASSERT_TRUE(PNewValue(5u).toFile(path));
    std::string kept = fileBytes(path);

    // The writer refuses a value nested deeper than a reader takes and
    // leaves the file as it was.
    PNewValue deep;
    for (unsigned level = 0; level <= MaxSerialDepth; ++level)
        deep = arrayOf({deep});
    EXPECT_FALSE(deep.toFile(path));
    EXPECT_EQ(fileBytes(path), kept);

    // A reader that meets a limit gives nothing rather than a cut value.
    std::string nested;
    for (unsigned level = 0; level <= MaxSerialDepth; ++level)
        nested += bytes("1A 01 00 00 00");
    std::ofstream(dir.file("deep.dat"), std::ios::binary) << bytes("00 00 00 00") + nested + bytes("38");
    EXPECT_FALSE(IOObject::fromFile(dir.file("deep.dat")));
    std::ofstream(dir.file("count.dat"), std::ios::binary) << bytes("00 00 00 00 1A 01 00 00 01 01 07");
    EXPECT_FALSE(IOObject::fromFile(dir.file("count.dat")));
}

// No fixture: what the library registers when it loads, before anyone calls
// registerLib.
TEST(ClassRegistryAtLoad, HostPlaceholdersRoundTripUnderTheirUIDs)
{
    struct Case {
        unsigned int uid;
        vtype type;
    };
    Case const cases[] = {
        {256, V_SYSOBJECT}, {257, V_SYSOBJECT}, {258, V_SYSOBJECT},
        {4096, V_SHAREDPVAL}, {4097, V_SHAREDPVAL}, {8191, V_SHAREDPVAL},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.uid);
        auto object = std::dynamic_pointer_cast<PNewValue>(IOObject::sharedByUID(c.uid));
        ASSERT_TRUE(object);
        EXPECT_EQ(object->getUID(), c.uid);
        PNewValue held(object);
        EXPECT_EQ(held.Type(), c.type);

        PNewValue buffered = fromBufferForm(bufferForm(held));
        ASSERT_TRUE(buffered.heldObject());
        EXPECT_EQ(buffered.heldObject()->getUID(), c.uid);
        EXPECT_EQ(buffered.Type(), c.type);
        PNewValue streamed = fromStreamForm(streamForm(held));
        ASSERT_TRUE(streamed.heldObject());
        EXPECT_EQ(streamed.heldObject()->getUID(), c.uid);
    }
    // The engine's own classes are there too.
    EXPECT_TRUE(std::dynamic_pointer_cast<Message>(IOObject::sharedByUID(MESSAGE)));
}

} // namespace

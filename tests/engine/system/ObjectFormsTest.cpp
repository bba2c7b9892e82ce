/*
 * Pins down, byte for byte, how objects are written in the buffer form and the stream form, and
 * checks that reading the bytes back restores the class and the stored fields. The usual path is
 * object to bytes, a comparison with a hex string, then a read through objectFromBufferForm or
 * readStream and a second look at the result. Buffers are also read in pieces, cut at chosen
 * places, because a reader must be able to stop and go on at any byte. The fixture registers the
 * classes first, since objects are created from their UID.
 */
#include "engine/assembly/RegisterLib.h"
#include "engine/drivers/NativeDrivers.h"
#include "engine/host/HostClasses.h"
#include "engine/script/Function2.h"
#include "engine/script/Macro2.h"
#include "engine/system/DriverStub.h"
#include "engine/system/GateRecords.h"
#include "engine/system/Message.h"
#include "engine/value/IOCon.h"
#include "tests/support/SerialBytes.h"
#include "tests/support/ValueBuilders.h"

#include <gtest/gtest.h>

#include <sstream>
#include <typeindex>
#include <typeinfo>

using namespace qv2core;
using namespace qvtest;

namespace {

// The class of the object a pointer holds.
std::type_index classOf(std::shared_ptr<IOObject> const& object)
{
    // typeid on a reference to a polymorphic class gives the dynamic type, so an object read back
    // as a mere base class compares unequal. The pointer must not be null.
    IOObject const& held = *object;
    return typeid(held);
}

class ObjectForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerLib(); // the host classes' placeholders among the rest
    }
};

std::vector<unsigned int> const allUIDs = {0,     16,    17,    18,    19,    32,    33,    4095,  61441, 61442,
                                           61443, 61444, 61445, 61446, 61448, 61450, 61451, 61452, 61453, 61454,
                                           61455, 61456, 61458, 256,   257,   258,   4096,  4097,  8191};

// With stubUnknownDrivers set, a driver may come back as a DriverStub instead of its own class. An
// aborted read is only recorded as a failure here, so callers still check the pointer before they
// use it.
std::shared_ptr<IOObject> readStream(std::string const& input, bool stubUnknownDrivers)
{
    std::stringstream stream(input);
    IOCon connection(stream);
    connection.stubUnknownDrivers = stubUnknownDrivers;
    std::shared_ptr<IOObject> object;
    connection.readObjPtr(object, false);
    EXPECT_FALSE(connection.readAborted);
    return object;
}

TEST_F(ObjectForms, EveryClassRoundTripsUnderItsUID)
{
    for (unsigned int uid : allUIDs) {
        SCOPED_TRACE(uid);
        std::shared_ptr<IOObject> object = IOObject::sharedByUID(uid);
        ASSERT_TRUE(object);
        EXPECT_EQ(object->getUID(), uid);
        // Objects that are themselves values get one map entry, so that their body has content to
        // lose.
        if (auto value = std::dynamic_pointer_cast<PNewValue>(object))
            value->SMap()["n"] = PNewValue(5u).invalidate();

        std::string buffer = objectBufferForm(object);
        std::string stream = objectStreamForm(object);
        // Both forms open with the UID as four bytes, lowest first: 61454 is 0xF00E and is written
        // 0E F0 00 00.
        EXPECT_EQ(buffer.substr(0, 4), stream.substr(0, 4));
        // One cut at each place, both ends included: cut 0 and cut size() leave one of the two
        // pieces empty.
        for (std::size_t cut = 0; cut <= buffer.size(); ++cut) {
            std::shared_ptr<IOObject> read = objectFromBufferForm(buffer, {cut});
            ASSERT_TRUE(read);
            EXPECT_EQ(classOf(read), classOf(object));
            EXPECT_EQ(objectBufferForm(read), buffer);
        }
        // No stubs here: the class comparison below would fail for a driver read as a stub.
        std::shared_ptr<IOObject> streamed = readStream(stream, false);
        ASSERT_TRUE(streamed);
        EXPECT_EQ(classOf(streamed), classOf(object));
        EXPECT_EQ(objectStreamForm(streamed), stream);
    }
}

TEST_F(ObjectForms, RecordsHaveTheSameBodyInBothForms)
{
    auto command = std::make_shared<GateCommand>();
    command->command = 5;
    auto data = std::make_shared<StreamData>("hi");
    data->idf = "peer";
    auto call = std::make_shared<SysCall>();
    // The body of this call is the function with its descriptor "a" (length 1, byte 61), followed
    // by a list of one element.
    call->function = PNewValue(Function2::Create(nullptr, "a"));
    call->arguments = listOf({PNewValue(1u)});
    auto withText = std::make_shared<GateCommand>();
    withText->command = 5;
    withText->text = "ab";

    struct Case {
        std::shared_ptr<IOObject> object;
        char const* uid;
        char const* body;
    };
    // The byte after 05 00 tells whether a text follows. The plain command ends with 00; the other
    // has 01, then the length 2 as 02 00 00 00 and the bytes 61 62.
    for (Case const& c : {Case{command, "11 00 00 00", "05 00 00"},
                          Case{withText, "11 00 00 00", "05 00 01 02 00 00 00 61 62"},
                          Case{data, "12 00 00 00", "02 00 00 00 68 69"},
                          Case{call, "13 00 00 00", "33 01 00 00 00 61 1B 01 00 00 00 01 01"}}) {
        SCOPED_TRACE(c.body);
        // streamForm writes the body alone; objectStreamForm and objectBufferForm put the UID in
        // front of it.
        EXPECT_EQ(hex(streamForm(*c.object)), c.body);
        std::string buffer = objectBufferForm(c.object, 1);
        EXPECT_EQ(hex(buffer), std::string(c.uid) + " " + c.body);
        EXPECT_EQ(hex(objectStreamForm(c.object)), hex(buffer));
        // Read back in both forms, cut after every byte for the buffer form.
        std::vector<std::size_t> everyByte;
        // Cuts at 0 and at the end would add only empty pieces, so they are left out.
        for (std::size_t i = 1; i < buffer.size(); ++i)
            everyByte.push_back(i);
        for (std::shared_ptr<IOObject> const& read :
             {objectFromBufferForm(buffer, everyByte), readStream(objectStreamForm(c.object), true)}) {
            ASSERT_TRUE(read);
            EXPECT_EQ(classOf(read), classOf(c.object));
            EXPECT_EQ(hex(streamForm(*read)), c.body);
        }
    }
    auto readCommand = std::dynamic_pointer_cast<GateCommand>(objectFromBufferForm(objectBufferForm(command)));
    ASSERT_TRUE(readCommand);
    // A missing text comes back as an unset optional, not as an empty string.
    EXPECT_FALSE(readCommand->text.has_value());
    auto readData = std::dynamic_pointer_cast<StreamData>(objectFromBufferForm(objectBufferForm(data)));
    ASSERT_TRUE(readData);
    // idf is not among the written bytes, so "peer" does not survive the trip; only the data does.
    EXPECT_EQ(readData->idf, "");
    std::ostringstream printed;
    printed << *readData;
    EXPECT_EQ(printed.str(), "hi");
}

TEST_F(ObjectForms, MessageFormsDifferByTheKeepByte)
{
    auto message = std::make_shared<Message>();
    message->SMap();
    message->idWord = 0x40000005;
    message->hops = 7;
    message->keepMem = false;
    message->kind = 2;

    std::string buffer = objectBufferForm(message, 3);
    // UID 16, an empty map (19 and the count 0), idWord with its lowest byte first (05 00 00 40),
    // then hops. The stream form adds one last byte for keepMem, here 00.
    EXPECT_EQ(hex(buffer), "10 00 00 00 19 00 00 00 00 05 00 00 40 07");
    EXPECT_EQ(hex(objectStreamForm(message)), "10 00 00 00 19 00 00 00 00 05 00 00 40 07 00");

    auto fromBuffer = std::dynamic_pointer_cast<Message>(objectFromBufferForm(buffer));
    ASSERT_TRUE(fromBuffer);
    EXPECT_EQ(fromBuffer->idWord, 0x40000005u);
    EXPECT_EQ(fromBuffer->hops, 7);
    // The buffer form does not carry keepMem, so the false set above comes back as true. kind is
    // in neither form and reads as 0.
    EXPECT_TRUE(fromBuffer->keepMem);
    EXPECT_EQ(fromBuffer->kind, 0);

    auto fromStream = std::dynamic_pointer_cast<Message>(readStream(objectStreamForm(message), true));
    ASSERT_TRUE(fromStream);
    EXPECT_FALSE(fromStream->keepMem);

    // Inside a value each form carries the message its own way, and each
    // reader takes its own writer's bytes.
    PNewValue holder = mapOf({{"m", PNewValue(message)}, {"z", PNewValue(1u)}});
    std::string valueBuffer = bufferForm(holder);
    std::string valueStream = streamForm(holder);
    // The one extra byte is the message's keep byte.
    EXPECT_EQ(valueStream.size(), valueBuffer.size() + 1);
    // A reader that took the keep byte wrongly would lose its place in the map, and z would not
    // come out as 1.
    EXPECT_EQ(static_cast<unsigned>(fromBufferForm(valueBuffer)["z"]), 1u);
    EXPECT_EQ(static_cast<unsigned>(fromStreamForm(valueStream)["z"]), 1u);
}

TEST_F(ObjectForms, HostObjectsAreSystemObjectsInValues)
{
    auto host = std::make_shared<RavikObject>();
    host->SMap();
    PNewValue value(host);
    EXPECT_EQ(value.Type(), V_SYSOBJECT);
    // Inside a value a host object is a tag byte, its UID (256 as 00 01 00 00) and then its body,
    // here an empty map.
    EXPECT_EQ(hex(bufferForm(value)), "35 00 01 00 00 19 00 00 00 00");
    PNewValue read = fromBufferForm(bufferForm(value));
    EXPECT_TRUE(std::dynamic_pointer_cast<RavikObject>(read.heldObject()));
}

TEST_F(ObjectForms, DriversTravelAsTheirMap)
{
    auto gate = std::make_shared<MQTTGate2>();
    // After the UID comes a map of five entries: cfg, driverID, env, evt and var. Each key is
    // written as a four-byte length and its letters.
    EXPECT_EQ(hex(objectBufferForm(gate)),
              "0E F0 00 00 19 05 00 00 00 03 00 00 00 63 66 67 19 00 00 00 00 08 00 00 00 64 72 69 76 65 72 49 44 05 00 "
              "03 00 00 00 65 6E 76 16 00 00 00 00 03 00 00 00 65 76 74 19 00 00 00 00 03 00 00 00 76 61 72 19 00 00 00 00");
    // The stub takes the place of the gate's class but keeps its UID and its map, so the driver's
    // settings are not lost.
    auto stub = std::dynamic_pointer_cast<DriverStub>(readStream(objectStreamForm(gate), true));
    ASSERT_TRUE(stub);
    EXPECT_EQ(stub->stubUID, 61454u);
    EXPECT_EQ(stub->Idf(), "driverStub");
    EXPECT_TRUE(stub->contains("cfg"));
}

std::string printedOf(IOObject const& object)
{
    std::ostringstream out;
    out << object;
    return out.str();
}

// Builds a macro file: the program text "p", then the given bytes, which begin with the version.
std::string macroFile(char const* afterProgram)
{
    return bytes("16 01 00 00 00 70") + bytes(afterProgram);
}

// flag goes straight to fromIOCon. In the cases below, true drops the stored file name and makes
// the macro print with "extern" in front; false keeps the name.
Macro2 readMacro(std::string const& input, bool flag)
{
    std::stringstream stream(input);
    IOCon connection(stream);
    Macro2 macro;
    macro.fromIOCon(connection, flag);
    EXPECT_FALSE(connection.readAborted);
    return macro;
}

TEST_F(ObjectForms, MacroFileVersions)
{
    Macro2 kept;
    static_cast<PNewValue&>(kept) = PNewValue("p");
    kept.hasOriginal = true;
    kept.descriptor = "(a)";
    // Version 2 is what gets written: the program, 02, the unloadWhenIdle byte, the hasOriginal
    // byte and the descriptor with its length.
    EXPECT_EQ(hex(streamForm(kept)), "16 01 00 00 00 70 02 00 01 03 00 00 00 28 61 29");

    Macro2 current = readMacro(macroFile("02 00 01 03 00 00 00 28 61 29"), false);
    EXPECT_EQ(static_cast<std::string>(static_cast<PNewValue&>(current)), "p");
    EXPECT_TRUE(current.hasOriginal);
    EXPECT_FALSE(current.needsResave);
    EXPECT_EQ(printedOf(current), "(a)");

    // A macro stored in a folder is read without its program.
    Macro2 stored = readMacro(macroFile("02 01 00 00 00 00 00"), false);
    // The 01 after the version sets unloadWhenIdle. The program "p" is in the bytes, yet the value
    // stays empty.
    EXPECT_TRUE(stored.unloadWhenIdle);
    EXPECT_EQ(stored.Type(), V_NONE);

    // Version 1 has the file name "m1" where version 2 has the unload byte. Reading an older
    // version sets needsResave.
    Macro2 versionOne = readMacro(macroFile("01 02 00 00 00 6D 31 01 03 00 00 00 28 61 29"), false);
    EXPECT_TRUE(versionOne.needsResave);
    EXPECT_EQ(versionOne.fName, "m1");
    EXPECT_TRUE(versionOne.hasOriginal);
    EXPECT_EQ(readMacro(macroFile("01 02 00 00 00 6D 31 01 00 00 00 00"), true).fName, "");

    // Version 0 has neither name nor unload byte: hasOriginal follows the version at once. The
    // program is kept, hence V_STRING at the end.
    Macro2 versionZero = readMacro(macroFile("00 01 03 00 00 00 28 61 29"), true);
    EXPECT_TRUE(versionZero.needsResave);
    EXPECT_TRUE(versionZero.hasOriginal);
    EXPECT_EQ(printedOf(versionZero), "extern (a)");
    EXPECT_EQ(versionZero.Type(), V_STRING);
}

TEST_F(ObjectForms, MacroTransferForm)
{
    auto macro = std::make_shared<Macro2>();
    static_cast<PNewValue&>(*macro) = PNewValue("p");
    macro->folder = "sys.drv";
    macro->fName = "m";
    macro->descriptor = "(a)";
    std::string buffer = objectBufferForm(macro, 1);
    // Neither folder nor fName is written, so the receiver gets the program and the descriptor but
    // not the place where the sender keeps the macro.
    EXPECT_EQ(hex(buffer), "20 00 00 00 16 01 00 00 00 70 01 00 03 00 00 00 28 61 29");

    for (std::size_t cut = 0; cut <= buffer.size(); ++cut) {
        auto read = std::dynamic_pointer_cast<Macro2>(objectFromBufferForm(buffer, {cut}));
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->unloadWhenIdle);
        EXPECT_EQ(read->descriptor, "(a)");
        EXPECT_EQ(read->fName, "");
        EXPECT_FALSE(read->isExtern);
    }
}

} // namespace

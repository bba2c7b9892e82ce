/*
 * Tests what the plain host sees of module RI20: members and classes found by name, recorded
 * driver classes, the global tree, the standard messages and the log. The record of driver
 * classes, the global tree and the log are reached through free functions, not through an object a
 * test owns. Values written through one handle are therefore read back through another, and the
 * log is emptied before its content is compared.
 */
#include "tests/engine/host/HostFixture.h"
#include "tests/support/RI20Members.h"

using namespace qv2core;
using namespace qvtest;

namespace {

using Registry = HostFixture;

TEST_F(Registry, EveryMemberOfModuleRI20IsFoundByNameThroughThePlainHost)
{
    expectEveryMemberFound(host);
}

TEST_F(Registry, ClassesWithAnInitializerAreMadeByNameWithTheirEngineObject)
{
    struct Case {
        char const* name;
        unsigned uid;
    };
    // The lower-case "ri20.message" must still make a Message, so class names match without regard
    // to case.
    for (Case const c : {Case{"RI20.Value", 0}, Case{"ri20.message", 16}, Case{"RI20.Macro", 32},
                         Case{"RI20.QVEvent", 33}, Case{"RI20.RavikObject", 256}}) {
        SCOPED_TRACE(c.name);
        auto object = std::dynamic_pointer_cast<RI20::Obj>(host.createInstance(c.name));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->UID(), c.uid);
        EXPECT_TRUE(object->isA("RI20.Value"));
        EXPECT_TRUE(object->isA("RI20.Obj"));
    }
    EXPECT_NE(std::dynamic_pointer_cast<RI20::FunctionData>(host.createInstance("RI20.FunctionData")), nullptr);
    EXPECT_EQ(host.createInstance("RI20.NoSuchClass"), nullptr);
}

TEST_F(Registry, DriverClassesAreRecordedOnlyFromTheirFirstUIDAndOnlyOnce)
{
    struct Case {
        char const* className;
        std::int64_t uid;
        bool recorded;
    };
    // The order of the rows counts: "Again" is refused because "First" took 4102 just before it.
    Case const cases[] = {
        {"TooLow", 4101, false}, {"First", 4102, true},  {"Again", 4102, false},
        {"Mqtt", 61454, true},   {"Negative", -1, false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(RI20::RegisterDriver(c.className, c.uid), c.recorded) << c.className;
    // A refused repeat must not rename the entry.
    EXPECT_EQ(RI20::hostDriverClasses().at(4102), "First");
    EXPECT_EQ(RI20::hostDriverClasses().count(4101), 0u);
}

TEST_F(Registry, GlobalDataIsOneLiveViewOfTheGlobalTree)
{
    auto first = RI20::GlobalData();
    auto second = RI20::GlobalData();
    EXPECT_EQ(first, second);
    first->Subscript(rvk::Variant("home"))->Subscript(rvk::Variant("seen"))->Val(rvk::Variant(std::int64_t(7)));
    EXPECT_EQ(second->Subscript(rvk::Variant(":home.seen"))->Val(), rvk::Variant(std::int64_t(7)));
    EXPECT_EQ(static_cast<long long>(System::globalVals[":home.seen"]), 7);
}

TEST_F(Registry, RestoreSmsgGivesIndependentMapsOfTheStandardMessages)
{
    auto a = RI20::RestoreSmsg();
    auto b = RI20::RestoreSmsg();
    ASSERT_EQ(a->Type(), V_MAP);
    auto scanA = a->Subscript(rvk::Variant("ScanDevices"));
    auto scanB = b->Subscript(rvk::Variant("ScanDevices"));
    ASSERT_EQ(scanA->className(), "RI20.Message");
    // Changes a's map alone; b must still read "ScanDevices".
    scanA->Subscript(rvk::Variant("cmd"))->setText("changed");
    EXPECT_EQ(scanB->Subscript(rvk::Variant("cmd"))->Val(), rvk::Variant("ScanDevices"));
}

TEST_F(Registry, TheLogIsHandedOverOnce)
{
    // Drops whatever was logged earlier, so the next call returns exactly the one line.
    RI20::getLog();
    std::clog << "line one\n";
    EXPECT_EQ(RI20::getLog(), "line one\n");
    EXPECT_EQ(RI20::getLog(), "");
    std::cerr << "an error\n";
    EXPECT_EQ(RI20::getLog(), "an error\n");
}

} // namespace

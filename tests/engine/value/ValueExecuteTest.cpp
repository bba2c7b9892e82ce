// Running values: direct runs, queued runs, references and native functions.
#include "engine/script/Function2.h"
#include "engine/script/IExec.h"
#include "engine/system/System.h"
#include "engine/value/PNewValue.h"

#include "tests/support/MachineReset.h"
#include "tests/support/SerialBytes.h"
#include "tests/support/UnitBuilder.h"
#include "tests/support/ValueBuilders.h"

#include <gtest/gtest.h>

#include <thread>

using namespace qv2core;
using namespace qvtest;
using namespace std::chrono_literals;
using Op = UnitBuilder::Op;

namespace {

class ValueExecute : public ::testing::Test {
protected:
    void SetUp() override { System::globalVals = PNewValue(V_MAP); }
    void TearDown() override
    {
        stopAllRuns();
        forgetNotificationsAndResults();
    }
};

// func(a) { return a + 1 }
std::string addOne()
{
    UnitBuilder u;
    u.pushName("a").op(Op::PARAM).var("a").pushInt(1).op(Op::ADD).op(Op::RET).op(Op::END);
    return u.build();
}

PNewValue collect(unsigned short handle)
{
    PNewValue out;
    for (int i = 0; i < 100 && !IExec::getResult(handle, out); ++i) {
        IExec::executeCode(nullptr);
        std::this_thread::sleep_for(5ms);
    }
    return out;
}

PNewValue argumentCount(PNewValue& params)
{
    return PNewValue(static_cast<long long>(params["rest"].Size()));
}

// One message sent on two gates: the second serialiser of its program is
// made while the first is half way through the program's code.
TEST_F(ValueExecute, AProgramWrittenByTwoSerialisersAtOnceGivesBothTheWholeCode)
{
    PNewValue program(new IExec(addOne()));
    std::unique_ptr<BaseSerialize> first(program.getSerializer(true));
    char head[3];
    unsigned long used = 0;
    ASSERT_TRUE(first->toBuffer(head, sizeof head, used));

    std::string second = writeChunks(program.getSerializer(true));
    std::string rest = writeChunks(first.release());
    EXPECT_EQ(std::string(head, used) + rest, second);
    EXPECT_EQ(writeChunks(program.getSerializer(true)), second);
}

TEST_F(ValueExecute, ADirectRunConsumesAProgramHeldDirectly)
{
    PNewValue program(new IExec(addOne()));
    EXPECT_EQ(static_cast<long long>(program(true, PNewValue(), PNewValue(4))), 5);
    EXPECT_EQ(program.Type(), V_NONE) << "the run took the program";
    EXPECT_EQ(program(true, PNewValue(), PNewValue(4)).Type(), V_NONE);
}

TEST_F(ValueExecute, RunsThroughAReferenceKeepTheProgram)
{
    PNewValue program(new IExec(addOne()));
    PNewValue reference(&program);
    EXPECT_EQ(static_cast<long long>(reference(true, PNewValue(), PNewValue(1))), 2);
    EXPECT_EQ(static_cast<long long>(reference(true, PNewValue(), PNewValue(2))), 3);
    EXPECT_EQ(program.Type(), V_BINEXEC);
}

TEST_F(ValueExecute, AQueuedRunGivesAHandleAndTakesTheArguments)
{
    PNewValue program(new IExec(addOne()));
    PNewValue args = listOf({PNewValue(41)});
    PNewValue handle = PNewValue(&program).execute(false, PNewValue(), args);
    EXPECT_EQ(handle.kind(), K_UINT);
    EXPECT_EQ(args.Type(), V_NONE);
    EXPECT_EQ(static_cast<long long>(collect(static_cast<unsigned short>(handle))), 42);
}

TEST_F(ValueExecute, ADirectRunOfAWaitingProgramRunsAFreshCopy)
{
    // func(a) { wait("go"); return a }
    UnitBuilder u;
    u.pushName("a").op(Op::PARAM).pushName("go").pushInt(-1).op(Op::WAIT).op(Op::TAKE).op(Op::POP);
    u.var("a").op(Op::RET).op(Op::END);
    PNewValue program(new IExec(u.build()));
    PNewValue reference(&program);
    PNewValue args = listOf({PNewValue(1)});
    auto handle = static_cast<unsigned short>(reference.execute(false, PNewValue(), args));
    IExec::executeCode(nullptr);
    // The direct run does not wait: in a direct run a wait without time-out
    // goes straight on.
    EXPECT_EQ(static_cast<long long>(reference(true, PNewValue(), PNewValue(2))), 2);
    UnitBuilder go;
    go.pushName("go").pushInt(0).op(Op::NOTIFY).op(Op::END);
    PNewValue(new IExec(go.build()))(true, PNewValue());
    EXPECT_EQ(static_cast<long long>(collect(handle)), 1) << "the waiting run kept its own argument";
}

TEST_F(ValueExecute, AQueuedRunGetsMe)
{
    UnitBuilder u;
    u.var("me").op(Op::RET).op(Op::END);
    PNewValue program(new IExec(u.build()));
    PNewValue args(V_LIST);
    PNewValue owner("owner");
    auto handle = static_cast<unsigned short>(program.execute(false, PNewValue(&owner), args));
    EXPECT_EQ(program.Type(), V_NONE) << "held directly, the queued run took the program";
    EXPECT_EQ(static_cast<std::string>(collect(handle)), "owner");
}

TEST_F(ValueExecute, NativeFunctionsTakeTheArgumentsAsTheyAre)
{
    PNewValue function(Function2::Create(argumentCount, "rest..."));
    std::string text = "t";
    bool flag = true;
    EXPECT_EQ(static_cast<long long>(function(false, PNewValue("ignored"), text, flag)), 2);
    EXPECT_EQ(static_cast<long long>(function(true, PNewValue(), text, flag)), 2);
}

TEST_F(ValueExecute, PlainValuesDoNotRun)
{
    for (PNewValue value : {PNewValue("text"), PNewValue(5), PNewValue(), mapOf({})})
        EXPECT_EQ(value(true, PNewValue()).Type(), V_NONE);
}

TEST_F(ValueExecute, ASharedObjectHoldingItsProgramGivesItUpToTheRun)
{
    // A plain shared value: a message would send itself when called.
    auto object = std::make_shared<PNewValue>();
    *object = PNewValue(new IExec(addOne()));
    PNewValue held(object);
    EXPECT_EQ(static_cast<long long>(held(true, PNewValue(), PNewValue(1))), 2);
    EXPECT_EQ(object->Type(), V_NONE);
    EXPECT_EQ(held(true, PNewValue(), PNewValue(1)).Type(), V_NONE);
}

TEST_F(ValueExecute, AValueLettingGoOfAQueuedProgramLeavesTheRunIntact)
{
    auto handle = [] {
        PNewValue program(new IExec(addOne()));
        PNewValue args = listOf({PNewValue(9)});
        return static_cast<unsigned short>(PNewValue(&program).execute(false, PNewValue(), args));
    }(); // the value is gone before the run starts
    EXPECT_EQ(static_cast<long long>(collect(handle)), 10);
}

} // namespace

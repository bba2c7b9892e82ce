#pragma once

// A clean machine for each test: empty globals, notifications and results,
// the standard slice length; helpers to run hand-assembled units.

#include "tests/support/MachineReset.h"
#include "tests/support/UnitBuilder.h"

#include "engine/script/IExec.h"
#include "engine/system/System.h"
#include "engine/value/PNewValue.h"

#include <gtest/gtest.h>

#include <string>

namespace qvtest {

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override { resetMachine(); }
    void TearDown() override
    {
        // Nothing may stay queued from one test to the next.
        stopAllRuns();
        resetMachine();
    }

    static void resetMachine()
    {
        qv2core::System::globalVals = qv2core::PNewValue(qv2core::V_MAP);
        qv2core::IExec::sliceLength = std::chrono::milliseconds(40);
        forgetNotificationsAndResults();
    }

    static std::size_t threadCount()
    {
        std::lock_guard lock(qv2core::IExec::execAccess);
        return qv2core::IExec::virtThreads.size();
    }

    // A reference to the global of that name, created empty when absent.
    static qv2core::PNewValue global(std::string const& name)
    {
        return qv2core::PNewValue(&qv2core::System::globalVals.SMap()[name]);
    }

    // Runs a unit at once and gives its result.
    static qv2core::PNewValue run(std::string const& unit, qv2core::PNewValue args = qv2core::PNewValue(qv2core::V_LIST))
    {
        qv2core::PNewValue program(new qv2core::IExec(unit));
        return program.execute(true, qv2core::PNewValue(), args);
    }

    // Queues a run of a unit held by `program` (through a reference, so the
    // program stays) and returns its handle.
    static unsigned short queue(qv2core::PNewValue& program, qv2core::PNewValue const& me = qv2core::PNewValue())
    {
        qv2core::PNewValue args(qv2core::V_LIST);
        qv2core::PNewValue handle = qv2core::PNewValue(&program).execute(false, me, args);
        return static_cast<unsigned short>(handle);
    }

    static bool result(unsigned short handle, qv2core::PNewValue& out)
    {
        return qv2core::IExec::getResult(handle, out);
    }

    // The compiled program a value holds, or null.
    static qv2core::IExec* programOf(qv2core::PNewValue& value)
    {
        qv2core::Register& held = value.Indirect(false);
        return held.kind() == qv2core::K_EXEC ? dynamic_cast<qv2core::IExec*>(held.data.exec) : nullptr;
    }

    // Storage kind and text form, so one expectation states both.
    static std::string described(qv2core::PNewValue const& value)
    {
        return std::to_string(value.Indirect(true).kind()) + ":" + static_cast<std::string>(value);
    }
};

} // namespace qvtest

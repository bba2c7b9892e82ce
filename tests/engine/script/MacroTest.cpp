#include "engine/assembly/RegisterLib.h"
#include "engine/script/IExec.h"
#include "engine/script/Macro2.h"
#include "engine/value/IOCon.h"
#include "tests/support/SerialBytes.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace qv2core;
using namespace qvtest;

namespace {

// Macros of the driver folder "unit.drv" whose programs count runs in the
// global "count".
class Macros : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerLib();
        System::globalVals.SMap()["count"];
        System::globalVals["count"] = 0;
        std::filesystem::create_directory(engine.saveFolder.file("unit.drv"));
    }

    int count() { return static_cast<int>(engine.global("count")); }

    static std::shared_ptr<Macro2> keptMacro(std::string const& source)
    {
        auto macro = std::make_shared<Macro2>();
        macro->setBinCode(PNewValue(source).toExecCode(nullptr, true));
        return macro;
    }

    void writeFile(std::string const& path, std::string const& content)
    {
        std::ofstream(engine.saveFolder.file(path), std::ios::binary) << content;
    }

    // A macro as the driver folder loader makes it from a file written by a
    // macro with a storage folder: not loaded until it runs.
    std::shared_ptr<Macro2> storedMacro(std::string const& name, std::string const& source)
    {
        auto written = keptMacro(source);
        written->folder = "unit.drv";
        std::stringstream file;
        IOCon out(file);
        written->toIOCon(out);
        writeFile("unit.drv/" + name + ".bin", file.str());

        auto macro = std::make_shared<Macro2>();
        IOCon in(file);
        macro->fromIOCon(in, false);
        macro->folder = "unit.drv";
        macro->setFName(name);
        return macro;
    }

    static std::string codeOf(PNewValue const& program)
    {
        Register const& held = program.Indirect(false);
        auto const* code = held.kind() == K_EXEC ? dynamic_cast<IExec const*>(held.data.exec) : nullptr;
        return code ? code->getCode() : "";
    }

    static PNewValue run(PNewValue& executable, bool immediate)
    {
        PNewValue args(V_LIST);
        return executable.execute(immediate, PNewValue(), args);
    }

    TestEngine engine;
};

TEST_F(Macros, AStoredMacroLoadsForEachRunAndUnloadsWhenIdle)
{
    auto macro = storedMacro("count", ":count += 1");
    EXPECT_TRUE(macro->unloadWhenIdle);
    EXPECT_EQ(macro->Type(), V_NONE);
    EXPECT_EQ(printed(*macro), "()");

    run(*macro, true);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(macro->Type(), V_NONE);

    PNewValue handle = run(*macro, false);
    EXPECT_EQ(handle.Type(), V_UINT8);
    EXPECT_EQ(macro->Type(), V_BINEXEC);
    EXPECT_TRUE(macro->isRunning());
    engine.system->mainTask();
    EXPECT_EQ(count(), 2);
    EXPECT_FALSE(macro->isRunning());
    EXPECT_EQ(macro->Type(), V_NONE);

    // A value holding the macro runs it the same way.
    PNewValue holder(macro);
    run(holder, true);
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(macro->Type(), V_NONE);
}

TEST_F(Macros, AMacroKeptInMemoryKeepsItsProgramThroughValueLevelRuns)
{
    auto macro = keptMacro(":count += 1");
    PNewValue holder(macro);
    run(*macro, true);
    run(*macro, true);
    run(holder, true);
    run(holder, false);
    engine.system->mainTask();
    EXPECT_EQ(count(), 4);
    EXPECT_EQ(macro->Type(), V_BINEXEC);
    EXPECT_FALSE(macro->isRunning());
}

TEST_F(Macros, AMacroThatCannotLoadItsProgramReportsIt)
{
    std::string const tail = bytes("02 01 00 00 00 00 00");
    struct Case {
        char const* what;
        char const* folder;
        char const* name;
        char const* file; // written relative to the save folder, or null
        std::string content;
    } const cases[] = {
        {"no storage folder", "", "m", nullptr, ""},
        {"no file", "unit.drv", "m", nullptr, ""},
        {"a text where the program belongs", "unit.drv", "m", "unit.drv/m.bin", bytes("16 01 00 00 00 70") + tail},
        {"code that fails verification", "unit.drv", "m", "unit.drv/m.bin",
         bytes("34 06 00 00 00 F0 00 00 01 05 07") + tail},
        {"a program cut short", "unit.drv", "m", "unit.drv/m.bin", bytes("34 21 00 00 00 F0 02 00 76")},
        {"a name that leaves the folder", "unit.drv", "../escape", "escape.bin",
         bytes("34 08 00 00 00 F0 00 00 01 05 07 FD FF") + tail},
        {"a folder that is no plain name", "..", "m", "m.bin", bytes("34 08 00 00 00 F0 00 00 01 05 07 FD FF") + tail},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file)
            writeFile(c.file, c.content);
        auto macro = std::make_shared<Macro2>();
        macro->folder = c.folder;
        macro->setFName(c.name);
        EXPECT_FALSE(macro->reload());
        EXPECT_EQ(printed(run(*macro, true)), "ErrorCode:2(Error loading Macro)");
        EXPECT_EQ(macro->Type(), V_NONE);
        EXPECT_FALSE(macro->isRunning());
    }
}

TEST_F(Macros, AMacroRunsWhileARunOfItWaits)
{
    auto macro = storedMacro("waiting", ":func() { wait(\"go\", -1); count += 1; }");
    run(*macro, false);
    engine.system->mainTask();
    EXPECT_TRUE(macro->isRunning());
    EXPECT_EQ(macro->Type(), V_BINEXEC);

    runScript(":notify(\"go\", 1)");
    engine.system->mainTask();
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(macro->isRunning());
    EXPECT_EQ(macro->Type(), V_NONE);
}

TEST_F(Macros, FileFormRoundTrip)
{
    auto kept = keptMacro(":func(a, *b) count += a");
    kept->hasOriginal = true;
    std::stringstream file;
    IOCon out(file);
    kept->toIOCon(out);
    std::string const written = file.str();

    Macro2 read;
    IOCon in(file);
    read.fromIOCon(in, false);
    EXPECT_EQ(read.Type(), V_BINEXEC);
    EXPECT_EQ(codeOf(read), codeOf(*kept));
    EXPECT_EQ(read.descriptor, "(a,*b)");
    EXPECT_TRUE(read.hasOriginal);
    EXPECT_FALSE(read.needsResave);
    EXPECT_TRUE(read.isExecutable());

    // Read as a peer's macro: printed as extern and not runnable.
    std::stringstream again(written);
    IOCon peer(again);
    Macro2 foreign;
    foreign.fromIOCon(peer, true);
    EXPECT_EQ(printed(foreign), "extern (a,*b)");
    EXPECT_FALSE(foreign.isExecutable());
}

TEST_F(Macros, UpdatingTheDescriptorOfAStoredMacroLeavesItUnloaded)
{
    auto macro = storedMacro("count", ":func(step) count += step");
    macro->descriptor = "stale";
    macro->updateDescriptor();
    EXPECT_EQ(macro->descriptor, "(step)");
    EXPECT_EQ(macro->Type(), V_NONE);
}

} // namespace

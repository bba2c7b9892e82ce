/*
 * Adds, runs, loads, renames, replaces and removes macros of a driver through real scripts, and
 * checks the answers together with the files left on disk. A macro has its compiled code in a .bin
 * file and, on request, its source in a .mkr file; the member on the driver holds the code or
 * fetches it from the .bin file for a run. Many tests make one of the two files fail and check
 * that the pair and the member still fit together. The last ones write folders by hand and let the
 * driver loader read them.
 */
#include "engine/assembly/RegisterLib.h"
#include "engine/script/Macro2.h"
#include "tests/support/SerialBytes.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace qv2core;
using namespace qvtest;
namespace fs = std::filesystem;

namespace {

// Has to match the driver's name "unit", since the driver picks its own folder and the helpers
// below look for the files here.
std::string const Folder = "unit.drv";

// A driver "unit" whose macros count in its var.hits; scripts reach it as
// drv.unit through the real compiler and machine.
class DriverMacros : public ::testing::Test {
protected:
    // The configuration is saved so that the driver has a folder to write macros to. No class is
    // registered here, so a test that loads a folder must register its own and store a driver of
    // it.
    void SetUp() override
    {
        registerLib();
        ASSERT_EQ(driver->saveConfig(none).Type(), V_OK);
    }

    int hits() { return static_cast<int>((*driver)[":var.hits"]); }
    // Reads the member anew at each call, so a test sees the macro installed now and not one it
    // held before a replacement.
    std::shared_ptr<Macro2> macro(std::string const& name) { return std::shared_ptr<Macro2>((*driver)[name]); }
    bool exists(std::string const& file) { return std::filesystem::exists(engine.saveFolder.file(Folder + "/" + file)); }
    // A file that cannot be opened gives an empty string and no error, so compare with known
    // content, or use exists(), to tell a missing file from an empty one.
    std::string fileBytes(std::string const& file)
    {
        std::ifstream in(engine.saveFolder.file(Folder + "/" + file), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Replaces what the file held. The stream is a temporary that closes at the end of the
    // statement, so the bytes are on hand for a loader called next.
    void writeFile(std::string const& file, std::string const& content)
    {
        std::ofstream(engine.saveFolder.file(Folder + "/" + file), std::ios::binary) << content;
    }
    // Runs a script that leaves something in "out", which may be an error.
    static std::string outcome(std::string const& source) { return printed(runScript(source)); }

    // The engine must stay above the driver, whose initialiser uses it; members are made in the
    // order they are declared.
    TestEngine engine;
    std::shared_ptr<TestDriver> driver = engine.addDriver("unit");
    PNewValue none;
};

TEST_F(DriverMacros, AMacroAddedFromTextRunsForItsDriver)
{
    System::globalVals.SMap()["src"];
    engine.global("src") = PNewValue(std::string("me.var.hits += 1"));
    // The last two arguments say whether the code stays in memory and whether the source is kept
    // as a .mkr file. The answer prints as the parameter list, here an empty one.
    EXPECT_EQ(printed(runScript(":out = drv.unit.addMacro(src, \"inc\", true, true)")), "()");
    // The caller's text became script code.
    PNewValue src = engine.global("src");
    EXPECT_EQ(src.Type(), V_FORMULA);
    EXPECT_TRUE(exists("inc.bin"));
    EXPECT_TRUE(exists("inc.mkr"));
    EXPECT_TRUE(macro("inc")->hasOriginal);

    runScript(":{drv.unit.inc(); drv.unit.inc()}");
    EXPECT_EQ(hits(), 2);
    EXPECT_EQ(macro("inc")->Type(), V_BINEXEC);

    // With true loadMacro gives the byte code, with false the kept source, which must print just
    // like the formula the caller's variable became.
    EXPECT_EQ(runScript(":out = drv.unit.loadMacro(\"inc\", true)").Type(), V_BINEXEC);
    PNewValue source = runScript(":out = drv.unit.loadMacro(\"inc\", false)");
    EXPECT_EQ(source.Type(), V_FORMULA);
    EXPECT_EQ(printed(source), printed(src));
}

// The star makes b a reference: twice(5, x) returns 10 and leaves 6 in x, so r * 100 + x is 1006.
// The nested call gives twice(1) = 2 and then twice(2) = 4. The hits add up the first arguments: 5
// + 1 + 2 = 8.
TEST_F(DriverMacros, AMacroWithParametersIsCalledWithArguments)
{
    runScript(":out = drv.unit.addMacro(\"func(a, *b) { b = a + 1; me.var.hits += a; return(a * 2) }\", \"twice\","
              " false, true)");
    EXPECT_EQ(macro("twice")->descriptor, "(a,*b)");
    EXPECT_EQ(static_cast<int>(runScript(":{x = 0; r = drv.unit.twice(5, x); out = r * 100 + x}")), 1006);
    EXPECT_EQ(static_cast<int>(runScript(":{x = 0; out = drv.unit.twice(drv.unit.twice(1, x), x)}")), 4);
    EXPECT_EQ(hits(), 8);

    // Macros call macros.
    runScript(":out = drv.unit.addMacro(\"func(n) return(drv.unit.twice(n, n) + 1)\", \"outer\", true, false)");
    // n is passed both by value and by reference. Writing 4 to n through b must not reach a, which
    // stays 3: 3 * 2 + 1 = 7, where a shared value would give 9.
    EXPECT_EQ(static_cast<int>(runScript(":out = drv.unit.outer(3)")), 7);
}

// Right after the add the macro object has no code, just the folder to fetch it from. loadMacro
// hands the code to the caller without leaving it in the macro, so the type is still V_NONE
// afterwards.
TEST_F(DriverMacros, AMacroNotKeptInMemoryHoldsNoCodeBetweenUses)
{
    runScript(":out = drv.unit.addMacro(\"me.var.hits += 1\", \"inc\", false, false)");
    EXPECT_EQ(macro("inc")->Type(), V_NONE);
    EXPECT_EQ(macro("inc")->folder, Folder);
    EXPECT_FALSE(exists("inc.mkr"));

    EXPECT_EQ(runScript(":out = drv.unit.loadMacro(\"inc\", true)").Type(), V_BINEXEC);
    EXPECT_EQ(macro("inc")->Type(), V_NONE);

    runScript(":drv.unit.inc()");
    EXPECT_EQ(hits(), 1);
}

TEST_F(DriverMacros, AMacroNotKeptInMemoryDropsItsCodeAfterEveryRun)
{
    runScript(":out = drv.unit.addMacro(\"me.var.hits += 1\", \"inc\", false, false)");
    EXPECT_TRUE(macro("inc")->unloadWhenIdle); // what the host reads as keepInMem false
    // The second run matters most: it starts with the code already dropped once, so it works only
    // if the macro reads its file again.
    for (int run = 1; run <= 2; ++run) {
        runScript(":drv.unit.inc()");
        EXPECT_EQ(hits(), run);
        EXPECT_EQ(macro("inc")->Type(), V_NONE) << run;
    }
}

// The answer of addMacro is the macro itself, the same object as the member, and can be called:
// m(2, 5) gives 7. With keepMem false its code is not loaded at that time, so the printed "(a,b)"
// cannot depend on the code being there.
TEST_F(DriverMacros, TheAnswerIsTheInstalledMacroWhetherItsCodeStaysInMemoryOrNot)
{
    for (bool keepMem : {true, false}) {
        SCOPED_TRACE(keepMem);
        std::string const name = keepMem ? "kept" : "notKept";
        std::string const add = "drv.unit.addMacro(\"func(a, b) { return(a + b) }\", \"" + name + "\", "
                                + (keepMem ? "true" : "false") + ", false)";
        PNewValue answer = runScript(":out = " + add);
        EXPECT_EQ(printed(answer), "(a,b)");
        EXPECT_EQ(text(answer), "(a,b)");
        EXPECT_EQ(std::shared_ptr<Macro2>(answer), macro(name));
        EXPECT_EQ(text(runScript(":{m = " + add + "; out = lib.val.isMacro(m)}")), "true");
        EXPECT_EQ(static_cast<int>(runScript(":{m = " + add + "; out = m(2, 5)}")), 7);
        // The member itself prints the same, loaded or not.
        EXPECT_EQ(text(runScript(":out = drv.unit." + name)), "(a,b)");
    }
}

// The error here does not mean that nothing happened: the macro is installed, with an empty
// folder. As there is no file to fetch the code from, it must stay in memory even for keepMem
// false, which the two calls in a row prove.
TEST_F(DriverMacros, WithoutASaveFolderAMacroRunsFromMemoryAndTheAnswerSaysSo)
{
    System::canSave = false;
    for (bool keepMem : {true, false}) {
        SCOPED_TRACE(keepMem);
        std::string const name = keepMem ? "kept" : "notKept";
        EXPECT_EQ(outcome(":out = drv.unit.addMacro(\"me.var.hits += 1\", \"" + name + "\", "
                          + (keepMem ? "true" : "false") + ", false)"),
                  "ErrorCode:3(Could not create file)");
        ASSERT_TRUE(macro(name));
        EXPECT_TRUE(macro(name)->folder.empty());
        int const before = hits();
        runScript(":{drv.unit." + name + "(); drv.unit." + name + "()}");
        EXPECT_EQ(hits(), before + 2);
    }
    // A source that cannot be kept installs nothing.
    EXPECT_EQ(outcome(":out = drv.unit.addMacro(\"me.var.hits += 1\", \"src\", true, true)"),
              "ErrorCode:3(Could not create file)");
    // With the source asked for, the same failure is handled the other way: the member is not made
    // at all.
    EXPECT_FALSE(driver->contains("src"));
}

TEST_F(DriverMacros, FailuresAreErrorValues)
{
    runScript(":out = drv.unit.addMacro(\"me.var.hits += 1\", \"inc\", true, false)");
    // Installs "binary" from the byte code of "inc" and asks for its source to be kept. Byte code
    // brings none, so the later request for the source of "binary" is refused, as it is for "inc",
    // which was added without.
    runScript(":out = drv.unit.addMacro(drv.unit.loadMacro(\"inc\", true), \"binary\", true, true)");
    struct Case {
        char const* script;
        char const* result;
    } const cases[] = {
        {":out = drv.unit.addMacro(\"me.var.hits += 1\", \"update\", true, false)", "ErrorCode:2(Name allready exists)"},
        {":out = drv.unit.addMacro(5, \"five\", true, false)", "ErrorCode:2(Error in Macro)"},
        {":out = drv.unit.addMacro(\"me.var.hits +\", \"broken\", true, false)", "ErrorCode:2(Error in Macro)"},
        {":out = drv.unit.addMacro(\"1\", \"a/b\", true, false)", "ErrorCode:2(Invalid name)"},
        {":out = drv.unit.addMacro(\"1\", \"..\", true, false)", "ErrorCode:2(Invalid name)"},
        {":out = drv.unit.addMacro(\"1\", \"\", true, false)", "ErrorCode:2(Invalid name)"},
        {":out = drv.unit.loadMacro(\"nothing\", true)", "ErrorCode:3(Macro not found)"},
        {":out = drv.unit.loadMacro(\"cfg\", true)", "ErrorCode:3(not a macro)"},
        {":out = drv.unit.loadMacro(\"inc\", false)", "ErrorCode:2(Non binary not found)"},
        {":out = drv.unit.loadMacro(\"binary\", false)", "ErrorCode:2(Non binary not found)"},
        {":out = drv.unit.removeMacro(\"nothing\")", "ErrorCode:3(Macro not found)"},
        {":out = drv.unit.removeMacro(\"cfg\")", "ErrorCode:3(not a macro)"},
        {":out = drv.unit.renameMacro(\"inc\", \"cfg\")", "ErrorCode:2(Name in use)"},
        {":out = drv.unit.renameMacro(\"inc\", \"binary\")", "ErrorCode:2(Name in use)"},
        {":out = drv.unit.renameMacro(\"cfg\", \"other\")", "ErrorCode:2(not a macro)"},
        {":out = drv.unit.renameMacro(\"inc\", \"a/b\")", "ErrorCode:2(Invalid name)"},
    };
    // The rows share one driver and run in order, so a refused call must change nothing: "inc" is
    // the subject of several renames and has to be there under its old name each time.
    for (Case const& c : cases)
        EXPECT_EQ(outcome(c.script), c.result) << c.script;
    // Byte code has no source to keep.
    EXPECT_FALSE(exists("binary.mkr"));
    EXPECT_TRUE(exists("binary.bin"));
    // A refused add leaves no empty member behind; one would block the name or pass for a macro
    // later.
    EXPECT_EQ(keysOf(*driver).count("five"), 0u);
}

TEST_F(DriverMacros, AFileThatCannotBeWrittenIsAnError)
{
    // A folder in the file's place makes every write of it fail.
    std::filesystem::create_directory(engine.saveFolder.file(Folder + "/src.mkr"));
    // The two blocked names test the two writes apart: "src" fails at its source file and "code",
    // added without a source, at its code file.
    std::filesystem::create_directory(engine.saveFolder.file(Folder + "/code.bin"));
    EXPECT_EQ(outcome(":out = drv.unit.addMacro(\"me.var.hits += 1\", \"src\", true, true)"),
              "ErrorCode:3(Could not create file)");
    EXPECT_FALSE(driver->contains("src"));
    EXPECT_EQ(outcome(":out = drv.unit.addMacro(\"me.var.hits += 1\", \"code\", true, false)"),
              "ErrorCode:3(Could not create file)");

    // A driver without a name has no folder, and scripts cannot reach it under drv, so the method
    // is called directly on a value that holds it.
    std::shared_ptr<TestDriver> unnamed = std::make_shared<TestDriver>();
    unnamed->init(nullptr);
    PNewValue holder(unnamed);
    EXPECT_EQ(printed(callMethod(holder, "addMacro", {PNewValue("me.var.hits += 1"), PNewValue("m"), true, false})),
              "ErrorCode:3(Could not create file)");
}

// The new text ends in an operator and does not compile, so neither the source file nor the loaded
// code may have changed: the next call still adds 1.
TEST_F(DriverMacros, ReplacingAMacroKeepsTheOldOneUntilTheNewOneIsSound)
{
    runScript(":out = drv.unit.addMacro(\"me.var.hits += 1\", \"inc\", true, true)");
    std::string const source = fileBytes("inc.mkr");
    EXPECT_EQ(outcome(":out = drv.unit.addMacro(\"me.var.hits +\", \"inc\", true, true)"),
              "ErrorCode:2(Error in Macro)");
    EXPECT_EQ(fileBytes("inc.mkr"), source);
    runScript(":drv.unit.inc()");
    EXPECT_EQ(hits(), 1);

    runScript(":out = drv.unit.addMacro(\"me.var.hits += 10\", \"inc\", true, false)");
    // The replacement came without a source to keep, so the old .mkr must go; it would belong to
    // other code than the .bin beside it. The count is then 1 + 10 = 11.
    EXPECT_FALSE(exists("inc.mkr"));
    runScript(":drv.unit.inc()");
    EXPECT_EQ(hits(), 11);
}

// The source file could be written here and just the code file fails, the case in which a new
// source might be left beside old code. The source must read as before, and the call must add 1,
// not 10.
TEST_F(DriverMacros, AReplacementWhoseCodeFileFailsLeavesTheOldPairAndMacro)
{
    runScript(":out = drv.unit.addMacro(\"me.var.hits += 1\", \"inc\", true, true)");
    std::string const source = fileBytes("inc.mkr");
    // The code file is moved out of the way first, because a folder of the same name cannot be
    // made while it is there. The old macro was added to stay in memory and so runs without the
    // file.
    fs::rename(engine.saveFolder.file(Folder + "/inc.bin"), engine.saveFolder.file("inc.bin.kept"));
    fs::create_directory(engine.saveFolder.file(Folder + "/inc.bin"));
    EXPECT_EQ(outcome(":out = drv.unit.addMacro(\"me.var.hits += 10\", \"inc\", true, true)"),
              "ErrorCode:3(Could not create file)");
    EXPECT_EQ(fileBytes("inc.mkr"), source);
    runScript(":drv.unit.inc()");
    EXPECT_EQ(hits(), 1);
}

TEST_F(DriverMacros, ARunningMacroIsNeitherReplacedNorRemovedNorRenamed)
{
    runScript(":out = drv.unit.addMacro(\"me.var.hits += 1\", \"inc\", true, false)");
    PNewValue args(V_LIST);
    // execute only starts the run; the code goes on in the engine's main task. Until that is
    // called the macro counts as running, which holds the state still for the three refusals.
    macro("inc")->execute(false, PNewValue(), args);
    ASSERT_TRUE(macro("inc")->isRunning());
    for (char const* script : {":out = drv.unit.addMacro(\"1\", \"inc\", true, false)",
                               ":out = drv.unit.removeMacro(\"inc\")", ":out = drv.unit.renameMacro(\"inc\", \"other\")"})
        EXPECT_EQ(outcome(script), "ErrorCode:2(Macro currently executing)") << script;

    // One turn finishes the run. The count of 1 shows that the refused calls did not disturb it,
    // and the same remove now succeeds.
    engine.system->mainTask();
    EXPECT_EQ(hits(), 1);
    EXPECT_EQ(outcome(":out = drv.unit.removeMacro(\"inc\")"), "OK");
}

TEST_F(DriverMacros, RenamingMovesTheFilesAndTheMember)
{
    // The two macros cover both cases of a rename: "inc" has a source file and is not kept in
    // memory, "five" has no source file and is. A missing .mkr must not make the rename fail.
    runScript(":out = drv.unit.addMacro(\"me.var.hits += 1\", \"inc\", false, true)");
    runScript(":out = drv.unit.addMacro(\"me.var.hits += 5\", \"five\", true, false)");
    EXPECT_EQ(outcome(":out = drv.unit.renameMacro(\"inc\", \"step\")"), "OK");
    EXPECT_EQ(outcome(":out = drv.unit.renameMacro(\"five\", \"plus\")"), "OK"); // no source file
    EXPECT_FALSE(exists("inc.bin"));
    EXPECT_FALSE(exists("inc.mkr"));
    EXPECT_TRUE(exists("step.bin"));
    EXPECT_TRUE(exists("step.mkr"));
    EXPECT_FALSE(driver->contains("inc"));
    EXPECT_EQ(macro("step")->getFName(), "step");
    // "step" holds no code and must find it under the new file name, while "plus" runs from
    // memory: 1 + 5 = 6.
    runScript(":{drv.unit.step(); drv.unit.plus()}"); // "step" reloads from its renamed file
    EXPECT_EQ(hits(), 6);

    // Without its code file a macro keeps its name, and its source stays
    // with it.
    std::filesystem::remove(engine.saveFolder.file(Folder + "/step.bin"));
    // If the source moved before the code file was found missing, the pair would be split between
    // two names; so the .mkr and the member must both still be "step".
    EXPECT_EQ(outcome(":out = drv.unit.renameMacro(\"step\", \"again\")"), "ErrorCode:3(Failed to rename macro)");
    EXPECT_TRUE(exists("step.mkr"));
    EXPECT_FALSE(exists("again.mkr"));
    EXPECT_TRUE(driver->contains("step"));
}

TEST_F(DriverMacros, RemovingDeletesTheFilesAndTheMember)
{
    runScript(":out = drv.unit.addMacro(\"me.var.hits += 1\", \"inc\", true, true)");
    EXPECT_EQ(outcome(":out = drv.unit.removeMacro(\"inc\")"), "OK");
    EXPECT_FALSE(exists("inc.bin"));
    EXPECT_FALSE(exists("inc.mkr"));
    EXPECT_FALSE(driver->contains("inc"));
    EXPECT_TRUE(driver->isClosed());
}

// A unit that adds 7 to me.var.hits, in the value form of a program.
std::string const Program = "34 21 00 00 00 F0 02 00 76 61 72 00 68 69 74 73 00 01 16 00 00 02 01 16 03 00 04 01 16 04 "
                            "00 04 01 05 07 21 FD FF";

// A driver class the object registry knows, so that its folder loads.
class StoredDriver : public TestDriver {
};
// The ID under which the class is registered and by which the loader finds it again; the loaded
// driver must report the same one as its driverID.
constexpr unsigned int StoredUID = 0xF0F3;

TEST_F(DriverMacros, TheFolderLoaderInstallsMacroFilesOfEveryVersion)
{
    ASSERT_TRUE(registerTestClass<StoredDriver>(StoredUID));
    auto stored = std::make_shared<StoredDriver>();
    stored->init(nullptr);
    // Stores a driver of the registered class in the fixture's folder, so that the loader can make
    // the object from the configuration there.
    ASSERT_TRUE(stored->toFile(Folder));
    std::string const descriptor = "02 00 00 00 28 29";
    writeFile("current.bin", bytes(Program + " 02 00 01" + descriptor));
    writeFile("stored.bin", bytes(Program + " 02 01 00" + descriptor));
    writeFile("old.bin", bytes(Program + " 01 03 00 00 00 6F 6C 64 00" + descriptor));
    writeFile("oldest.bin", bytes(Program + " 00 00" + descriptor));
    writeFile("oldest.mkr", bytes("16 00 00 00 00"));
    writeFile("damaged.bin", bytes("34 21 00 00 00 F0 02"));
    // A macro file with the name of a member the driver already has. The loader must leave the
    // member alone: cfg is still a map after the load.
    writeFile("cfg.bin", bytes(Program + " 02 00 00" + descriptor));

    std::shared_ptr<Driver> loaded = Driver::loadFromFile(Folder, 0);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(static_cast<unsigned>((*loaded)["driverID"]), StoredUID);
    EXPECT_EQ((*loaded)["cfg"].Type(), V_MAP); // not replaced by the file "cfg.bin"
    auto installed = [&](std::string const& name) { return std::shared_ptr<Macro2>((*loaded)[name]); };

    auto current = installed("current");
    ASSERT_TRUE(current);
    EXPECT_EQ(current->Type(), V_BINEXEC);
    // No current.mkr was written, so there is no source, whatever the .bin file says. "oldest" has
    // its .mkr and so reports one.
    EXPECT_FALSE(current->hasOriginal); // the file's byte is not what counts
    EXPECT_EQ(printed(*current), "()");

    auto notKept = installed("stored");
    EXPECT_EQ(notKept->Type(), V_NONE);
    EXPECT_EQ(notKept->folder, Folder);

    // Older formats are written again in the current one.
    auto old = installed("old");
    EXPECT_EQ(old->getFName(), "old");
    EXPECT_EQ(old->Type(), V_NONE);
    // After the load old.bin ends like stored.bin and oldest.bin like current.bin, so a later load
    // reads them in the current form. The program bytes before that stay the same.
    EXPECT_EQ(hex(fileBytes("old.bin")), Program + " 02 01 00 " + descriptor);
    auto oldest = installed("oldest");
    EXPECT_EQ(oldest->Type(), V_BINEXEC);
    EXPECT_TRUE(oldest->hasOriginal);
    EXPECT_EQ(hex(fileBytes("oldest.bin")), Program + " 02 00 01 " + descriptor);

    // A damaged file is installed without code and left as it is.
    auto damaged = installed("damaged");
    EXPECT_EQ(damaged->Type(), V_NONE);
    EXPECT_EQ(hex(fileBytes("damaged.bin")), "34 21 00 00 00 F0 02");

    // Installed under drv.copy, the macros run for the loaded driver.
    StrMap& drivers = System::globalVals["drv"].SMap();
    // Puts the loaded driver into the map that scripts read as drv. Its name is set to the address
    // of the key in the map, so the entry has to stay as long as the driver uses that name.
    auto [entry, added] = drivers.try_emplace("copy");
    PNewValue(&entry->second) = loaded;
    loaded->setName(&entry->first);
    runScript(":{drv.copy.current(); drv.copy.stored(); drv.copy.old(); drv.copy.oldest()}");
    // Four macros with the same program add 7 each: 4 * 7 = 28. The sum is read from the loaded
    // driver, as hits() would read the fixture's.
    EXPECT_EQ(static_cast<int>((*loaded)[":var.hits"]), 28);
    EXPECT_EQ(notKept->Type(), V_NONE); // dropped again after its run
    // The damaged file is first noticed by a caller here: the macro exists as a member, but its
    // code cannot be loaded, and the call gives an error value.
    EXPECT_EQ(printed(runScript(":out = drv.copy.damaged()")), "ErrorCode:2(Error loading Macro)");
}

TEST_F(DriverMacros, LoadingAFolderRemovesTheLeftoversOfKilledSaves)
{
    ASSERT_TRUE(registerTestClass<StoredDriver>(StoredUID));
    auto stored = std::make_shared<StoredDriver>();
    stored->init(nullptr);
    ASSERT_TRUE(stored->toFile(Folder));
    // The leftovers carry a real file name followed by .tmp and six more characters. "notes.tmp"
    // ends right after .tmp and must not be taken for one, so its content is checked and not just
    // its presence.
    writeFile("cfg.dat.tmpAb12Cd", "half a configuration");
    writeFile("current.bin.tmpXy34Zw", "half a macro");
    writeFile("notes.tmp", "kept");

    ASSERT_TRUE(Driver::loadFromFile(Folder, 0));
    EXPECT_FALSE(std::filesystem::exists(engine.saveFolder.file(Folder + "/cfg.dat.tmpAb12Cd")));
    EXPECT_FALSE(std::filesystem::exists(engine.saveFolder.file(Folder + "/current.bin.tmpXy34Zw")));
    EXPECT_EQ(fileBytes("notes.tmp"), "kept");
}

TEST_F(DriverMacros, AFolderWithoutConfigurationIsSetAsideAndReported)
{
    // Without cfg.dat the loader cannot tell what driver to make and gives null. The other file
    // shows what becomes of the rest: the folder moves as a whole to unit.drv.corrupt with its
    // content.
    std::filesystem::remove(engine.saveFolder.file(Folder + "/cfg.dat"));
    writeFile("kept.bin", "x");
    EXPECT_FALSE(Driver::loadFromFile(Folder, 0));
    EXPECT_TRUE(std::filesystem::exists(engine.saveFolder.file(Folder + ".corrupt/kept.bin")));
    PNewValue errors = (*engine.system)["Errors"];
    // Stops the test unless there is exactly one report, so the next line never reads an entry
    // that is not there.
    ASSERT_EQ(errors.Size(), 1u);
    EXPECT_EQ(static_cast<std::string>(errors[0ll]), "unit.drv is corrupted,deleting");
}

} // namespace

/*
 * Starts the engine on save folders in various states and checks what it loads, sets aside, seals
 * or writes back. A test prepares a folder, by hand through configFile and writeBytes or by
 * letting an earlier engine save into it, then builds a StartedEngine on it and inspects
 * System::sys, the globals and the files on disk. Where a test restarts, the first engine lives in
 * an inner scope, so that it is gone before the next one opens the same folder. BusyListing holds
 * the folder listing lock from another thread to make listings fail.
 */
#include "engine/assembly/RegisterLib.h"
#include "engine/script/Macro2.h"
#include "engine/system/PasswordProtection.h"
#include "engine/system/SecretRedaction.h"
#include "engine/value/Base64.h"
#include "engine/value/DirHelper.h"
#include "engine/value/IOCon.h"
#include "tests/support/EngineNodes.h"
#include "tests/support/ErrorCapture.h"
#include "tests/support/SerialBytes.h"
#include "tests/support/StartedEngine.h"
#include "tests/support/TempDir.h"
#include "tests/support/ValueBuilders.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <future>
#include <map>
#include <optional>
#include <thread>
#include <vector>

using namespace qv2core;
using namespace qvtest;
namespace fs = std::filesystem;

namespace {

// A driver class the registry knows, so that its folders load.
class KeptDriver : public TestDriver {
public:
    std::string Idf() const override { return "kept"; }
};
// The UID that stands at the head of a cfg.dat for KeptDriver. The next value, 0xF0F1, serves
// below as a UID without a registered class.
constexpr unsigned int KeptUID = 0xF0F0;

// A file that cannot be opened reads as an empty string. Binary mode keeps the bytes exact for the
// comparisons.
std::string readBytes(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Creates the parent folders first, since an ofstream does not; this is how a driver folder can
// exist before an engine has run. An existing file is replaced.
void writeBytes(std::string const& path, std::string const& content)
{
    fs::create_directories(fs::path(path).parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before an engine reads it.
    std::ofstream(path, std::ios::binary) << content;
}

// A cfg.dat: the class UID, then the settings map (and, for the system,
// the password field as given).
std::string configFile(unsigned int uid, PNewValue settings, std::optional<std::string> password = std::nullopt)
{
    std::ostringstream out(std::ios::binary);
    IOCon connection(out);
    // The cast fixes the field at 32 bits, so the settings begin at byte 4, the offset that the
    // substr calls below rely on.
    connection.write(static_cast<std::uint32_t>(uid));
    settings.toIOCon(connection);
    // Without a password nothing is appended, not even an empty string. That suits a driver's
    // folder; for the system's folder it makes a file that ends too early.
    if (password)
        connection.write(*password);
    return out.str();
}

// Reads the permission bits of the path itself, without following a symbolic link. The mask keeps
// the set-id and sticky bits too, so 0700 matches only if none of them is set.
unsigned modeOf(std::string const& path)
{
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Calls a method on whichever system is running, by way of the static System::sys, so a
// StartedEngine must be alive at the time.
PNewValue sysCall(std::string const& method, std::vector<PNewValue> const& arguments = {})
{
    PNewValue system(System::sys);
    return callMethod(system, method, arguments);
}

// Registers the library and KeptDriver before a test body starts its first engine, because a
// driver folder loads only if its UID is known by then.
class SystemStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerLib();
        ASSERT_TRUE(registerTestClass<KeptDriver>(KeptUID));
    }
    std::string file(std::string const& name) const { return folder.file(name); }

    // As a fixture member it outlives the engines in a test body, which therefore still have their
    // folder while they shut down.
    TempDir folder;
};

TEST_F(SystemStart, AFreshFolderGetsAPrivateSystemFolderHomeAndUserFolder)
{
    // Removes even the temporary folder, so the start has to create the whole path, including the
    // intermediate "deeper".
    fs::remove_all(folder.path());
    std::string root = folder.file("deeper/save");
    StartedEngine engine(root);
    ASSERT_TRUE(engine.started);
    for (char const* made : {"", "/sys.drv", "/user"})
        EXPECT_EQ(modeOf(root + made), 0700u) << made;
    for (char const* made : {"/sys.drv/cfg.dat", "/data.dat", "/sys.key"})
        EXPECT_EQ(modeOf(root + made), 0600u) << made;
    EXPECT_EQ(hex(readBytes(root + "/data.dat")), "19 00 00 00 00"); // an empty map
    // The file begins with the class UID, which is 0 for the system.
    EXPECT_EQ(hex(readBytes(root + "/sys.drv/cfg.dat").substr(0, 4)), "00 00 00 00");
    EXPECT_EQ(static_cast<int>(engine.global(":drv.sys.var.protected")), 0);
    EXPECT_TRUE(static_cast<bool>(engine.global(":drv.sys.var.enabled")));
}

TEST_F(SystemStart, ARestartFindsTheSystemItsDriversMacrosMessagesAndHome)
{
    {
        StartedEngine engine(folder.path());
        ASSERT_TRUE(engine.started);
        EXPECT_EQ(printed(sysCall("setUserData", {PNewValue("ann"), PNewValue("proj"), PNewValue("dev"), PNewValue(""),
                                                  PNewValue("s3cret!")})),
                  "OK");
        PNewValue lamp = sysCall("loadDriver", {PNewValue("lamp"), KeptUID, true});
        ASSERT_TRUE(std::dynamic_pointer_cast<KeptDriver>(lamp.heldObject()));
        // Leaves one of each kind of thing to be found again: a saved setting, a macro that adds 1
        // to var.hits, a message with code, and home data. The driver "transient" is loaded with
        // permanent false, as the counterpart that must be gone after the restart.
        runScript(":{drv.lamp.cfg.startEnabled = true; drv.lamp.cfg.level = 7; drv.lamp.saveConfig();"
                  "drv.lamp.addMacro(\"me.var.hits += 1\", \"inc\", false, true);"
                  "drv.lamp.addMessage(\"ping\", \"me.x = 1\", \"me.y = 2\", NIL, true, false, NIL);"
                  "drv.sys.loadDriver(\"transient\", " + std::to_string(KeptUID) + ", false);"
                  "home.count = 41; drv.sys.saveHome()}");
    }
    // The password is nowhere in the clear.
    EXPECT_EQ(readBytes(file("sys.drv/cfg.dat")).find("s3cret!"), std::string::npos);

    StartedEngine engine(folder.path());
    ASSERT_TRUE(engine.started);
    EXPECT_EQ(engine.system->getOwnAddress(), "ann.proj.dev");
    EXPECT_EQ(static_cast<int>(engine.global(":home.count")), 41);
    std::shared_ptr<Driver> lamp = engine.system->driverByName("lamp");
    ASSERT_TRUE(std::dynamic_pointer_cast<KeptDriver>(lamp));
    EXPECT_EQ(lamp->getName(), "lamp");
    EXPECT_TRUE(lamp->getEnabled());
    EXPECT_EQ(static_cast<int>((*lamp)[":cfg.level"]), 7);
    EXPECT_FALSE(engine.system->driverByName("transient"));
    runScript(":{drv.lamp.inc(); drv.lamp.inc()}");
    // Two calls of the restored macro count from nothing to 2, which shows that its code came back
    // and not just its name.
    EXPECT_EQ(static_cast<int>((*lamp)[":var.hits"]), 2);
    EXPECT_EQ(text((*lamp)[":msg.ping"]), "ping"); // kept by name only
    EXPECT_EQ(printed(runScript(":out = drv.lamp.loadMessage(\"ping\", false).onSend")), "me.x = 1");

    // The password came back: only the right one changes the identity.
    EXPECT_EQ(printed(sysCall("setUserData", {PNewValue("eve"), PNewValue("p"), PNewValue("d"), PNewValue(""),
                                              PNewValue("")})),
              "ErrorCode:3(Wrong Pwd)");
    // The refused call above must have left the stored password alone, otherwise this one would
    // fail as well.
    EXPECT_EQ(printed(sysCall("setUserData", {PNewValue("ann"), PNewValue("proj"), PNewValue("dev2"),
                                              PNewValue("s3cret!"), PNewValue("s3cret!")})),
              "OK");
}

// Puts damaged, foreign and older folders next to each other and starts once, so that one bad
// folder is also shown not to stop the others. A bad cfg.dat or UID costs the whole folder, which
// is renamed with ".corrupt"; a bad macro or message file costs only that macro's code or that
// message's content.
TEST_F(SystemStart, FoldersThatDoNotLoadAreSetAsideAndTheRestLoads)
{
    std::string const good = configFile(KeptUID, mapOf({{"level", PNewValue(3)}}));
    // A unit that adds 7 to me.var.hits, in the value form of a program,
    // then the macro file tails of the formats 2, 1 and 0.
    std::string const program = "34 21 00 00 00 F0 02 00 76 61 72 00 68 69 74 73 00 01 16 00 00 02 01 16 03 00 04 01 "
                                "16 04 00 04 01 05 07 21 FD FF";
    std::string const descriptor = " 02 00 00 00 28 29";
    struct Case {
        char const* folder;
        std::map<std::string, std::string> files;
        bool loads;
    } const cases[] = {
        {"nocfg.drv", {{"inc.bin", bytes(program + " 02 00 00" + descriptor)}}, false},
        {"garbage.drv", {{"cfg.dat", configFile(KeptUID, PNewValue()).substr(0, 4) + "\x19\xff\xff\xff\x7f"}}, false},
        {"empty.drv", {{"cfg.dat", ""}}, false},
        {"unknown.drv", {{"cfg.dat", configFile(0xF0F1, PNewValue(V_MAP))}}, false},
        {"notadriver.drv", {{"cfg.dat", configFile(16, PNewValue(V_MAP))}}, false},
        {"truncbin.drv", {{"cfg.dat", good}, {"inc.bin", bytes(program).substr(0, 9)}}, true},
        {"format1.drv", {{"cfg.dat", good}, {"inc.bin", bytes(program + " 01 03 00 00 00 6F 6C 64 00" + descriptor)}},
         true},
        {"format0.drv", {{"cfg.dat", good}, {"inc.bin", bytes(program + " 00 00" + descriptor)}}, true},
        {"badbms.drv", {{"cfg.dat", good}, {"note.bms", "\x19\x05"}}, true},
    };
    for (Case const& c : cases)
        for (auto const& [name, content] : c.files)
            writeBytes(file(std::string(c.folder) + "/" + name), content);
    writeBytes(file("bad name.drv/cfg.dat"), good);

    StartedEngine engine(folder.path());
    ASSERT_TRUE(engine.started);
    for (Case const& c : cases) {
        // Cuts the four characters of ".drv": "nocfg.drv" gives the driver name "nocfg".
        std::string stem = std::string(c.folder).substr(0, std::string(c.folder).size() - 4);
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(static_cast<bool>(engine.system->driverByName(stem)), c.loads);
        // Nothing of a folder is lost: set aside whole, or kept in place.
        std::string where = c.loads ? c.folder : std::string(c.folder) + ".corrupt";
        for (auto const& [name, content] : c.files) {
            // Leaves out inc.bin of format0 and format1, whose bytes change on loading. The
            // truncated one is still compared, since a macro that cannot be read must not be
            // overwritten.
            if (c.loads && name == "inc.bin" && std::string(c.folder) != "truncbin.drv")
                continue; // rewritten: checked below
            EXPECT_EQ(readBytes(file(where + "/" + name)), content) << name;
        }
    }
    // Old macro files are rewritten in the current format and still run.
    for (char const* old : {"format0", "format1"}) {
        std::string now = readBytes(file(std::string(old) + ".drv/inc.bin"));
        // The byte right behind the program is the format number. The files went in with 0 and 1
        // there, and 2 must stand there now.
        EXPECT_EQ(hex(now.substr(bytes(program).size(), 1)), "02") << old;
        runScript(std::string(":drv.") + old + ".inc()");
        EXPECT_EQ(static_cast<int>(engine.global(std::string(":drv.") + old + ".var.hits")), 7) << old;
    }
    // A damaged macro is installed without code; a damaged message by name.
    EXPECT_EQ(printed(runScript(":out = drv.truncbin.inc()")), "ErrorCode:2(Error loading Macro)");
    EXPECT_EQ(text(engine.global(":drv.badbms.msg.note")), "note");
    // A folder without a driver name is neither loaded nor touched.
    EXPECT_EQ(readBytes(file("bad name.drv/cfg.dat")), good);
    PNewValue errors = engine.global(":drv.sys.Errors");
    // Five cases have loads set to false, and the count matches them; the folder with the bad name
    // adds no entry.
    EXPECT_EQ(errors.Size(), 5u);
}

// The system folder and the home file are damaged independently, and each is moved aside with its
// content intact. The system then starts with default settings and an empty-handed home, yet still
// loads the healthy driver folder beside them.
TEST_F(SystemStart, ADamagedSystemFolderOrHomeIsSetAsideAndTheSystemStartsAfresh)
{
    std::string const damaged = configFile(0, mapOf({{"user", PNewValue("x")}})); // no password field
    writeBytes(file("sys.drv/cfg.dat"), damaged);
    writeBytes(file("sys.drv/inc.bin"), "kept");
    writeBytes(file("data.dat"), "\x19\x09");
    writeBytes(file("lamp.drv/cfg.dat"), configFile(KeptUID, PNewValue(V_MAP)));

    StartedEngine engine(folder.path());
    ASSERT_TRUE(engine.started);
    EXPECT_EQ(readBytes(file("sys.drv.corrupt/cfg.dat")), damaged);
    EXPECT_EQ(readBytes(file("sys.drv.corrupt/inc.bin")), "kept");
    EXPECT_EQ(readBytes(file("data.dat.corrupt")), "\x19\x09");
    EXPECT_EQ(text(engine.global(":drv.sys.cfg.user")), "default");
    EXPECT_TRUE(fs::exists(file("sys.drv/cfg.dat")));
    EXPECT_TRUE(engine.system->driverByName("lamp"));
    EXPECT_EQ(engine.global("home").Type(), V_MAP);
}

TEST_F(SystemStart, AClearPasswordOfAnOlderFolderLoadsAndIsSealedAtOnce)
{
    writeBytes(file("sys.drv/cfg.dat"),
               configFile(0, mapOf({{"user", PNewValue("ann")}, {"project", PNewValue("p")}, {"device", PNewValue("d")}}),
                          std::string("plainpw")));
    {
        StartedEngine engine(folder.path());
        ASSERT_TRUE(engine.started);
        EXPECT_EQ(engine.system->getPwd(), "plainpw");
        // Checked while the first engine runs and without a save call, so the start itself must
        // have rewritten the file.
        EXPECT_EQ(readBytes(file("sys.drv/cfg.dat")).find("plainpw"), std::string::npos);
    }
    StartedEngine engine(folder.path());
    // This start reads the sealed form, which must give back the same password as the clear one
    // did.
    EXPECT_EQ(engine.system->getPwd(), "plainpw");
}

TEST_F(SystemStart, ClearSecretSettingsOfAnOlderFolderLoadHiddenAndAreSealed)
{
    writeBytes(file("sys.drv/cfg.dat"),
               configFile(0,
                          mapOf({{"user", PNewValue("ann")}, {"project", PNewValue("p")}, {"device", PNewValue("d")},
                                 {"hubToken", PNewValue("sys-tok-1")}}),
                          std::string("plainpw")));
    writeBytes(file("lamp.drv/cfg.dat"),
               configFile(KeptUID, mapOf({{"token", PNewValue("lamp-tok-2")}, {"level", PNewValue(3)}})));
    // Checks that scripts see the placeholder HiddenSecret, then returns the real values through
    // secretSetting. Running it before and after the restart compares the clear and the sealed
    // form. A missing lamp gives an empty string here, so the test fails without dereferencing
    // null.
    auto secretsOf = [](StartedEngine& engine) {
        std::shared_ptr<Driver> lamp = engine.system->driverByName("lamp");
        EXPECT_TRUE(lamp);
        EXPECT_EQ(text(engine.global(":drv.lamp.cfg.token")), HiddenSecret);
        EXPECT_EQ(text(engine.global(":drv.sys.cfg.hubToken")), HiddenSecret);
        return std::make_pair(engine.system->secretSetting("hubToken"), lamp ? lamp->secretSetting("token") : "");
    };
    auto const both = std::make_pair(std::string("sys-tok-1"), std::string("lamp-tok-2"));
    {
        StartedEngine engine(folder.path());
        ASSERT_TRUE(engine.started);
        EXPECT_EQ(secretsOf(engine), both);
        // The system folder is sealed at once, like its password; a
        // driver's folder at its next save.
        EXPECT_EQ(readBytes(file("sys.drv/cfg.dat")).find("sys-tok-1"), std::string::npos);
        EXPECT_EQ(printed(runScript(":out = drv.lamp.saveConfig()")), "OK");
        EXPECT_EQ(readBytes(file("lamp.drv/cfg.dat")).find("lamp-tok-2"), std::string::npos);
    }
    StartedEngine engine(folder.path());
    ASSERT_TRUE(engine.started);
    EXPECT_EQ(secretsOf(engine), both);
    // An ordinary setting in the same map as a secret must pass through the sealing unchanged.
    EXPECT_EQ(static_cast<int>(engine.global(":drv.lamp.cfg.level")), 3);
}

// Each part of the identity falls back by itself if it is absent, empty or not text. With user
// "ann", project "p" and the number 7 as device, the address becomes "ann.p.newDevice" and one
// error names the device. The password and the rest of the folder stay in use.
TEST_F(SystemStart, ASystemFolderWithoutIdentityStartsNamedByTheDefaultsAndSaysWhy)
{
    struct Case {
        char const* what;
        PNewValue settings;
        char const* address;
        std::vector<std::string> missing;
    };
    Case const cases[] = {
        {"no identity", mapOf({{"allowStranger", PNewValue(false)}}), "default.morvi.newDevice",
         {"user", "project", "device"}},
        {"a device of no text type",
         mapOf({{"user", PNewValue("ann")}, {"project", PNewValue("p")}, {"device", PNewValue(7)}}), "ann.p.newDevice",
         {"device"}},
        {"an empty project",
         mapOf({{"user", PNewValue("ann")}, {"project", PNewValue("")}, {"device", PNewValue("d")}}), "ann.morvi.d",
         {"project"}},
        {"an object as project",
         mapOf({{"user", PNewValue("ann")},
                {"project", PNewValue(std::static_pointer_cast<PNewValue>(Message::createMessage()))},
                {"device", PNewValue("d")}}),
         "ann.morvi.d", {"project"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir saved;
        writeBytes(saved.file("sys.drv/cfg.dat"), configFile(0, c.settings, std::string("pw")));
        // Must exist before the engine, because the messages it looks for are printed during the
        // start.
        ErrorCapture errors;
        StartedEngine engine(saved.path());
        ASSERT_TRUE(engine.started);
        EXPECT_EQ(engine.system->getOwnAddress(), c.address);
        EXPECT_EQ(engine.system->getPwd(), "pw") << "the rest of the system folder is kept";
        PNewValue reported = engine.global(":drv.sys.Errors");
        EXPECT_EQ(reported.Size(), c.missing.size());
        std::string const lines = errors.text();
        for (std::string const& part : c.missing)
            EXPECT_NE(lines.find("The system folder names no " + part), std::string::npos) << lines;
        // What the system saves from now on is that identity.
        EXPECT_EQ(printed(runScript(":out = drv.sys.saveConfig()")), "OK");
        // Skips the four UID bytes, so that the stream begins at the settings map.
        std::istringstream stored(readBytes(saved.file("sys.drv/cfg.dat")).substr(4), std::ios::binary);
        IOCon connection(stored);
        PNewValue cfg;
        cfg.fromIOCon(connection, false);
        EXPECT_EQ(text(cfg["user"]) + "." + text(cfg["project"]) + "." + text(cfg["device"]), c.address);
    }
}

// The host's own system class restores a new system object of that class
// from the folder (the running one gives way to it): a folder of that class
// without identity, as a fuzz run found it, gets the host's defaults.
TEST(SystemStartOnTheHost, AHostSystemFolderWithoutIdentityAnnouncesTheHostDefaults)
{
    EngineNodes nodes;
    NodeOptions options;
    options.startUp = true;
    nodes.add("dev", options);
    // The file goes in after the node has its folder and before nodes.start(), so the node meets
    // it on its first load.
    writeBytes(nodes.folder("dev") + "/sys.drv/cfg.dat",
               base64_decode(std::string("ABAAABkGAAAADQAAAGFsbG93U3RyYW5nZXIAAAAAAAAAAAAAAAAAAAAAAAAA"
                                         "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
                                         "BgAAAGRldmljZRYAAGQHAAAAAAAA")));
    ASSERT_TRUE(nodes.start());
    // The host has defaults of its own: "default.default.desktop" here, against
    // "default.morvi.newDevice" for the plain system above.
    EXPECT_TRUE(nodes["dev"].saw("ready default.default.desktop"));
    for (char const* part : {"user", "project", "device"})
        EXPECT_TRUE(nodes["dev"].saw(std::string("error The system folder names no ") + part)) << part;
    EXPECT_EQ(nodes["dev"].get("drv.sys.cfg.device"), "desktop");
    nodes.stop();
    EXPECT_EQ(nodes["dev"].exitCode(), 0);
}

// The stored password is unreadable once its key file is gone or holds other bytes. The engine
// still starts under its stored identity, but no password may then count as the old one: neither
// the empty one, as if none were set, nor the former "pw".
TEST_F(SystemStart, ASealedPasswordWithoutItsKeyLeavesTheEngineLocked)
{
    {
        StartedEngine engine(folder.path());
        sysCall("setUserData", {PNewValue("ann"), PNewValue("p"), PNewValue("d"), PNewValue(""), PNewValue("pw")});
    }
    for (char const* broken : {"missing", "other"}) {
        SCOPED_TRACE(broken);
        if (std::string(broken) == "missing")
            fs::remove(file(PasswordProtection::KeyFile));
        else
            writeBytes(file(PasswordProtection::KeyFile), std::string(32, 'k'));
        StartedEngine engine(folder.path());
        ASSERT_TRUE(engine.started);
        EXPECT_EQ(engine.system->getOwnAddress(), "ann.p.d");
        for (char const* guess : {"", "pw"})
            EXPECT_EQ(printed(sysCall("setUserData", {PNewValue("eve"), PNewValue("p"), PNewValue("d"),
                                                      PNewValue(guess), PNewValue("")})),
                      "ErrorCode:3(Wrong Pwd)");
    }
}

// One saved folder is started at each level. Level 0 loads home and drivers, 1 and 2 leave out
// home, and 3 leaves out the drivers too. What is skipped must stay on disk, also because the next
// case starts from the same folder.
TEST_F(SystemStart, ProtectionLevelsLimitWhatIsLoaded)
{
    {
        StartedEngine engine(folder.path());
        sysCall("loadDriver", {PNewValue("lamp"), KeptUID, true});
        runScript(":{home.count = 1; drv.sys.saveHome()}");
    }
    struct Case {
        int level;
        bool home;
        bool drivers;
    } const cases[] = {{0, true, true}, {1, false, true}, {2, false, true}, {3, false, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.level);
        StartedEngine engine(folder.path(), c.level);
        ASSERT_TRUE(engine.started);
        EXPECT_EQ(engine.global("home").contains("count"), c.home);
        EXPECT_EQ(static_cast<bool>(engine.system->driverByName("lamp")), c.drivers);
        EXPECT_EQ(static_cast<int>(engine.global(":drv.sys.var.protected")), c.level);
        EXPECT_TRUE(fs::exists(file("lamp.drv/cfg.dat")));
    }
}

// Holds the folder listing lock for as long as the test says.
class BusyListing {
public:
    // Returns only once the thread has the lock, so the code after the declaration is sure to find
    // the listing busy.
    BusyListing()
        : holder([this] {
              std::unique_lock lock(DirHelper::filmux);
              held.set_value();
              release.get_future().wait();
          })
    {
        held.get_future().wait();
    }
    // The thread waits on this promise, so it must be set before the join, which would otherwise
    // never return.
    ~BusyListing()
    {
        release.set_value();
        holder.join();
    }

private:
    // Members are initialised in this order. The thread starts running in the initialiser and uses
    // both promises, so it has to be declared last.
    std::promise<void> held;
    std::promise<void> release;
    std::thread holder;
};

// A listing that fails is not the same as an empty folder: if the start took it for one, it would
// write a fresh system over the stored identity. The start must fail and leave cfg.dat byte for
// byte as it was.
TEST_F(SystemStart, ASaveFolderThatCannotBeListedFailsTheStartAndIsLeftAsItWas)
{
    {
        StartedEngine engine(folder.path());
        sysCall("setUserData", {PNewValue("ann"), PNewValue("p"), PNewValue("d"), PNewValue(""), PNewValue("pw")});
    }
    std::string const stored = readBytes(file("sys.drv/cfg.dat"));
    {
        // Declared before the engine and so destroyed after it, which keeps the lock held through
        // the engine's shutdown as well.
        BusyListing busy;
        StartedEngine engine(folder.path());
        EXPECT_FALSE(engine.started);
    }
    EXPECT_EQ(readBytes(file("sys.drv/cfg.dat")), stored);
}

TEST_F(SystemStart, FailedWritesAndListingsAreReportedAsFailures)
{
    StartedEngine engine(folder.path());
    ASSERT_TRUE(engine.started);
    fs::remove(file("data.dat"));
    // A directory in the file's place makes the write fail whatever the user's rights are, which
    // removing write permission would not do for root.
    fs::create_directory(file("data.dat"));
    EXPECT_EQ(printed(sysCall("saveHome")), "ErrorCode:2(Failed to save home data)");

    fs::remove(file("sys.drv/cfg.dat"));
    fs::create_directory(file("sys.drv/cfg.dat"));
    EXPECT_EQ(printed(sysCall("setUserData", {PNewValue("ann"), PNewValue("p"), PNewValue("d"), PNewValue(""),
                                              PNewValue("pw")})),
              "ErrorCode:2(Failed to save user data)");
    {
        BusyListing busy;
        // Even with withData set, nothing may be deleted when the listing fails; the system folder
        // is checked for that afterwards.
        EXPECT_EQ(printed(sysCall("factoryReset", {true})), "ErrorCode:3(Could not list the save folder)");
    }
    EXPECT_TRUE(fs::exists(file("sys.drv")));
}

// The reset works on the disk, not on the running engine, which keeps its lamp. It removes the
// driver folders and the identity, but spares a file that is not the engine's and, with withData
// false, the home data.
TEST_F(SystemStart, FactoryResetClearsTheFolderAndTheNextStartIsFresh)
{
    {
        StartedEngine engine(folder.path());
        sysCall("setUserData", {PNewValue("ann"), PNewValue("p"), PNewValue("d"), PNewValue(""), PNewValue("pw")});
        sysCall("loadDriver", {PNewValue("lamp"), KeptUID, true});
        runScript(":{home.count = 1; drv.sys.saveHome()}");
        writeBytes(file("notes.txt"), "mine");
        EXPECT_EQ(printed(sysCall("factoryReset", {false})), "OK");
        // The running engine goes on from memory.
        EXPECT_TRUE(engine.system->driverByName("lamp"));
    }
    EXPECT_FALSE(fs::exists(file("lamp.drv")));
    EXPECT_EQ(readBytes(file("notes.txt")), "mine");
    StartedEngine engine(folder.path());
    EXPECT_EQ(engine.system->getOwnAddress(), "default.morvi.newDevice");
    EXPECT_EQ(static_cast<int>(engine.global(":home.count")), 1); // kept without "withData"
}

} // namespace

/*
 * Drives the Storage driver through its script methods against real folders and checks the results
 * as text along with what is on disk. The fixture gives each test an engine whose save folder is
 * mounted as "qv", plus a folder outside it; run() calls a method and turns its result into text,
 * and call() keeps the argument list for results returned by reference. Mount roots, reserved host
 * paths and reserved names are static and outlive a test, so they have to be cleared. The tests
 * cover paths and links, mounts, chunked transfer, listings, and what belongs to the engine or its
 * host.
 */
#include "engine/system/Storage.h"
#include "engine/value/Error.h"
#include "engine/value/IOCon.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueBuilders.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

using namespace qv2core;
using namespace qvtest;

namespace {

namespace fs = std::filesystem;

// Raw bytes of a file; one that can't be opened gives an empty string. Links are followed, so a
// link's path shows its target's content.
std::string fileBytes(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces the whole content, through a link as well. The parent folder must exist already, which
// is why tests create folders first.
void putFile(std::string const& path, std::string const& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A result as one text: "OK", "E:<description>" for a failure, otherwise the
// printed value.
std::string outcome(PNewValue const& value)
{
    if (value.Type() == V_OK)
        return "OK";
    if (value.Type() == V_ERROR) {
        // The error is an executable object behind the value. The kind is checked before data.exec
        // is used as a pointer, and an object that isn't an Error falls back to the printed text.
        Register const& own = value.Indirect(true);
        auto const* error = own.kind() == K_EXEC ? dynamic_cast<Error const*>(own.data.exec) : nullptr;
        return "E:" + (error ? error->description : printed(value));
    }
    return printed(value);
}

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The allowed roots are static, so a root left by an earlier test would widen what this
        // one may mount; TearDown clears them again.
        Storage::clearMountRoots();
        storage = engine.addDriver<Storage>("st");
        // enable() makes the mounts active; from here on, paths under /qv lead to the save folder.
        ASSERT_EQ(storage->enable(), Error::OK);
    }
    void TearDown() override { Storage::clearMountRoots(); }

    std::string save(std::string const& name) const { return engine.saveFolder.file(name); }

    // Calls a script method the way a script does; `arguments` holds the
    // argument list afterwards, so that by-reference results can be read.
    PNewValue call(std::string const& name, PNewValue& arguments)
    {
        PNewValue& object = *storage;
        PNewValue method = object[name];
        Register& element = method.Indirect(false);
        if (element.kind() != K_EXEC)
            return PNewValue();
        // Executing on the caller's own list, not a copy, is what lets read's end flag and write's
        // emptied data be seen afterwards.
        return element.data.exec->execute(arguments);
    }
    std::string run(std::string const& name, std::vector<PNewValue> const& arguments)
    {
        PNewValue& object = *storage;
        return outcome(callMethod(object, name, arguments));
    }

    TestEngine engine;
    std::shared_ptr<Storage> storage;
    TempDir outside;
};

PNewValue listOf(std::vector<PNewValue> const& items)
{
    PNewValue list(V_LIST);
    for (PNewValue const& item : items)
        list.push_back(item);
    return list;
}

// Save folder: a.txt, sub/b.txt, links "in" (to sub), "out" (to a folder
// outside), "outfile" (to a file outside) and "dangling".
class StoragePaths : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        putFile(save("a.txt"), "abc");
        fs::create_directory(save("sub"));
        putFile(save("sub/b.txt"), "b");
        putFile(outside.file("secret"), "secret!");
        fs::create_directory_symlink(save("sub"), save("in"));
        fs::create_directory_symlink(outside.path(), save("out"));
        fs::create_symlink(outside.file("secret"), save("outfile"));
        fs::create_symlink(outside.file("gone"), save("dangling"));
    }
};

TEST_F(StoragePaths, EveryPathStaysUnderItsMount)
{
    struct Case {
        char const* method;
        char const* path;
        char const* expected;
    };
    // Dots are worked out against the mount: sub/x/../../a.txt passes though x does not exist,
    // while sub/../../etc/passwd steps back to the mount and then above it and is refused. An
    // extra slash, as in /qv//etc/passwd, still means a path below the mount. exists answers false
    // where other methods give an error.
    Case const cases[] = {
        {"fileSize", "/qv/a.txt", "3"},
        {"fileSize", "/qv/a.txt/", "3"},
        {"fileSize", "/qv/./sub/../a.txt", "3"},
        {"fileSize", "/qv/in/b.txt", "1"},
        {"fileSize", "/qv/sub/x/../../a.txt", "3"},
        // ".." above the mount
        {"fileSize", "/qv/../a.txt", "E:Invalid path"},
        {"fileSize", "/qv/sub/../../etc/passwd", "E:Invalid path"},
        {"readDir", "/qv/..", "E:Invalid path"},
        {"readDir", "/qv/sub/../..", "E:Invalid path"},
        {"createDir", "/qv/../escape", "E:Invalid path"},
        {"exists", "/qv/..", "false"},
        // host paths are never taken as such
        {"fileSize", "/etc/passwd", "E:Mount not found."},
        {"fileSize", "/qv//etc/passwd", "E:Error opening file for reading"},
        {"readValue", "/etc/passwd", "E:Mount etc not found."},
        // links that lead out of the mount
        {"fileSize", "/qv/out/secret", "E:Invalid path"},
        {"fileSize", "/qv/outfile", "E:Invalid path"},
        {"readDir", "/qv/out", "E:Invalid path"},
        {"createDir", "/qv/out/made", "E:Invalid path"},
        {"exists", "/qv/out/secret", "false"},
        {"exists", "/qv/dangling", "false"},
        {"readValue", "/qv/outfile", "E:Invalid path"},
        {"changeDir", "/qv/out", "E:Invalid path"},
        // short, relative and unknown mounts
        {"fileSize", "/", "E:Invalid path"},
        {"readValue", "/", "E:Invalid path"},
        {"fileSize", "a.txt", "E:Mount not found."},
        {"fileSize", "/nomount/a.txt", "E:Mount not found."},
        {"readValue", "/nomount/a.txt", "E:Mount nomount not found."},
        {"fileSize", "/q.v/a.txt", "E:Mount not found."},
        {"exists", "/qv", "true"},
        {"exists", "", "false"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(run(c.method, {PNewValue(c.path)}), c.expected) << c.method << " " << c.path;
    // A refused createDir must also have left no folder behind, neither through the link nor
    // beside the save folder.
    EXPECT_FALSE(fs::exists(outside.file("made")));
    EXPECT_FALSE(fs::exists(fs::path(engine.saveFolder.path()).parent_path() / "escape"));
}

TEST_F(StoragePaths, WritesThroughALinkOutOfTheMountAreRefused)
{
    EXPECT_EQ(run("write", {"/qv/outfile", PNewValue("x"), false}), "E:Invalid path");
    EXPECT_EQ(run("write", {"/qv/out/new", PNewValue("x"), false}), "E:Invalid path");
    PNewValue row(V_MAP);
    row["k"] = 1;
    EXPECT_EQ(run("writeCSV", {"/qv/out/new.csv", row, false}), "E:Invalid path");
    EXPECT_EQ(run("writeValue", {"/qv/outfile", row}), "E:Invalid path");
    // The new name ".." would move the file to a parent folder; it is refused from the mount's top
    // and from sub alike.
    EXPECT_EQ(run("rename", {"/qv/a.txt", ".."}), "E:Invalid path");
    EXPECT_EQ(run("rename", {"/qv/sub/b.txt", ".."}), "E:Invalid path");
    EXPECT_EQ(fileBytes(outside.file("secret")), "secret!");
    EXPECT_FALSE(fs::exists(outside.file("new")));
    EXPECT_FALSE(fs::exists(outside.file("new.csv")));
    EXPECT_TRUE(fs::exists(save("a.txt")));
}

// A transfer's file stays open between its chunks; what changes at its path
// in between decides the next chunk, never the file held open.
TEST_F(StoragePaths, ChunksFollowThePathNotTheFileHeldOpen)
{
    putFile(save("f"), "0123456789");
    auto readAt = [this](int offset, int size) { return run("read", {"/qv/f", offset, size, false}); };
    ASSERT_EQ(readAt(0, 4), "0123");

    // Replaced by another file, then by a link out of the mount.
    putFile(save("g"), "abcdefghij");
    // rename puts a different file at the same path. A descriptor kept from the first read would
    // still give "4567"; the path now gives "efgh".
    fs::rename(save("g"), save("f"));
    EXPECT_EQ(readAt(4, 4), "efgh");
    EXPECT_EQ(run("fileSize", {"/qv/f"}), "10");
    fs::remove(save("f"));
    fs::create_symlink(outside.file("secret"), save("f"));
    EXPECT_EQ(readAt(8, 2), "E:Invalid path");
    EXPECT_EQ(run("fileSize", {"/qv/f"}), "E:Invalid path");
    fs::remove(save("f"));
    EXPECT_EQ(readAt(0, 4), "E:Error opening file for reading");

    // Appends after the file was removed, or replaced, go to the file now at
    // the path; a first chunk empties it.
    ASSERT_EQ(run("write", {"/qv/up", PNewValue("12"), false}), "OK");
    fs::remove(save("up"));
    // An append to a missing file creates it, so just "34" is there and the removed "12" does not
    // return.
    EXPECT_EQ(run("write", {"/qv/up", PNewValue("34"), true}), "OK");
    EXPECT_EQ(fileBytes(save("up")), "34");
    putFile(save("other"), "xy");
    fs::rename(save("other"), save("up"));
    EXPECT_EQ(run("write", {"/qv/up", PNewValue("56"), true}), "OK");
    EXPECT_EQ(fileBytes(save("up")), "xy56");
    // A write with false as its last argument begins anew and empties the file, hence "7" and not
    // "xy567".
    EXPECT_EQ(run("write", {"/qv/up", PNewValue("7"), false}), "OK");
    EXPECT_EQ(fileBytes(save("up")), "7");
    fs::remove(save("up"));
    fs::create_symlink(outside.file("secret"), save("up"));
    EXPECT_EQ(run("write", {"/qv/up", PNewValue("8"), true}), "E:Invalid path");
    EXPECT_EQ(fileBytes(outside.file("secret")), "secret!");
}

// Descriptors of this process open on `path`, also after it was removed.
int descriptorsOn(std::string const& path)
{
    int count = 0;
    for (auto const& entry : fs::directory_iterator("/proc/self/fd")) {
        // The non-throwing form is used because an entry may be gone by the time it is read; its
        // target is then empty and does not match.
        std::error_code error;
        std::string const target = fs::read_symlink(entry.path(), error).string();
        // Linux adds " (deleted)" to the target of a descriptor whose file was removed, so one
        // left open is still counted after remove.
        if (target == path || target == path + " (deleted)")
            ++count;
    }
    return count;
}

TEST_F(StorageTest, AFileIsHeldOpenBetweenChunksOnlyUntilItsLastIsRead)
{
    putFile(save("f"), std::string(3000, 'x'));
    // The links under /proc/self/fd show resolved paths, so the file's path has to be canonical to
    // match.
    std::string const real = fs::canonical(save("f"));
    EXPECT_EQ(run("fileSize", {"/qv/f"}), "3000");
    // fileSize has left the file open, so one descriptor is there before either read. The first
    // read takes 2048 of 3000 bytes and keeps it; the second gets the remaining 952, reaches the
    // end and closes it.
    for (int offset : {0, 2048}) {
        EXPECT_EQ(descriptorsOn(real), 1) << offset;
        EXPECT_EQ(static_cast<std::string>(callMethod(*storage, "read", {"/qv/f", offset, 2048, false})).size(),
                  offset == 0 ? 2048u : 952u);
    }
    EXPECT_EQ(descriptorsOn(real), 0);
    ASSERT_EQ(run("write", {"/qv/f", PNewValue("y"), false}), "OK");
    EXPECT_EQ(descriptorsOn(real), 1);
    EXPECT_EQ(run("remove", {"/qv/f"}), "OK");
    EXPECT_EQ(descriptorsOn(real), 0);
}

TEST_F(StoragePaths, RemovingALinkRemovesTheLinkNotItsTarget)
{
    EXPECT_EQ(run("remove", {"/qv/outfile"}), "OK");
    EXPECT_EQ(run("remove", {"/qv/out"}), "OK");
    PNewValue params(V_MAP);
    params["path"] = "/qv/in";
    // Called as a C++ method with its path in a map. The second call finds nothing at the path, as
    // the first removed the link.
    EXPECT_EQ(outcome(storage->deleteFile(params)), "OK");
    EXPECT_EQ(outcome(storage->deleteFile(params)), "E:Error deleting file");
    // symlink_status looks at the link itself. A plain exists would follow it and could not tell a
    // missing link from a dangling one.
    EXPECT_FALSE(fs::exists(fs::symlink_status(save("outfile"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(save("in"))));
    EXPECT_EQ(fileBytes(outside.file("secret")), "secret!");
    EXPECT_TRUE(fs::exists(save("sub/b.txt")));
}

// Mounts whose folders are written in other forms than their canonical one
// (a trailing "/", a link, the file system's root), mounts inside the save
// folder, and a mount's folder swapped for a link between two calls: every
// call looks at the folder again, and the engine's own names count only as
// entries of the save folder itself.
TEST_F(StoragePaths, EveryFormOfAMountsFolderLeadsToTheSameChecks)
{
    // Clears the static list in a destructor, so that it also happens when an ASSERT leaves the
    // test early.
    struct Reserved {
        ~Reserved() { Storage::clearHostPaths(); }
    } reserved;
    fs::create_directory(save("d"));
    putFile(save("d/f"), "12");
    // Named like the engine's key but one folder down, so it counts as a user's file; the sys.key
    // in the save folder itself is the reserved one.
    putFile(save("d/sys.key"), "a user's file");
    putFile(save("d/kept.log"), "the host's");
    putFile(save("sys.key"), std::string(32, 'k'));
    fs::create_directory_symlink(save("d"), save("dl"));
    Storage::allowMountRoot("/");
    for (auto const& [name, folder] : std::vector<std::pair<std::string, std::string>>{
             {"data", save("d")}, {"slash", save("d") + "/"}, {"linked", save("dl")}, {"all", "/"}})
        ASSERT_EQ(run("registerMount", {name, folder, false}), "OK") << name;
    std::string const all = "/all" + fs::canonical(engine.saveFolder.path()).string();
    std::string const refused = std::string("E:") + Storage::ReservedText;

    struct Case {
        std::string method;
        std::string path;
        std::string expected;
    };
    auto check = [this](std::vector<Case> const& cases, char const* when) {
        for (Case const& c : cases) {
            std::vector<PNewValue> arguments{c.path};
            // read needs offset, size and end flag as well; with offset 0 and size 0 it returns
            // the whole file.
            if (c.method == "read")
                arguments = {c.path, 0, 0, false};
            EXPECT_EQ(run(c.method, arguments), c.expected) << when << ": " << c.method << " " << c.path;
        }
    };
    // The same bytes must come back by each form of the mount. sys.key is judged by where it
    // really lies: the one in d is readable through the mounts tried here, while the one in the
    // save folder is refused even when reached through the root.
    check({
              {"read", "/data/f", "12"},
              {"read", "/slash/f", "12"},
              {"read", "/linked/f", "12"},
              {"read", all + "/d/f", "12"},
              {"read", "/qv/d/f", "12"},
              {"read", "/qv/dl/f", "12"},
              {"read", "/data/sys.key", "a user's file"},
              {"read", "/linked/sys.key", "a user's file"},
              {"read", all + "/d/sys.key", "a user's file"},
              {"read", all + "/sys.key", refused},
              {"fileSize", all + "/dl/../sys.key", refused},
              {"fileSize", "/data/f/..", "E:Error opening file for reading"},
              {"fileSize", "/data/../qv/sys.key", "E:Invalid path"},
              {"fileSize", "/all/..", "E:Invalid path"},
              {"exists", "/all", "true"},
              {"read", "/data/kept.log", "the host's"},
          },
          "as registered");

    // Reserved by one spelling, refused by the other too: /linked reaches the same file through
    // the link dl.
    Storage::reserveHostPath(save("d/kept.log"));
    check({{"read", "/data/kept.log", refused}, {"read", "/linked/kept.log", refused}, {"read", "/data/f", "12"}},
          "with a kept path");
    Storage::clearHostPaths();

    // The root is no longer allowed; the folder becomes a link out of the
    // allowed folders, then one to a folder inside them.
    Storage::removeMountRoot("/");
    fs::rename(save("d"), save("d.old"));
    // The mounts stay registered while the folder behind them changes. `linked` follows too, since
    // dl points to the path d and not to the folder that was there.
    fs::create_directory_symlink(outside.path(), save("d"));
    putFile(outside.file("f"), "outside");
    // A mount whose folder now lies outside the allowed roots is treated as not there at all, so
    // the outside file f isn't read although it exists. `all` fails because "/" is no longer a
    // root.
    check({{"read", "/data/f", "E:Mount not found."},
           {"read", "/slash/f", "E:Mount not found."},
           {"read", "/linked/f", "E:Mount not found."},
           {"read", all + "/d.old/f", "E:Mount not found."}},
          "swapped for a link out");
    fs::remove(save("d"));
    // sub lies inside the save folder, so the same mount works again, with sub's content: b.txt is
    // there and f is not.
    fs::create_directory_symlink(save("sub"), save("d"));
    check({{"read", "/data/b.txt", "b"}, {"read", "/data/f", "E:Error opening file for reading"}},
          "swapped for a link in");
    EXPECT_EQ(fileBytes(outside.file("f")), "outside");
}

TEST_F(StorageTest, MountNamesAreOnePlainKey)
{
    fs::create_directory(save("d"));
    struct Case {
        char const* name;
        char const* expected;
    };
    // A leading "/" is dropped from the name: "/data" registers data, and "/" leaves nothing. Dots
    // and inner slashes are refused.
    Case const cases[] = {
        {"a.b", "E:Invalid mount name"}, {"a/b", "E:Invalid mount name"},
        {"/", "E:No mount name given"},   {"", "E:No mount name given"},   {"/data", "OK"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(run("registerMount", {c.name, save("d"), false}), c.expected) << c.name;
    putFile(save("d/f"), "12");
    EXPECT_EQ(run("fileSize", {"/data/f"}), "2");
    EXPECT_EQ(run("fileSize", {"/a.b/f"}), "E:Mount not found.");
}

TEST_F(StorageTest, MountsFromScriptsOnlyUnderAllowedRoots)
{
    putFile(outside.file("f"), "xyz");
    // No further root is allowed yet, so a folder outside the save folder is refused.
    EXPECT_EQ(run("registerMount", {"o", outside.path(), false}), "E:Directory is outside the allowed folders.");
    EXPECT_EQ(run("fileSize", {"/o/f"}), "E:Mount not found.");

    // Writing the active mounts directly does not get round the roots, and
    // neither does a configured mount.
    (*storage)["var"]["mounts"]["o"] = outside.path();
    EXPECT_EQ(run("fileSize", {"/o/f"}), "E:Mount not found.");
    (*storage)["cfg"]["mounts"]["o"] = outside.path();
    // Disabling and enabling builds the active mounts anew from cfg, so the configured `o` is
    // checked against the roots here.
    storage->disable();
    storage->enable();
    EXPECT_EQ(run("fileSize", {"/o/f"}), "E:Mount not found.");

    Storage::allowMountRoot(outside.path());
    // Allowing the root does not bring `o` back at once: the last enable left it out, and the next
    // one takes it in.
    EXPECT_EQ(run("fileSize", {"/o/f"}), "E:Mount not found.");
    storage->disable();
    storage->enable();
    EXPECT_EQ(run("fileSize", {"/o/f"}), "3");
    EXPECT_EQ(run("registerMount", {"p", outside.path(), false}), "OK");
    EXPECT_EQ(run("fileSize", {"/p/f"}), "3");
}

TEST_F(StorageTest, MountLifecycle)
{
    fs::create_directory(save("d"));
    EXPECT_EQ(printed((*storage)["cfg"]["mounts"]["qv"]), engine.saveFolder.path());
    EXPECT_EQ(run("registerMount", {"nosuch", save("nothing"), false}),
              "E:Directory does not exist or is not accessible.");
    // The last argument decides whether the mount goes into the saved configuration: `kept` does,
    // `brief` is active until the next disable.
    EXPECT_EQ(run("registerMount", {"kept", save("d"), true}), "OK");
    EXPECT_EQ(run("registerMount", {"brief", save("d"), false}), "OK");
    // removeMount works on the configured mounts, so the merely active `brief` is not found.
    EXPECT_EQ(run("removeMount", {"brief", true}), "E:Mount not found.");

    // Saved with the configuration in the driver's folder.
    std::ifstream stored(save("st.drv/cfg.dat"), std::ios::binary);
    ASSERT_TRUE(stored.is_open());
    IOCon connection(stored);
    std::uint32_t uid = 0;
    // The file holds the driver's 32-bit id first and the configuration value after it, so they
    // have to be read in this order.
    connection.read(uid);
    PNewValue cfg;
    cfg.fromIOCon(connection, false);
    EXPECT_EQ(uid, 61458u);
    EXPECT_EQ(keysOf(cfg["mounts"]), (std::set<std::string>{"kept", "qv"}));
    // Loading from the folder must give a Storage again, and enabling it must bring back the
    // configured mounts, without `brief`.
    auto reloaded = std::dynamic_pointer_cast<Storage>(Driver::loadFromFile("st.drv", 0));
    ASSERT_TRUE(reloaded);
    reloaded->enable();
    EXPECT_EQ(keysOf((*reloaded)["var"]["mounts"]), (std::set<std::string>{"kept", "qv"}));

    // Taken out of the configuration, `qv` stays usable until the driver is disabled and enabled
    // again; compare the two exists checks.
    EXPECT_EQ(run("removeMount", {"/qv", false}), "OK");
    EXPECT_EQ(run("exists", {"/qv"}), "true");
    storage->disable();
    EXPECT_EQ(run("exists", {"/kept"}), "false");
    EXPECT_TRUE(keysOf(callMethod(*storage, "readDir", {"/", false})).empty());
    storage->enable();
    EXPECT_EQ(run("exists", {"/kept"}), "true");
    EXPECT_EQ(run("exists", {"/brief"}), "false");
    EXPECT_EQ(run("exists", {"/qv"}), "false");
}

TEST_F(StorageTest, ChunkedWriteAndRead)
{
    // Steps of 7 run through all 256 byte values before repeating, zero included, so a transfer
    // that stops at a zero byte or changes line ends would show.
    std::string bytes(3000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);

    // A false last argument starts the file, true appends: 2000 bytes and then the remaining 1000
    // make up the 3000.
    PNewValue first = listOf({"/qv/big.bin", PNewValue(bytes.substr(0, 2000)), false});
    EXPECT_EQ(outcome(call("write", first)), "OK");
    EXPECT_EQ(printed(first[1LL]), "") << "the caller's data is released";
    PNewValue second = listOf({"/qv/big.bin", PNewValue(bytes.substr(2000)), true});
    EXPECT_EQ(outcome(call("write", second)), "OK");
    EXPECT_EQ(fileBytes(save("big.bin")), bytes);

    struct Case {
        int offset;
        long long size;
        std::size_t from, length;
        int eof;
    };
    // The end flag is 1 when a sized read comes up short: 2048 from 2048 gives 952. A read that
    // just reaches the end, 1000 from 2000, still gives 0; the next, at 3000, gives an empty text
    // and 1. Size 0 reads to the end, and an offset past the end is no error.
    Case const cases[] = {
        {0, 2048, 0, 2048, 0},   {2048, 2048, 2048, 952, 1}, {0, 0, 0, 3000, 1},
        {2000, 1000, 2000, 1000, 0}, {3000, 10, 3000, 0, 1},  {5000, 10, 3000, 0, 1},
        {100, 1, 100, 1, 0},
    };
    for (Case const& c : cases) {
        // The flag starts at 7, which is neither of the expected values, so 0 and 1 show that it
        // was really set.
        PNewValue arguments = listOf({"/qv/big.bin", c.offset, c.size, 7});
        PNewValue got = call("read", arguments);
        ASSERT_EQ(got.Type(), V_STRING) << outcome(got);
        EXPECT_EQ(static_cast<std::string>(got), bytes.substr(c.from, c.length)) << c.offset << "+" << c.size;
        EXPECT_EQ(static_cast<int>(arguments[3LL]), c.eof) << c.offset << "+" << c.size;
    }

    EXPECT_EQ(run("read", {"/qv/big.bin", 0, -1}), "E:Invalid size");
    EXPECT_EQ(run("read", {"/qv/big.bin", -1, 10}), "E:Error seeking in file");
    EXPECT_EQ(run("read", {"/qv/missing", 0, 10}), "E:Error opening file for reading");
    fs::create_directory(save("folder"));
    EXPECT_EQ(run("read", {"/qv/folder", 0, 0}), "E:Error opening file for reading");
    EXPECT_EQ(run("write", {"/qv/folder", PNewValue("x"), false}), "E:Error opening file for writing");
    EXPECT_EQ(run("write", {"/qv/missing/x", PNewValue("x"), false}), "E:Error opening file for writing");
    EXPECT_EQ(run("write", {"/qv/../x", 5, false}), "E:Data is not a string");
}

// A file's bytes come back as the text they are, also where they read as
// script.
TEST_F(StorageTest, BytesThatReadAsScriptComeBackAsText)
{
    // A leading ":" marks script text. The last one would create a file if it ran, which the check
    // for "planted" at the end relies on.
    for (std::string const bytes : {":1 + 2", ":", ":{drv.st.write(\"/qv/planted\", \"x\", false)}"}) {
        putFile(save("s.txt"), bytes);
        // Size 0 reads the whole file, size 2 a part; neither way may turn the bytes into a
        // script.
        for (int size : {0, 2}) {
            PNewValue got = callMethod(*storage, "read", {"/qv/s.txt", 0, size, false});
            ASSERT_EQ(got.Type(), V_STRING) << bytes << " " << size;
            EXPECT_EQ(static_cast<std::string>(got), bytes.substr(0, size == 0 ? std::string::npos : size)) << bytes;
        }
    }
    EXPECT_FALSE(fs::exists(save("planted")));
}

TEST_F(StorageTest, ReadsAreClampedToTheConfiguredCap)
{
    // Of 2500 bytes, a read at 0 gets 1000 whether it asks for all or for 5000, with the flag at 0
    // because more follows. At 2000 the remaining 500 fit under the cap and set the flag.
    putFile(save("f"), std::string(2500, 'x'));
    (*storage)["cfg"]["maxReadSize"] = 1000;
    for (long long size : {0LL, 5000LL}) {
        PNewValue arguments = listOf({"/qv/f", 0, size, 7});
        EXPECT_EQ(static_cast<std::string>(call("read", arguments)).size(), 1000u) << size;
        EXPECT_EQ(static_cast<int>(arguments[3LL]), 0) << size;
    }
    PNewValue last = listOf({"/qv/f", 2000, 0, 7});
    EXPECT_EQ(static_cast<std::string>(call("read", last)).size(), 500u);
    EXPECT_EQ(static_cast<int>(last[3LL]), 1);
}

TEST_F(StorageTest, AFailedWriteIsReportedAndKeepsTheData)
{
    // Linux's /dev/full opens for writing but answers writes with "no space left", a way to reach
    // the error path without filling a disk.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    Storage::allowMountRoot("/dev");
    ASSERT_EQ(run("registerMount", {"dev", "/dev", false}), "OK");
    PNewValue arguments = listOf({"/dev/full", PNewValue(std::string(100000, 'x')), false});
    EXPECT_EQ(outcome(call("write", arguments)), "E:Error writing to file");
    // After a failure the caller's data stays in the argument, so the write can be repeated; after
    // a success it is emptied.
    EXPECT_EQ(static_cast<std::string>(arguments[1LL]).size(), 100000u);
    EXPECT_EQ(run("writeCSV", {"/dev/full", PNewValue(V_MAP), false}), "E:Map is empty or not a map");
}

TEST_F(StorageTest, ListingsHideDotNamesAndEndInLinkCycles)
{
    fs::create_directories(save("a/b"));
    putFile(save("a/b/f.txt"), "1");
    putFile(save("a/.hidden"), "1");
    putFile(save("top.txt"), "1");
    ::chmod(save("top.txt").c_str(), 0600);
    // loop points back to a, so a listing that followed links blindly would go a/b/loop/b/loop
    // without end.
    fs::create_directory_symlink(save("a"), save("a/b/loop"));
    fs::create_symlink(save("gone"), save("dangling"));

    PNewValue tree = callMethod(*storage, "readDir", {"/", true});
    PNewValue a = tree["qv"]["a"];
    EXPECT_EQ(keysOf(tree), (std::set<std::string>{"qv"}));
    EXPECT_EQ(keysOf(a), (std::set<std::string>{"b"}));
    // The text is the entry's type followed by the owner's read, write and execute rights.
    EXPECT_EQ(printed(a["b"]["f.txt"]), "-rw-");
    EXPECT_EQ(printed(a["b"]["loop"]), "drwx") << "a folder already being listed is not entered again";
    EXPECT_EQ(printed(tree["qv"]["top.txt"]), "-rw-");
    // A link with no target can't be looked into, so a bare "-" stands for it; the entry itself is
    // still listed.
    EXPECT_EQ(printed(tree["qv"]["dangling"]), "-");

    EXPECT_EQ(printed(callMethod(*storage, "readDir", {"/", false})["qv"]), "drwx");
    EXPECT_EQ(keysOf(callMethod(*storage, "readDir", {"/qv/a", false})), (std::set<std::string>{"b"}));
    EXPECT_EQ(keysOf(callMethod(*storage, "readDir", {"qv/a/b", false})), (std::set<std::string>{"f.txt", "loop"}));
    EXPECT_EQ(run("readDir", {"/qv/top.txt", false}), "E:Error opening directory for reading");
    EXPECT_EQ(run("readDir", {"/nomount", false}), "E:Mount not found.");
    EXPECT_EQ(printed((*storage)["var"]["currentDir"]), "/");
}

TEST_F(StorageTest, FolderOperations)
{
    struct Case {
        char const* method;
        char const* path;
        char const* expected;
    };
    fs::create_directories(save("full/x"));
    putFile(save("file"), "1");
    // The cases build on each other, so their order matters: n must exist before its second
    // createDir fails, and the changeDir cases move the folder that the relative exists cases
    // start from. From /qv/full, ".." leads to /qv and then to /, where a further ".." still
    // succeeds.
    Case const cases[] = {
        {"createDir", "/qv/n", "OK"},
        {"exists", "/qv/n", "true"},
        {"createDir", "/qv/n", "E:Error creating directory"},
        {"createDir", "/qv/none/n", "E:Error creating directory"},
        {"remove", "/qv/full", "E:Error removing directory"},
        {"remove", "/qv/missing", "E:Error deleting file"},
        {"remove", "/qv/n", "OK"},
        {"remove", "/qv/file", "OK"},
        {"exists", "/qv/file", "false"},
        {"changeDir", "/qv/full/", "OK"},
        {"exists", "x", "true"},
        {"changeDir", "..", "OK"},
        {"exists", "full", "true"},
        {"changeDir", "..", "OK"},
        {"exists", "qv/full", "true"},
        {"changeDir", "..", "OK"},
        {"changeDir", "/qv/missing", "E:Error changing directory"},
        {"changeDir", "/qv/full/x/../x", "OK"},
        {"changeDir", "/qv/full/x/../../../..", "E:Invalid path"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(run(c.method, {PNewValue(c.path)}), c.expected) << c.method << " " << c.path;
    EXPECT_EQ(printed((*storage)["var"]["currentDir"]), "/qv/full/x");
}

// The engine's own state in the save folder: what a script reads, writes,
// renames or removes there would hand out or break the engine's secrets.
TEST_F(StorageTest, TheEnginesOwnStateIsOutOfReachUnderEveryMount)
{
    // Names the rule has to cover: the key and its temporary form, driver folders ending in .drv,
    // home data, and copies set aside as .corrupt.
    std::map<std::string, std::string> const own = {
        {"sys.key", std::string(32, 'k')},  {"sys.drv/cfg.dat", "system"}, {"lamp.drv/cfg.dat", "lamp"},
        {"data.dat", "home"},               {"data.dat.corrupt", "old home"}, {"old.drv.corrupt/cfg.dat", "old"},
        {"sys.key.tmpAb12Cd", "half key"},
    };
    for (auto const& [name, bytes] : own) {
        fs::create_directories(fs::path(save(name)).parent_path());
        putFile(save(name), bytes);
    }
    fs::create_directories(save("user/sub"));
    putFile(save("user/notes.txt"), "mine");
    // A link under an ordinary name in a user's folder, to be judged by its target.
    fs::create_symlink(save("sys.key"), save("user/key-link"));
    // Listings leave the engine's state out.
    std::set<std::string> const visible = {"user"};
    EXPECT_EQ(keysOf(callMethod(*storage, "readDir", {"/", true})["qv"]), visible);
    EXPECT_EQ(keysOf(callMethod(*storage, "readDir", {"/qv/user", false})), (std::set<std::string>{"notes.txt", "sub"}))
        << "a link into the engine's state is left out too";
    // A mount above the save folder reaches it as a folder of its own.
    fs::path const above = fs::path(engine.saveFolder.path()).parent_path();
    std::string const inAbove = "/up/" + fs::path(engine.saveFolder.path()).filename().string();
    Storage::allowMountRoot(above.string());
    ASSERT_EQ(run("registerMount", {"up", above.string(), false}), "OK");

    std::string const reserved = std::string("E:") + Storage::ReservedText;
    struct Case {
        char const* method;
        std::vector<PNewValue> arguments;
        std::string expected;
    };
    // Order matters for notes.txt, which is renamed, and for n.txt, which one case writes and the
    // last reads through the other mount. Removing or renaming the save folder itself is refused
    // as well, as that would take the engine's state with it; so is giving a user's folder a
    // reserved name.
    Case const cases[] = {
        {"read", {"/qv/sys.key", 0, 0}, reserved},
        {"read", {"/qv/lamp.drv/cfg.dat", 0, 0}, reserved},
        {"read", {"/qv/user/../sys.drv/cfg.dat", 0, 0}, reserved},
        {"read", {"/qv/user/key-link", 0, 0}, reserved},
        {"read", {"/qv/sys.key.tmpAb12Cd", 0, 0}, reserved},
        {"read", {inAbove + "/sys.key", 0, 0}, reserved},
        {"readValue", {"/qv/data.dat"}, reserved},
        {"fileSize", {"/qv/data.dat.corrupt"}, reserved},
        {"exists", {"/qv/sys.key"}, "false"},
        {"readDir", {"/qv/lamp.drv", false}, reserved},
        {"changeDir", {"/qv/old.drv.corrupt"}, reserved},
        {"write", {"/qv/sys.key", PNewValue("k"), false}, reserved},
        {"write", {"/qv/new.drv", PNewValue("x"), false}, reserved},
        {"writeValue", {"/qv/data.dat", PNewValue(1)}, reserved},
        {"writeCSV", {"/qv/lamp.drv/cfg.dat", mapOf({{"k", PNewValue(1)}}), false}, reserved},
        {"createDir", {"/qv/planted.drv"}, reserved},
        {"remove", {"/qv/data.dat"}, reserved},
        {"remove", {"/qv"}, reserved},
        {"remove", {inAbove}, reserved},
        {"rename", {"/qv/lamp.drv", "lamp2"}, reserved},
        {"rename", {"/qv/user/notes.txt", "x"}, "OK"},
        {"rename", {"/qv/user", "user.drv"}, reserved},
        {"rename", {"/qv/user", "sys.key"}, reserved},
        {"rename", {inAbove, "moved"}, reserved},
        {"write", {"/qv/user/sub/n.txt", PNewValue("hello"), false}, "OK"},
        {"read", {inAbove + "/user/sub/n.txt", 0, 0}, "hello"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(run(c.method, c.arguments), c.expected) << c.method << " " << printed(c.arguments[0]);

    // The contents show that a refused write, writeValue or writeCSV did not truncate its file
    // before it was turned down.
    for (auto const& [name, bytes] : own)
        EXPECT_EQ(fileBytes(save(name)), bytes) << name;
    for (char const* absent : {"new.drv", "planted.drv", "lamp2", "user.drv", "moved"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(save(absent)))) << absent;
    EXPECT_TRUE(fs::exists(engine.saveFolder.path()));

    // Also where a mount above the save folder lists it.
    EXPECT_EQ(keysOf(callMethod(*storage, "readDir", {inAbove, true})), visible);

    // No mount can be made of the engine's state.
    EXPECT_EQ(run("registerMount", {"drv", save("lamp.drv"), false}), "E:Directory is outside the allowed folders.");
    (*storage)["var"]["mounts"]["drv"] = save("lamp.drv");
    EXPECT_EQ(run("read", {"/drv/cfg.dat", 0, 0}), "E:Mount not found.");
}

// What the host keeps beside the engine: its preferences in the save folder
// (with their temporary and set-aside copies), its log folder and the
// fallback file of its credential store elsewhere, under a root the user
// allowed for mounts.
TEST_F(StorageTest, TheHostsOwnFilesAreOutOfReachUnderEveryMountAndPathForm)
{
    struct Reserved {
        ~Reserved()
        {
            System::clearHostNames();
            Storage::clearHostPaths();
        }
    } reserved;
    // Reserves a name in the save folder. The forms App.prefs.Xy12Zw and App.prefs.corrupt fall
    // under it too, while App.txt does not.
    System::reserveHostName("App.prefs");
    // A reserved path may be a folder, which covers what lies in it, or a file, which covers its
    // .tmp neighbour as well; other.txt beside it stays free.
    Storage::reserveHostPath(outside.file("logs"));
    Storage::reserveHostPath(outside.file("config/credentials.json"));
    std::map<std::string, std::string> const kept = {
        {save("App.prefs"), "prefs"},
        {save("App.prefs.Xy12Zw"), "prefs being written"},
        {save("App.prefs.corrupt"), "damaged prefs"},
        {outside.file("logs/api.log"), "log"},
        {outside.file("config/credentials.json"), "secrets"},
        {outside.file("config/credentials.json.tmp"), "secrets being written"},
    };
    for (auto const& [path, bytes] : kept) {
        fs::create_directories(fs::path(path).parent_path());
        putFile(path, bytes);
    }
    fs::create_directory(save("user"));
    putFile(save("user/notes.txt"), "mine");
    putFile(save("loose.txt"), "loose");
    putFile(outside.file("config/other.txt"), "other");
    fs::create_symlink(save("App.prefs"), save("user/prefs-link"));
    Storage::allowMountRoot(outside.path());
    ASSERT_EQ(run("registerMount", {"home", outside.path(), false}), "OK");
    ASSERT_EQ(run("registerMount", {"again", engine.saveFolder.path(), false}), "OK");
    // An allowed root above it does not help: a reserved folder can't itself become a mount.
    EXPECT_EQ(run("registerMount", {"logs", outside.file("logs"), false}),
              "E:Directory is outside the allowed folders.");

    std::string const refused = std::string("E:") + Storage::ReservedText;
    std::vector<std::string> const prefsForms = {"/qv/App.prefs",          "/qv/./App.prefs",
                                                 "/qv/user/../App.prefs",  "/qv//App.prefs/",
                                                 "/again/App.prefs",
                                                 "/qv/App.prefs.Xy12Zw",   "/qv/App.prefs.corrupt",
                                                 "/home/logs/api.log",     "/home/config/credentials.json",
                                                 "/home/config/../logs",   "/home/config/credentials.json.tmp"};
    struct Operation {
        char const* method;
        // A lambda without captures converts to this function pointer. It builds a fresh argument
        // list for each path, so one call can't change the arguments of the next.
        std::vector<PNewValue> (*arguments)(std::string const& path);
        // Null stands for the refusal text; exists is the exception with "false".
        char const* expected;
    };
    Operation const operations[] = {
        {"read", [](std::string const& p) { return std::vector<PNewValue>{p, 0, 0}; }, nullptr},
        {"readValue", [](std::string const& p) { return std::vector<PNewValue>{p}; }, nullptr},
        {"fileSize", [](std::string const& p) { return std::vector<PNewValue>{p}; }, nullptr},
        {"exists", [](std::string const& p) { return std::vector<PNewValue>{p}; }, "false"},
        {"write", [](std::string const& p) { return std::vector<PNewValue>{p, PNewValue("x"), false}; }, nullptr},
        {"write", [](std::string const& p) { return std::vector<PNewValue>{p, PNewValue("x"), true}; }, nullptr},
        {"writeValue", [](std::string const& p) { return std::vector<PNewValue>{p, PNewValue(1)}; }, nullptr},
        {"writeCSV", [](std::string const& p) { return std::vector<PNewValue>{p, mapOf({{"k", PNewValue(1)}}), true}; },
         nullptr},
        {"createDir", [](std::string const& p) { return std::vector<PNewValue>{p}; }, nullptr},
        {"changeDir", [](std::string const& p) { return std::vector<PNewValue>{p}; }, nullptr},
        {"readDir", [](std::string const& p) { return std::vector<PNewValue>{p, false}; }, nullptr},
        {"rename", [](std::string const& p) { return std::vector<PNewValue>{p, "taken"}; }, nullptr},
        {"remove", [](std::string const& p) { return std::vector<PNewValue>{p}; }, nullptr},
    };
    // 11 path forms times 13 operations. None may take effect, as a rename or remove that went
    // through would spoil the cases after it.
    for (std::string const& path : prefsForms)
        for (Operation const& operation : operations)
            EXPECT_EQ(run(operation.method, operation.arguments(path)),
                      operation.expected ? operation.expected : refused)
                << operation.method << " " << path;
    // A relative path from the current folder, and names that become the
    // kept ones, or folders that hold them.
    ASSERT_EQ(run("changeDir", {"/qv/user"}), "OK");
    EXPECT_EQ(run("read", {"../App.prefs", 0, 0}), refused);
    EXPECT_EQ(run("write", {"../App.prefs", PNewValue("x"), false}), refused);
    ASSERT_EQ(run("changeDir", {"/home/config"}), "OK");
    EXPECT_EQ(run("read", {"credentials.json", 0, 0}), refused);
    EXPECT_EQ(run("remove", {"credentials.json"}), refused);
    // What a link leads to, which removing or renaming the link leaves.
    EXPECT_EQ(run("read", {"/qv/user/prefs-link", 0, 0}), refused);
    EXPECT_EQ(run("write", {"/qv/user/prefs-link", PNewValue("x"), false}), refused);
    // A rename must check the new name too, or a user's file could take the place of the host's.
    EXPECT_EQ(run("rename", {"/qv/loose.txt", "App.prefs"}), refused);
    EXPECT_EQ(run("rename", {"/qv/loose.txt", "App.prefs.new"}), refused);
    EXPECT_EQ(run("rename", {"/home/config/other.txt", "credentials.json"}), refused);
    // config itself isn't reserved, but moving it would carry credentials.json to a path that is
    // not.
    EXPECT_EQ(run("rename", {"/home/config", "moved"}), refused);
    EXPECT_EQ(run("remove", {"/home/config"}), refused);
    EXPECT_EQ(run("remove", {"/home/logs"}), refused);
    // Listings leave them out; the rest stays the user's.
    EXPECT_EQ(keysOf(callMethod(*storage, "readDir", {"/qv", false})), (std::set<std::string>{"loose.txt", "user"}));
    EXPECT_EQ(keysOf(callMethod(*storage, "readDir", {"/home/config", false})),
              (std::set<std::string>{"other.txt"}));
    // logs is left out as a reserved folder; config is listed, since it also holds a file of the
    // user's.
    EXPECT_EQ(keysOf(callMethod(*storage, "readDir", {"/home", false})), (std::set<std::string>{"config"}));
    EXPECT_EQ(run("read", {"/home/config/other.txt", 0, 0}), "other");
    EXPECT_EQ(run("rename", {"/qv/loose.txt", "App.txt"}), "OK");
    EXPECT_EQ(run("rename", {"/qv/user/notes.txt", "App.prefs"}), "OK") << "only the save folder's own entry is kept";

    for (auto const& [path, bytes] : kept)
        EXPECT_EQ(fileBytes(path), bytes) << path;
    for (char const* absent : {"taken", "App.prefs.new"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(save(absent)))) << absent;
}

TEST_F(StorageTest, RenameStaysInItsFolder)
{
    putFile(save("a.txt"), "a");
    fs::create_directory(save("sub"));
    struct Case {
        char const* from;
        char const* to;
        char const* expected;
    };
    Case const cases[] = {
        {"/qv/a.txt", "", "E:New name is empty"},
        {"/qv/a.txt", "x/b.txt", "E:New name cannot contain '/'"},
        {"/qv/a.txt", ".", "E:Invalid path"},
        {"/qv/missing", "c.txt", "E:Error renaming file"},
        {"/qv/a.txt", "b.txt", "OK"},
        {"/nomount/a.txt", "b.txt", "E:Mount not found."},
    };
    for (Case const& c : cases)
        EXPECT_EQ(run("rename", {c.from, c.to}), c.expected) << c.from << " -> " << c.to;
    EXPECT_EQ(fileBytes(save("b.txt")), "a");
    EXPECT_FALSE(fs::exists(save("a.txt")));
}

TEST_F(StorageTest, CsvRowsAndStoredValues)
{
    PNewValue row(V_MAP);
    row["b"] = 2;
    row["a"] = "x";
    // The keys come out sorted, a before b, though b was set first. Appending to a missing file
    // writes the header once; the second append adds just its row, and false rewrites the file
    // from the header on.
    EXPECT_EQ(run("writeCSV", {"/qv/t.csv", row, true}), "OK");
    EXPECT_EQ(run("writeCSV", {"/qv/t.csv", row, true}), "OK");
    EXPECT_EQ(fileBytes(save("t.csv")), "a,b\nx,2\nx,2\n");
    EXPECT_EQ(run("writeCSV", {"/qv/t.csv", row, false}), "OK");
    EXPECT_EQ(fileBytes(save("t.csv")), "a,b\nx,2\n");
    EXPECT_EQ(run("writeCSV", {"/qv/t.csv", "text", false}), "E:Map is empty or not a map");
    EXPECT_EQ(fileBytes(save("t.csv")), "a,b\nx,2\n");

    PNewValue value(V_MAP);
    value["n"] = 42;
    // Given with its length of 3, as the zero byte would otherwise end the text after "a".
    value["s"] = std::string("a\0b", 3);
    EXPECT_EQ(run("writeValue", {"/qv/v.dat", value}), "OK");
    EXPECT_EQ(printed(callMethod(*storage, "readValue", {"/qv/v.dat"})), printed(value));
    EXPECT_EQ(run("changeDir", {"/qv"}), "OK");
    EXPECT_EQ(printed(callMethod(*storage, "readValue", {"v.dat"})), printed(value));
    EXPECT_EQ(run("fileSize", {"v.dat"}), std::to_string(fs::file_size(save("v.dat"))));

    std::string whole = fileBytes(save("v.dat"));
    // Two bytes short, the file can still be opened but its value can't be read in full, which
    // must give an error and not a partial value.
    putFile(save("cut.dat"), whole.substr(0, whole.size() - 2));
    EXPECT_EQ(run("readValue", {"/qv/cut.dat"}), "E:Error reading value from file");
    EXPECT_EQ(run("readValue", {"/qv/none.dat"}), "E:Error opening file for reading");
}

TEST_F(StorageTest, ScriptsReachTheMethodsByName)
{
    putFile(save("s.txt"), "hello");
    EXPECT_EQ(printed(runScript(":out = drv.st.fileSize(\"/qv/s.txt\")")), "5");
    // The script's own variable e is passed by reference: it starts at 0 and is 1 afterwards,
    // since size 0 read up to the end.
    EXPECT_EQ(printed(runScript(":{e = 0; d = drv.st.read(\"/qv/s.txt\", 0, 0, e); out = e}")), "1");
    // d is emptied by the successful write, so a script that needs the text later has to keep a
    // copy.
    EXPECT_EQ(printed(runScript(":{d = \"new\"; r = drv.st.write(\"/qv/s.txt\", d, true); out = d}")), "");
    EXPECT_EQ(fileBytes(save("s.txt")), "hellonew");
}

} // namespace

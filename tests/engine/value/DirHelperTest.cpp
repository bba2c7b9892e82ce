/*
 * Exercises DirHelper and AtomicFile against a real temporary folder: moving between folders,
 * listing, creating, deleting and renaming, and replacing a file through a temporary one. The
 * fixture gives each test a fresh folder; tests fill it with makeDirs and makeFiles, act through a
 * DirHelper and then look at the disk itself with exists, content or modeOf. A DirHelper keeps a
 * current path of its own, and relative names passed to it start from there.
 */
#include "engine/value/DirHelper.h"

#include "engine/value/AtomicFile.h"
#include "tests/engine/value/Eventually.h"
#include "tests/engine/value/LogCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <thread>
#include <unistd.h>

using namespace qv2core;
namespace fs = std::filesystem;

namespace {

class DirHelperTest : public ::testing::Test {
protected:
    void makeDirs(std::initializer_list<char const*> names)
    {
        for (char const* name : names)
            fs::create_directories(temp.file(name));
    }
    // Each file contains its own name, which later content checks rely on: an untouched a.dat
    // still reads a.dat. Folders must be made first, as an output stream does not create them.
    void makeFiles(std::initializer_list<char const*> names)
    {
        for (char const* name : names)
            std::ofstream(temp.file(name)) << name;
    }
    std::string content(std::string const& name)
    {
        std::ifstream in(temp.file(name));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // symlink_status looks at a link itself, so a link counts as existing whatever becomes of its
    // target.
    bool exists(std::string const& name) { return fs::exists(fs::symlink_status(temp.file(name))); }

    qvtest::TempDir temp;
};

unsigned int modeOf(std::string const& path)
{
    struct stat info;
    // The mask keeps the permission bits and drops the file type. A failed stat gives 0, which no
    // test here expects as a mode.
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

TEST_F(DirHelperTest, ChangeDirMovesOnlyToFoldersThatExist)
{
    makeDirs({"Users/al", "Users/al/b"});
    DirHelper dir(temp.file("Users/al"));
    EXPECT_TRUE(dir.changeDir(".."));
    EXPECT_EQ(dir.path(), temp.file("Users"));
    EXPECT_TRUE(dir.changeDir("al"));
    EXPECT_EQ(dir.path(), temp.file("Users/al"));

    // Paths shorter than two characters are refused, even an existing "b".
    for (char const* refused : {"", "/", ".", "b", "missing", "b/missing"}) {
        EXPECT_FALSE(dir.changeDir(refused)) << refused;
        EXPECT_EQ(dir.path(), temp.file("Users/al")) << refused;
    }

    EXPECT_TRUE(dir.changeDir(temp.path()));
    EXPECT_EQ(dir.path(), temp.path());

    DirHelper top("/tmp");
    EXPECT_FALSE(top.changeDir(".."));
    EXPECT_EQ(top.path(), "/tmp");
}

TEST_F(DirHelperTest, DriveLetterPathIsAbsoluteAndFailuresAreDebugLogged)
{
    DirHelper dir(temp.path());
    {
        qvtest::LogCapture quiet(false);
        EXPECT_FALSE(dir.changeDir("C:/data"));
        EXPECT_EQ(quiet.text(), "");
    }
    qvtest::LogCapture log(true);
    EXPECT_FALSE(dir.changeDir("C:/data"));
    EXPECT_FALSE(dir.changeDir("x"));
    // C:/data reaches opendir as given, without the current folder in front, so it counts as
    // absolute. The one-letter x falls under the length rule and logs a different message.
    EXPECT_EQ(log.text(), "opendir failed for C:/data\nnpath is x\n");
}

TEST_F(DirHelperTest, CreateFallsBackToTheRootForAMissingFolder)
{
    EXPECT_EQ(DirHelper::Create(temp.path()).path(), temp.path());
    EXPECT_EQ(DirHelper::Create(temp.file("missing")).path(), "/");
    EXPECT_FALSE(DirHelper().path().empty());
}

TEST_F(DirHelperTest, ListingFiltersNamesAndKindsOfEntries)
{
    makeDirs({"sys.drv", "lamp.drv", "drv", "plain"});
    makeFiles({"sys2.drv", "readme", "a.evn", "b.bin"});
    DirHelper dir(temp.path());

    struct Case {
        bool folders;
        std::string filter;
        std::set<std::string> expected;
    };
    // sys.drv is a folder and sys2.drv a file, so the .drv filter must give different names for
    // each kind. The folder named just drv does not match .drv, and the star takes every name of
    // its kind.
    Case const cases[] = {
        {false, "", {"readme"}},
        {false, "*", {"sys2.drv", "readme", "a.evn", "b.bin"}},
        {false, "evn", {"a.evn"}},
        {false, ".drv", {"sys2.drv"}},
        {true, ".drv", {"sys.drv", "lamp.drv"}},
        {true, "*", {"sys.drv", "lamp.drv", "drv", "plain"}},
        {true, "", {"drv", "plain"}},
    };
    for (Case const& c : cases) {
        std::set<std::string> names;
        EXPECT_TRUE(c.folders ? dir.getDirs(names, c.filter) : dir.getFiles(names, c.filter));
        EXPECT_EQ(names, c.expected) << (c.folders ? "folders " : "files ") << '"' << c.filter << '"';
    }

    // Names add up across calls.
    std::set<std::string> names;
    dir.getFiles(names, "");
    dir.getDirs(names, ".drv");
    EXPECT_EQ(names, (std::set<std::string>{"readme", "sys.drv", "lamp.drv"}));

    DirHelper gone(temp.file("missing"));
    EXPECT_FALSE(gone.getFiles(names, "*"));
}

TEST_F(DirHelperTest, ListingGivesUpWhileAnotherListingHoldsTheLock)
{
    makeFiles({"a"});
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        // The thread holds the listing lock until release is set. The test waits for held first,
        // since otherwise getFiles could take the lock before the thread does and succeed.
        std::lock_guard lock(DirHelper::filmux);
        held = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ASSERT_TRUE(qvtest::eventually([&] { return held.load(); }));

    qvtest::LogCapture log(true);
    std::set<std::string> names;
    EXPECT_FALSE(DirHelper(temp.path()).getFiles(names, "*"));
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(log.text(), "Ongoing File operation, timeout\n");

    release = true;
    // Joining makes sure the lock is free again before the second listing.
    holder.join();
    EXPECT_TRUE(DirHelper(temp.path()).getFiles(names, "*"));
    EXPECT_EQ(names, std::set<std::string>{"a"});
}

TEST_F(DirHelperTest, CreateDirMakesMissingParentsPrivately)
{
    DirHelper dir(temp.path());
    EXPECT_TRUE(dir.createDir("a/b/c", 0777));
    // Even with 0777 asked for, the folder and the parents made on the way get 0700.
    for (char const* made : {"a", "a/b", "a/b/c"})
        EXPECT_EQ(modeOf(temp.file(made)), 0700u) << made;
    // A folder that already exists is a failure when it is the one to create, but not when it is
    // merely a parent, as for a/d.
    EXPECT_FALSE(dir.createDir("a/b/c", 0777));
    EXPECT_FALSE(dir.createDir("a", 0777));
    EXPECT_TRUE(dir.createDir("a/d", 0777));
}

TEST_F(DirHelperTest, DeleteDirRemovesOnlyWhatItsFlagsCover)
{
    makeDirs({"empty", "full/sub/deeper", "x"});
    makeFiles({"full/f1", "full/sub/f2", "full/sub/deeper/f3.txt"});
    DirHelper dir(temp.path());

    // The first flag covers files and the second subfolders; with neither, only an empty folder
    // goes.
    EXPECT_TRUE(dir.deleteDir("empty", false, false));
    EXPECT_FALSE(exists("empty"));
    // A folder of one letter is deleted like any other.
    EXPECT_TRUE(dir.deleteDir("x", false, false));
    EXPECT_FALSE(exists("x"));

    EXPECT_FALSE(dir.deleteDir("full", false, false));
    // A false result does not mean that nothing happened: f1 is deleted here, although full stays
    // because sub is still in it.
    EXPECT_FALSE(dir.deleteDir("full", true, false));
    EXPECT_TRUE(exists("full/sub/f2"));
    EXPECT_FALSE(exists("full/f1"));
    // With subfolders allowed but not files, f3.txt keeps deeper in place, and with it sub and
    // full.
    EXPECT_FALSE(dir.deleteDir("full", false, true));
    EXPECT_TRUE(exists("full/sub/deeper/f3.txt"));

    EXPECT_TRUE(dir.deleteDir("full", true, true));
    EXPECT_FALSE(exists("full"));
    EXPECT_EQ(dir.path(), temp.path());

    for (char const* refused : {"", ".", "..", ".hidden", "missing"})
        EXPECT_FALSE(dir.deleteDir(refused, true, true)) << refused;
}

TEST_F(DirHelperTest, DeleteDirOfANestedNameReturnsToWhereItStarted)
{
    makeDirs({"a/b/c"});
    DirHelper dir(temp.path());
    EXPECT_TRUE(dir.deleteDir("a/b", true, true));
    EXPECT_EQ(dir.path(), temp.path());
    EXPECT_TRUE(exists("a"));
    EXPECT_FALSE(exists("a/b"));
}

TEST_F(DirHelperTest, DeletesNeverFollowSymbolicLinks)
{
    makeDirs({"outside/inner", "tree"});
    makeFiles({"outside/keep", "outside/inner/keep"});
    fs::create_directory_symlink(temp.file("outside"), temp.file("tree/link"));
    fs::create_directory_symlink(temp.file("outside"), temp.file("alias"));
    fs::create_symlink(temp.file("outside/keep"), temp.file("fileLink"));
    DirHelper dir(temp.path());

    EXPECT_FALSE(dir.deleteDir("alias", true, true));
    EXPECT_TRUE(exists("alias"));

    // Removing tree requires removing tree/link itself; entering the link would delete the two
    // keep files outside.
    EXPECT_TRUE(dir.deleteDir("tree", true, true));
    EXPECT_FALSE(exists("tree"));

    EXPECT_TRUE(dir.deleteFile("fileLink"));
    EXPECT_FALSE(exists("fileLink"));
    EXPECT_EQ(content("outside/keep"), "outside/keep");
    EXPECT_EQ(content("outside/inner/keep"), "outside/inner/keep");
}

TEST_F(DirHelperTest, FilesOpenRenameAndDeleteRelativeToTheCurrentFolder)
{
    makeDirs({"d"});
    DirHelper dir(temp.file("d"));
    std::ofstream out;
    EXPECT_TRUE(dir.createFile("new.bin", out, true));
    out << "first";
    out.close();
    EXPECT_EQ(modeOf(temp.file("d/new.bin")), 0600u);

    // Creating an existing file empties it. 2nd is shorter than first, so without that the file
    // would read 2ndst.
    EXPECT_TRUE(dir.createFile("new.bin", out, true));
    out << "2nd";
    out.close();
    std::ifstream in;
    EXPECT_TRUE(dir.readFile("new.bin", in, true));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "2nd");

    std::fstream both;
    EXPECT_FALSE(dir.readWriteFile("missing", both, true));
    EXPECT_TRUE(dir.readWriteFile("new.bin", both, true));
    // Opening for reading and writing neither creates nor empties a file: 3 overwrites the first
    // byte of 2nd and gives 3nd.
    both << "3";
    both.close();
    EXPECT_EQ(content("d/new.bin"), "3nd");

    EXPECT_TRUE(dir.rename("new.bin", "old.bin"));
    EXPECT_FALSE(dir.rename("new.bin", "other.bin"));
    EXPECT_FALSE(dir.readFile("new.bin", in, true));
    EXPECT_TRUE(dir.deleteFile("old.bin"));
    EXPECT_FALSE(dir.deleteFile("old.bin"));
    // Unlike createDir, createFile does not make missing parents.
    EXPECT_FALSE(dir.createFile("missing/x", out, true));
}

TEST_F(DirHelperTest, AtomicFileReplacesTheTargetOnlyOnASuccessfulCommit)
{
    makeFiles({"data.dat"});
    DirHelper dir(temp.path());
    // Lists any file besides data.dat, so a temporary file left in the folder shows up here.
    auto leftovers = [&] {
        std::set<std::string> names;
        dir.getFiles(names, "*");
        names.erase("data.dat");
        return names;
    };

    {
        AtomicFile file;
        ASSERT_TRUE(dir.createFile("data.dat", file, true));
        file.stream() << "half written";
    }
    EXPECT_EQ(content("data.dat"), "data.dat");

    AtomicFile failing;
    ASSERT_TRUE(dir.createFile("data.dat", failing, true));
    failing.stream() << "broken";
    // The bad bit stands in for a failed write; commit must notice it and leave the target alone.
    failing.stream().setstate(std::ios_base::badbit);
    EXPECT_FALSE(failing.commit());
    EXPECT_EQ(content("data.dat"), "data.dat");

    AtomicFile file;
    ASSERT_TRUE(dir.createFile("data.dat", file, true));
    file.stream() << "complete";
    EXPECT_TRUE(file.commit());
    EXPECT_EQ(content("data.dat"), "complete");
    EXPECT_EQ(modeOf(temp.file("data.dat")), 0600u);
    EXPECT_FALSE(file.commit());
    // failing is still alive at this point, so its failed commit must already have removed its
    // temporary file.
    EXPECT_TRUE(leftovers().empty());

    // A target that cannot be replaced fails the commit and leaves no trace.
    makeDirs({"folder"});
    AtomicFile blocked;
    // Opening succeeds because the target is not touched yet; the clash with the folder appears
    // when commit tries to put the file in its place.
    ASSERT_TRUE(dir.createFile("folder", blocked, true));
    blocked.stream() << "x";
    EXPECT_FALSE(blocked.commit());
    EXPECT_TRUE(leftovers().empty());
    EXPECT_FALSE(dir.createFile("missing/x", blocked, true));
}

TEST_F(DirHelperTest, AtomicFilesFlushedFirstTakeTheirPlacesOnlyWhenPlaced)
{
    makeFiles({"a.dat", "b.dat"});
    DirHelper dir(temp.path());
    auto names = [&] {
        std::set<std::string> found;
        dir.getFiles(found, "*");
        return found;
    };
    {
        AtomicFile first;
        AtomicFile second;
        ASSERT_TRUE(dir.createFile("a.dat", first, true));
        ASSERT_TRUE(dir.createFile("b.dat", second, true));
        first.stream() << "new a";
        second.stream() << "new b";
        // place works only after flushToDisk, and only once. The two steps let several files reach
        // the disk before the first target changes.
        EXPECT_FALSE(first.place());
        ASSERT_TRUE(first.flushToDisk());
        ASSERT_TRUE(second.flushToDisk());
        EXPECT_EQ(content("a.dat"), "a.dat");
        EXPECT_TRUE(first.place());
        EXPECT_FALSE(first.place());
        EXPECT_EQ(content("a.dat"), "new a");
        // The second is dropped unplaced: its target stays, its file goes.
    }
    AtomicFile::syncFolder(temp.path());
    EXPECT_EQ(content("b.dat"), "b.dat");
    EXPECT_EQ(names(), (std::set<std::string>{"a.dat", "b.dat"}));
}

TEST_F(DirHelperTest, LeftoversOfKilledSavesAreRemovedAndNothingElse)
{
    // Apart from cfg.dat, these are near misses of a leftover's name, such as cfg.dat.tmp plus six
    // characters: no suffix, four characters, more text behind, a hyphen, or nothing in front. The
    // folder and the link below match by name but are not regular files.
    makeFiles({"cfg.dat", "notes.tmp", "cfg.dat.tmp1234", "cfg.tmpABCDEF.bak", "keep.tmpAB-DEF", ".tmpABCDEF"});
    makeDirs({"sub.tmpABCDEF"});
    fs::create_symlink(temp.file("cfg.dat"), temp.file("link.tmpQWERTY"));

    // A save killed halfway leaves its temporary file behind.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // SIGKILL lets no destructor run, so AtomicFile cannot clean up after itself, and the flush
    // hands the content to the file before that. _exit is a fallback that keeps the child from
    // running on into the rest of the test.
    if (child == 0) {
        AtomicFile file;
        if (file.open(temp.file("cfg.dat"), true))
            file.stream() << "half written" << std::flush;
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    // The child must be gone before the cleanup, as a save still running keeps its file.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto temporaries = [&] {
        std::set<std::string> names;
        for (auto const& entry : fs::directory_iterator(temp.path())) {
            std::string name = entry.path().filename();
            // The prefix has 11 characters, so a match is 17 long; the planted cfg.dat.tmp1234 has
            // 15 and is not counted.
            if (name.rfind("cfg.dat.tmp", 0) == 0 && name.size() == std::string("cfg.dat.tmp").size() + 6)
                names.insert(name);
        }
        return names;
    };
    // Without a leftover at this point, the later check for none would prove nothing.
    ASSERT_FALSE(temporaries().empty());

    // A save still running, here or in another process, keeps its file.
    AtomicFile running;
    ASSERT_TRUE(running.open(temp.file("other.dat"), true));
    running.stream() << "new";

    AtomicFile::removeLeftovers(temp.path());
    EXPECT_TRUE(temporaries().empty());
    for (char const* kept : {"cfg.dat", "notes.tmp", "cfg.dat.tmp1234", "cfg.tmpABCDEF.bak", "keep.tmpAB-DEF",
                             ".tmpABCDEF", "sub.tmpABCDEF", "link.tmpQWERTY"})
        EXPECT_TRUE(exists(kept)) << kept;
    EXPECT_EQ(content("cfg.dat"), "cfg.dat");
    // The commit can succeed only if the cleanup left the temporary file of running in place.
    EXPECT_TRUE(running.commit());
    EXPECT_EQ(content("other.dat"), "new");
}

} // namespace

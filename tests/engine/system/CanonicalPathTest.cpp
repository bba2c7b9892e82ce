#include "engine/system/CanonicalPath.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace qv2core;

namespace {

namespace fs = std::filesystem;

std::optional<std::string> byRealpath(std::string const& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return std::nullopt;
    std::string result(real);
    std::free(real);
    return result;
}

// A tree with links of every kind under `root`, and every form a path into
// it may take, with whether it leads anywhere.
struct PathForm {
    std::string path;
    bool exists;
};

std::vector<PathForm> everyPathForm(std::string const& root)
{
    fs::create_directories(root + "/a/b/c");
    std::ofstream(root + "/a/b/file") << "x";
    fs::create_directory_symlink(root + "/a/b", root + "/link");
    fs::create_directory_symlink("b", root + "/a/rel");
    fs::create_symlink(root + "/a/b/file", root + "/a/filelink");
    fs::create_symlink(root + "/gone", root + "/dangling");
    fs::create_symlink(root + "/loop", root + "/loop");
    return {
        {"/", true},
        {root, true},
        {root + "/a/b/c", true},
        {root + "/a/b/file", true},
        {root + "/link", true},
        {root + "/link/c", true},
        {root + "/a/rel/c", true},
        {root + "/a/filelink", true},
        {root + "/a/b/c/", true},
        {root + "//a/b", true},
        {root + "/a/./b", true},
        {root + "/a/b/c/..", true},
        {root + "/a/b/c/../../b", true},
        {root + "/dangling", false},
        {root + "/loop", false},
        {root + "/a/missing", false},
        {root + "/a/b/file/c", false},
        {"", false},
    };
}

// Every form a path may take, links and dots among them, gets the answer
// realpath gives: the quick confirmation of a link-free path must never
// take a link, a dot or a missing entry for a canonical path.
TEST(CanonicalPath, GivesRealpathsAnswerForEveryFormOfPath)
{
    qvtest::TempDir temp;
    std::string const root = byRealpath(temp.path()).value();
    std::vector<PathForm> const cases = everyPathForm(root);
    for (PathForm const& each : cases) {
        std::optional<std::string> const expected = byRealpath(each.path);
        ASSERT_EQ(expected.has_value(), each.exists) << each.path;
        EXPECT_EQ(canonicalPath(each.path), expected) << each.path;
    }
    EXPECT_EQ(canonicalPath(root + "/link/c"), root + "/a/b/c");
    EXPECT_EQ(canonicalPath(root + "/a/filelink"), root + "/a/b/file");
}

// A status comes exactly for a path that is its own canonical form, and it
// is the status of what the path leads to.
TEST(CanonicalPath, AStatusComesOnlyForAPathThatIsItsOwnCanonicalForm)
{
    qvtest::TempDir temp;
    std::string const root = byRealpath(temp.path()).value();
    for (PathForm const& each : everyPathForm(root)) {
        std::optional<struct stat> const status = linkFreeStatus(each.path);
        EXPECT_EQ(status.has_value(), byRealpath(each.path) == each.path) << each.path;
        struct stat expected {};
        if (status && ::stat(each.path.c_str(), &expected) == 0) {
            EXPECT_EQ(status->st_ino, expected.st_ino) << each.path;
            EXPECT_EQ(status->st_dev, expected.st_dev) << each.path;
        }
    }
}

// A path known from a canonical form it leads (the save folder from the
// mount's folder in it) gets realpath's answer too; one that is not a
// leading part of it, or not written in canonical form, is resolved.
TEST(CanonicalPath, APathLeadingACanonicalFormGetsRealpathsAnswer)
{
    qvtest::TempDir temp;
    std::string const root = byRealpath(temp.path()).value();
    fs::create_directories(root + "/save/files");
    fs::create_directories(root + "/savings");
    fs::create_directory_symlink(root + "/save", root + "/link");
    std::string const mount = root + "/save/files";
    struct Case {
        std::string path;
        std::string within;
    } const cases[] = {
        {root + "/save", mount},
        {mount, mount},
        {"/", mount},
        {root + "/savings", root + "/savings"},
        {root + "/sav", mount},
        {root + "/savings", mount},
        {root + "/link", mount},
        {root + "/save/", mount},
        {root + "/./save", mount},
        {root + "/missing", mount},
    };
    for (Case const& each : cases)
        EXPECT_EQ(canonicalPathWithin(each.path, each.within), byRealpath(each.path)) << each.path << " in " << each.within;
}

// A folder replaced by a link to where it went is no longer its own
// canonical form: the answer follows the link.
TEST(CanonicalPath, AFolderMovedAndReplacedByALinkLeadsWhereItWent)
{
    qvtest::TempDir temp;
    std::string const root = byRealpath(temp.path()).value();
    fs::create_directories(root + "/inside/mount");
    fs::create_directories(root + "/outside");
    ASSERT_EQ(canonicalPath(root + "/inside/mount"), root + "/inside/mount");
    fs::rename(root + "/inside/mount", root + "/outside/mount");
    fs::create_directory_symlink(root + "/outside/mount", root + "/inside/mount");
    EXPECT_EQ(canonicalPath(root + "/inside/mount"), root + "/outside/mount");
}

} // namespace

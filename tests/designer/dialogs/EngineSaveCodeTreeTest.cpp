/*
 * Tests the save-code folder tree against a running script engine. A script prepares the data, the
 * tree lists or extends it by path, and the listing shows what really changed. The last step
 * checks that the home data reaches the disk.
 */
#include "designer/core/Globals.h"
#include "designer/dialogs/EngineSaveCodeTree.h"
#include "engine/host/RI20Classes.h"
#include "engine/host/pmain.h"

#include "tests/support/TestEngine.h"
#include "tests/support/qt/QtTest.h"

#include <filesystem>

class EngineSaveCodeTreeTest : public qvtest::QtTest {
protected:
    // The engine member is built before this body and destroyed after the destructor's body, so
    // the globals are taken from a live engine and released before it goes.
    EngineSaveCodeTreeTest() { Globals::qvGlobals = RI20::GlobalData(); }
    ~EngineSaveCodeTreeTest() override { Globals::qvGlobals.reset(); }

    static std::vector<std::pair<QString, bool>> listed(SaveCodeTree const& tree, QString const& path)
    {
        std::vector<std::pair<QString, bool>> out;
        for (SaveCodeTree::Entry const& e : tree.entries(path))
            out.emplace_back(e.key, e.isFolder);
        return out;
    }

    qvtest::TestEngine engine;
};

TEST_F(EngineSaveCodeTreeTest, FoldersAreMapsOfTheEnginesTreeAndTheHomeDataIsSaved)
{
    EngineSaveCodeTree tree;
    qvtest::runScript(":{home.evt = lib.newMap(); home.evt.note = \"x\"; out = 1;}");

    tree.makeFolder(":home.evt.garden.beds");
    // The missing garden is created on the way to beds. The order is not that of creation: note
    // existed first but is listed second.
    EXPECT_EQ(listed(tree, ":home.evt"), (std::vector<std::pair<QString, bool>>{{"garden", true}, {"note", false}}));
    EXPECT_EQ(listed(tree, ":home.evt.garden"), (std::vector<std::pair<QString, bool>>{{"beds", true}}));

    // What is no folder lists nothing; a path with an empty part makes nothing.
    EXPECT_TRUE(listed(tree, ":home.evt.note").empty());
    EXPECT_TRUE(listed(tree, ":home.nothing").empty());
    EXPECT_TRUE(listed(tree, "home.evt").empty());
    tree.makeFolder(":home..odd");
    tree.makeFolder(":home.evt.note.inner");
    // Home still holds only evt, so the path with the empty part created nothing.
    EXPECT_EQ(listed(tree, ":home").size(), 1u);
    EXPECT_TRUE(listed(tree, ":home.evt.note").empty());

    // Removed first, so that finding the file afterwards proves saveHome wrote it.
    std::filesystem::path const data = engine.saveFolder.file("data.dat");
    std::filesystem::remove(data);
    tree.saveHome();
    EXPECT_TRUE(std::filesystem::exists(data));
}

/*
 * Drives the dialog that picks a folder and a name for stored code, using a small value tree in
 * Globals::qvGlobals. The fixture seeds the tree before each test and erases it afterwards; save()
 * queues the scripted user, runs the dialog modally and returns dState, which is the location, a
 * dot and the name, or empty after a cancel. A recording tree passed to the dialog tells the tests
 * which folders were made and how often the home data was to be written.
 */
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/EngineSaveCodeTree.h"
#include "designer/dialogs/winAsk.h"
#include "designer/dialogs/winSaveCode.h"
#include "engine/host/RI20Classes.h"
#include "engine/host/pmain.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"

#include "tests/designer/dialogs/DialogTestSupport.h"
#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/Screenshot.h"

#include <QDir>

using namespace ravik;

namespace {

// The home part of the engine's value tree (no engine runs), which the
// dialog's browser lists; records the folders made and counts the writes of
// the home data.
class HomeTree : public EngineSaveCodeTree {
public:
    // Full paths in the order they were made, so back() is the newest.
    QStringList made;
    int saves = 0;

    void makeFolder(QString const& path) override
    {
        made << path;
        // The base still makes the folder, because the dialog's list and isFolder() have to find
        // it in the tree.
        EngineSaveCodeTree::makeFolder(path);
    }
    // Counts without calling the base, so the home data isn't written from here.
    void saveHome() override { ++saves; }
};

class winSaveCodeTest : public qvtest::QtTest {
protected:
    winSaveCodeTest()
    {
        Globals::qvGlobals = RI20::GlobalData();
        // Storing garden.lights makes garden a folder, while lamp is a plain value. The list of
        // :home.evt therefore has two rows, with garden as row 0, and the tests rely on both
        // facts.
        for (char const* stored : {":home.evt.garden.lights", ":home.evt.lamp"}) {
            auto text = std::make_shared<RI20::Value>();
            text->setText("stored");
            Globals::qvGlobals->Subscript(rvk::Variant(stored), text);
        }
    }
    ~winSaveCodeTest() override
    {
        // Erased through the pointer before it is reset; resetting alone would only let go of this
        // reference and could leave the values to the next test.
        Globals::qvGlobals->Erase(rvk::Variant(":home"));
        Globals::qvGlobals.reset();
    }

    static bool isFolder(QString const& path)
    {
        rvk::Variant const at(path.toStdString());
        // Contains is asked first, so a missing path answers false and is never subscripted.
        return Globals::qvGlobals->Contains(at) && Globals::qvGlobals->Subscript(at)->Type() == qv2core::V_MAP;
    }

    // Runs the dialog modally with the scripted user; answers dState.
    QString save(QString const& root, QString const& name, std::function<void(winSaveCode&)> const& user)
    {
        Dialogs::QueueWindowAnswer([&](DesktopWindow& w) { user(static_cast<winSaveCode&>(w)); });
        auto dialog = DesktopWindow::Implicit<winSaveCode>();
        // Set before Init and ShowModal, so that whatever the dialog makes or saves during its run
        // is recorded.
        dialog->tree = home;
        dialog->Init(root, name);
        dialog->ShowModal();
        return Globals_lib::dState;
    }

    // Writes each popup row as caption=tag, where the tag is the full path, as in
    // "garden=:home.evt.garden".
    static QStringList locationRows(winSaveCode& w)
    {
        QStringList rows;
        for (int i = 0; i < w.popLocation()->RowCount(); ++i)
            rows << w.popLocation()->RowTextAt(i) + "=" + w.popLocation()->RowTagAt(i).StringValue();
        return rows;
    }

    InstalledPrefs prefs;
    // One tree serves all save() calls of a test, so its counts add up; tests with several cases
    // compare with the value before the case.
    std::shared_ptr<HomeTree> home = std::make_shared<HomeTree>();
};

TEST_F(winSaveCodeTest, OkAnswersLocationDotNameAsTyped)
{
    // Dots inside a name and spaces are kept as typed: a.b under :home.mcr answers :home.mcr.a.b.
    struct Case {
        QString root, name, answer;
    } const cases[] = {
        {":home.evt", "Alarm", ":home.evt.Alarm"},
        {":home.mcr", "a.b", ":home.mcr.a.b"},
        {":home.evt", "my event", ":home.evt.my event"},
        {":home.evt", "lamp", ":home.evt.lamp"}, // a stored object is replaced by the caller
    };
    for (Case const& c : cases) {
        QString const answer = save(c.root, c.name, [&](winSaveCode& w) {
            EXPECT_EQ(locationRows(w), QStringList({"home=" + c.root}));
            EXPECT_EQ(w.popLocation()->SelectedRowIndex(), 0);
            w.btnSave()->Press();
        });
        EXPECT_EQ(answer, c.answer);
    }
}

TEST_F(winSaveCodeTest, ListShowsTheFolderAndASelectedRowIsTheLocation)
{
    QString const answer = save(":home.evt", "Night", [](winSaveCode& w) {
        ASSERT_EQ(w.BoxData()->RowCount(), 2);
        EXPECT_EQ(w.BoxData()->CellTextAt(0, 0), "garden");
        EXPECT_TRUE(w.BoxData()->RowExpandableAt(0));
        QDir().mkpath(qvtest::screenshotFolder() + "/prefs");
        qvtest::screenshot(w.widget(), "prefs/winSaveCode");
        // Selecting the folder without opening it is enough to make it the location.
        w.BoxData()->SelectedRowIndex(0);
        w.btnSave()->Press();
    });
    EXPECT_EQ(answer, ":home.evt.garden.Night");
}

TEST_F(winSaveCodeTest, OpeningAFolderMovesTheLocationAndHomeGoesBack)
{
    QString const answer = save(":home.evt", "Night", [](winSaveCode& w) {
        w.BoxData()->SelectedRowIndex(0);
        // Raises the event by hand in place of a real double click. The popup then lists the open
        // folder first and its parents after it, which is why row 1 is home below.
        w.BoxData()->DoublePressed.Raise(*w.BoxData(), 0);
        EXPECT_EQ(locationRows(w), QStringList({"garden=:home.evt.garden", "home=:home.evt"}));
        ASSERT_EQ(w.BoxData()->RowCount(), 1);
        EXPECT_EQ(w.BoxData()->CellTextAt(0, 0), "lights");
        w.popLocation()->SelectedRowIndex(1); // "home"
        EXPECT_EQ(locationRows(w), QStringList({"home=:home.evt"}));
        EXPECT_EQ(w.BoxData()->RowCount(), 2);
        w.BoxData()->SelectedRowIndex(0);
        w.BoxData()->DoublePressed.Raise(*w.BoxData(), 0);
        // No row is selected after the folder has been opened again, so the open folder itself is
        // the location.
        w.btnSave()->Press();
    });
    EXPECT_EQ(answer, ":home.evt.garden.Night");
}

TEST_F(winSaveCodeTest, NamesThatWouldLeaveOrReplaceTheFolderAreRefused)
{
    // The last two collide with the folder garden, whose name is matched regardless of case. A
    // plain value such as lamp is no obstacle, as the first test shows.
    for (QString const name : {"", "a..b", ".x", "x.", "x[1]", "a:b", "garden", "GARDEN"}) {
        bool stayedOpen = false;
        QString const answer = save(":home.evt", name, [&](winSaveCode& w) {
            w.btnSave()->Press();
            // Read before Cancel is pressed, since that closes the dialog in any case.
            stayedOpen = !w.IsClosed();
            w.btnCancel()->Press();
        });
        EXPECT_TRUE(stayedOpen) << name.toStdString();
        EXPECT_EQ(answer, "") << name.toStdString();
    }
    // Every refusal but the empty name says why.
    QStringList messages;
    for (DialogRequest const& r : Dialogs::Requests()) {
        if (r.kind == DialogRequest::Kind::Message)
            messages << r.text;
    }
    // Eight names were tried and the empty one gives no message, which leaves seven; the last
    // belongs to GARDEN.
    ASSERT_EQ(messages.size(), 7);
    EXPECT_TRUE(messages.back().contains("is a folder"));
}

TEST_F(winSaveCodeTest, NewFolderCleansTheNameAndWritesTheHomeData)
{
    // Spaces and dots are dropped and the rest is cut to ten characters: "My New Folder Name"
    // becomes MyNewFolderName and then MyNewFolde, while "lamp 2.b" is short enough to stay whole
    // as lamp2b.
    struct Case {
        QString answer, folder;
    } const cases[] = {{"untitled folder", "untitledfo"}, {"My New Folder Name", "MyNewFolde"}, {"lamp 2.b", "lamp2b"}};
    for (Case const& c : cases) {
        int const savesBefore = home->saves;
        QString const answer = save(":home.evt", "Night", [&](winSaveCode& w) {
            // Queued from inside the running callback, just before the button that opens the
            // question, so this answer goes to the nested window.
            Dialogs::QueueWindowAnswer([&](DesktopWindow& ask) {
                auto& question = static_cast<winAsk&>(ask);
                EXPECT_EQ(question.fldMessage()->Text(), "Create a new folder inside home");
                question.fldAnswer()->Text(c.answer);
                question.btnOK()->Press();
            });
            w.btnNewFolder()->Press();
            EXPECT_EQ(locationRows(w), QStringList({"home=:home.evt"})); // the popup stays
            EXPECT_EQ(w.BoxData()->RowCount(), 0);                     // the list shows the new folder
            w.btnCancel()->Press();
        });
        EXPECT_EQ(answer, ""); // the dialog itself stores nothing
        EXPECT_EQ(home->made.back(), ":home.evt." + c.folder);
        EXPECT_TRUE(isFolder(":home.evt." + c.folder));
        EXPECT_EQ(home->saves, savesBefore + 1);
    }
}

TEST_F(winSaveCodeTest, NewFolderCancelledBlankOrExistingMakesNothing)
{
    // An empty entry stands for pressing Cancel. " . . " is confirmed but has nothing left once
    // spaces and dots are dropped, and garden already exists.
    for (QString const typed : {"", " . . ", "garden"}) {
        qsizetype const before = home->made.size();
        save(":home.evt", "Night", [&](winSaveCode& w) {
            Dialogs::QueueWindowAnswer([&](DesktopWindow& ask) {
                auto& question = static_cast<winAsk&>(ask);
                question.fldAnswer()->Text(typed);
                if (typed.isEmpty())
                    question.btnCancel()->Press();
                else
                    question.btnOK()->Press();
            });
            w.btnNewFolder()->Press();
            // Closes the dialog through its menu action, which also ends the modal run; false is
            // the expected return here although the action was carried out.
            EXPECT_FALSE(w.MenuAction("FileClose"));
        });
        EXPECT_EQ(home->made.size(), before) << typed.toStdString();
        EXPECT_EQ(home->saves, 0);
        EXPECT_EQ(Globals_lib::dState, "");
    }
}

} // namespace

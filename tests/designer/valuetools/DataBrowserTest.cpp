// The data browser in the application: what it lists in and outside the
// home tree, moving into folders in the save-code dialog, and deleting a
// folder for good (written with the home data, gone after a restart).

#include "designer/core/Globals_lib.h"
#include "designer/dialogs/EngineSaveCodeTree.h"
#include "designer/dialogs/winSaveCode.h"
#include "designer/ui/IconSet.h"
#include "designer/valuetools/QVBrowser.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"
#include "tests/designer/valuetools/ValueToolsFixture.h"
#include "tests/support/qt/Screenshot.h"

using valuetest::of;
using valuetest::text;
using valuetest::typed;

namespace {

// The flag is written through Subscript under the key ":enabled". This is the value the browser's
// check-box column shows, so event(true) lists as "a [x]" and event(false) as plain "off".
std::shared_ptr<RI20::Value> event(bool enabled)
{
    auto made = std::make_shared<RI20::QVEvent>();
    made->Subscript(rvk::Variant(":enabled"), of(rvk::Variant(enabled)));
    return made;
}

// Gives a map with one entry, so that an expanded or entered folder has exactly one row to show.
// The key goes to Subscript as it stands, not as part of a path.
std::shared_ptr<RI20::Value> folder(QString const& key, std::shared_ptr<RI20::Value> const& value)
{
    auto made = typed(qv2core::V_MAP);
    made->Subscript(rvk::Variant(key.toStdString()), value);
    return made;
}

// Each kind of entry once, under the keys the rows are checked by.
void fill(QString const& path)
{
    // Path and key are joined into one text and resolved from the root, so a key containing a dot
    // cannot be stored this way; ":home.vt" and "b" become ":home.vt.b".
    auto const put = [&](QString const& key, std::shared_ptr<RI20::Value> const& value) {
        Globals::qvGlobals->Subscript(rvk::Variant((path + QLatin1Char('.') + key).toStdString()), value);
    };
    // "b" and "B", like "a" and "A" below, differ only in letter case and hold different kinds. A
    // tree or list that folded case would lose one of each pair. They are also put in unsorted, so
    // the expected row order does not simply repeat the order of insertion.
    put("b", folder("inner", text("deeper")));
    put("B", text("a stored macro text"));
    put("a", event(true));
    put("off", event(false));
    put("A", std::make_shared<RI20::Message>());
    put("m", std::make_shared<RI20::Macro>());
    // From here on come values the browser leaves out even in the home tree: a number, a boolean,
    // a list, an error and an engine function. Of the eleven keys, six are listed.
    put("n", of(rvk::Variant(std::int64_t(7))));
    put("s", of(rvk::Variant(true)));
    put("l", typed(qv2core::V_LIST));
    put("e", RI20::Value::Error(2, "failed"));
    put("f", Globals::qvGlobals->Subscript(rvk::Variant(":drv.sys.saveHome"))->Clone());
}

} // namespace

class DataBrowserTest : public ValueToolsTest {
protected:
    // After a restart the fixture's own application is already closed, so only the second one is
    // left to close here, before the members and the base fixture are destroyed.
    ~DataBrowserTest() override
    {
        if (restarted)
            restarted->Cmd_Close();
    }

    // A browser laid out as a host lays it out: with a check-box column for
    // the events' switches, or with one column.
    std::shared_ptr<QVBrowser> browser(bool switches)
    {
        // Both browsers of a test share one window, made by the first call.
        if (!window)
            window = ravik::DesktopWindow::Implicit<ravik::DesktopWindow>();
        auto made = window->NewControl<QVBrowser>(switches ? "Switches" : "Plain", 0, switches ? 0 : 200, 300, 190);
        if (switches) {
            made->ColumnCount(2);
            made->ColumnWidths("*,25");
            made->ColumnTypeAt(1, ravik::DesktopListBox::CellTypes::CheckBox);
        }
        // Paths from both browsers land in the same list, so an empty list shows that neither has
        // moved.
        made->DirectoryChanged.AddHandler([this](QString const& path) { moves << path; });
        window->Show();
        return made;
    }
    // Turns the rows into short texts: a dot for each level of depth, the name, "/" if the row can
    // be expanded and " [x]" if its box is checked. A folder "b" with its child reads "b/",
    // ".inner". A cleared box and a row without a box look alike, as with "off" and "m".
    static QStringList listed(ravik::DesktopListBox& list)
    {
        QStringList shown;
        for (int row = 0; row < list.RowCount(); ++row) {
            QString line = QString(list.RowDepthAt(row), QLatin1Char('.')) + list.CellTextAt(row, 0);
            if (list.RowExpandableAt(row))
                line += "/";
            if (list.CellCheckBoxValueAt(row, 1))
                line += " [x]";
            shown << line;
        }
        return shown;
    }
    // Compares pixels, not pointers, because the row holds a copy of the icon scaled to a square
    // of the row's height. The expected picture is drawn at the same size; a missing image or
    // another size fails before that.
    static bool showsIcon(ravik::DesktopListBox& list, int row, std::shared_ptr<ravik::Picture> const& icon)
    {
        std::shared_ptr<ravik::Picture> const shown = list.RowImageAt(row);
        int const side = list.RowHeight();
        if (!shown || shown->Width() != side || shown->Height() != side)
            return false;
        ravik::Picture expected(side, side);
        expected.Graphics().DrawPicture(*icon, 0, 0, side, side, 0, 0, icon->Width(), icon->Height());
        return shown->image() == expected.image();
    }
    // Runs the save-code dialog on the root with the scripted user.
    void saveDialog(QString const& root, std::function<void(winSaveCode&)> const& user)
    {
        // The answer must be queued before ShowModal(), which returns only once the dialog is
        // closed; that is also why capturing the user by reference works. The cast relies on the
        // next window shown being the save-code dialog.
        ravik::Dialogs::QueueWindowAnswer([&](ravik::DesktopWindow& w) { user(static_cast<winSaveCode&>(w)); });
        auto dialog = ravik::DesktopWindow::Implicit<winSaveCode>();
        dialog->tree = std::make_shared<EngineSaveCodeTree>();
        dialog->Init(root, "Night");
        dialog->ShowModal();
    }
    // Gives each location as "caption=path", in the order the popup shows them.
    static QStringList locations(winSaveCode& w)
    {
        QStringList rows;
        for (int i = 0; i < w.popLocation()->RowCount(); ++i)
            rows << w.popLocation()->RowTextAt(i) + "=" + w.popLocation()->RowTagAt(i).StringValue();
        return rows;
    }
    // Closes the application and starts it again on the same folders.
    bool restartApp()
    {
        // The first restart closes the fixture's application, a later one closes the application
        // the previous restart made.
        App& running = restarted ? *restarted : app;
        running.Cmd_Close();
        // The global objects go before the new application is made, so that it does not start on
        // the old one's state.
        Globals::qvSys.reset();
        Globals::Prefs.reset();
        qvtest::flushEvents();
        // On a second restart the new application is constructed while the closed one still
        // exists; the assignment destroys the old one afterwards.
        restarted = std::make_unique<App>();
        return restarted->Cmd_Open();
    }
    // A failed assertion here leaves only this helper, and the calling test runs on.
    static void saveHome()
    {
        auto result = Globals::qvGlobals->Subscript(rvk::Variant(":drv.sys.saveHome"))->Execute(true, {});
        ASSERT_NE(result->Type(), qv2core::V_ERROR) << result->toText();
    }

    std::shared_ptr<ravik::DesktopWindow> window;
    QStringList moves;
    // Null until restartApp() is called; from then on this is the running application, not the
    // fixture's.
    std::unique_ptr<App> restarted;
};

TEST_F(DataBrowserTest, HomeFoldersListEveryKindAndOtherFoldersOnlyEventsMessagesAndMacros)
{
    ASSERT_TRUE(started);
    fill(":home.vt");
    // Keys differ by letter case, so this is a second tree beside ":home" and has to be filled on
    // its own.
    fill(":HOME.vt");
    fill(":vtout");
    auto switches = browser(true);
    auto plain = browser(false);

    switches->Init(":home.vt");
    EXPECT_EQ(listed(*switches), (QStringList{"A", "B", "a [x]", "b/", "m", "off"}));
    struct Row {
        QString key;
        std::shared_ptr<ravik::Picture> icon;
    } const icons[] = {{"A", msgIcon()}, {"B", textIcon()}, {"a", eventIcon()}, {"b", mapIcon()}, {"m", execIcon()}};
    // Five rows only: the sixth, "off", is an event like "a" and has no entry in the table.
    for (int row = 0; row < 5; ++row) {
        EXPECT_TRUE(showsIcon(*switches, row, icons[row].icon)) << icons[row].key.toStdString();
        EXPECT_EQ(switches->RowTagAt(row).StringValue(), ":home.vt." + icons[row].key);
    }
    // The home test ignores letter case; a path without its colon is none.
    switches->Init(":HOME.vt");
    EXPECT_EQ(switches->RowCount(), 6);
    switches->Init(":vtout");
    // Compared with the home tree, the text "B" and the folder "b" are missing, which leaves four
    // of the six rows.
    EXPECT_EQ(listed(*switches), (QStringList{"A", "a [x]", "m", "off"}));
    plain->Init(":home.vt");
    EXPECT_EQ(listed(*plain), (QStringList{"A", "B", "a", "b/", "m", "off"})) << "one column: no switches";

    // Expanding a folder lists it beneath its row, and moves nowhere.
    plain->RowExpandedAt(3, true);
    EXPECT_EQ(listed(*plain), (QStringList{"A", "B", "a", "b/", ".inner", "m", "off"}));
    EXPECT_EQ(plain->RowTagAt(4).StringValue(), ":home.vt.b.inner");
    EXPECT_TRUE(moves.isEmpty());

    // Nothing is listed of what is no folder, and looking creates nothing.
    for (QString const path : {":home.vt.n", ":home.vt.l", ":home.nothing", "home.vt", "", ":"}) {
        // In turn: a number, a list, a missing key, a path without its colon, an empty path and
        // the bare root.
        plain->Init(path);
        EXPECT_EQ(plain->RowCount(), 0) << path.toStdString();
    }
    EXPECT_FALSE(holds(":home.nothing"));
    // Looks for the path without a colon having been stored whole, as a single key at the root.
    EXPECT_FALSE(Commands::KeysOf(Commands::TreeValue({})).contains("home.vt"));

    // What a script took away is not listed again.
    run("lib.val.erase(home.vt, \"A\")");
    plain->Init(":home.vt");
    EXPECT_EQ(listed(*plain), (QStringList{"B", "a", "b/", "m", "off"}));
    EXPECT_FALSE(holds(":home.vt.A"));
}

TEST_F(DataBrowserTest, TheSaveDialogFollowsTheBrowserIntoAFolder)
{
    ASSERT_TRUE(started);
    fill(":home.vt");
    // The checks below run inside the modal dialog. If it never opened they would be skipped
    // silently, so the flag is tested afterwards.
    bool checked = false;
    saveDialog(":home.vt", [&](winSaveCode& w) {
        QVBrowser& list = *w.BoxData();
        EXPECT_EQ(listed(list), (QStringList{"A", "B", "a", "b/", "m", "off"}));
        qvtest::screenshot(w.widget(), "valuetools-save-code-dialog");
        int moved = 0;
        list.DirectoryChanged.AddHandler([&](QString const& path) {
            ++moved;
            w.BoxData_DirectoryChanged(path);
        });
        // A double press on an item moves nowhere.
        list.SelectedRowIndex(4);
        list.Event_DoublePressed();
        EXPECT_EQ(moved, 0);
        EXPECT_EQ(list.RowCount(), 6);
        // A double click on the folder moves into it.
        auto* view = qobject_cast<QTreeView*>(list.widget());
        // Row 3 is the folder "b". The click before the double click imitates a real user, and the
        // two together must count as one move.
        QPoint const at = view->visualRect(view->model()->index(3, 0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_EQ(moved, 1);
        EXPECT_EQ(listed(list), QStringList{"inner"});
        EXPECT_EQ(list.RowTagAt(0).StringValue(), ":home.vt.b.inner");
        EXPECT_EQ(locations(w), (QStringList{"b=:home.vt.b", "home=:home.vt"}));
        EXPECT_EQ(w.popLocation()->SelectedRowIndex(), 0);
        // Saving without a selected row joins the location moved into and the name given to
        // Init(), ":home.vt.b" and "Night".
        w.btnSave()->Press();
        checked = true;
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(Globals_lib::dState, ":home.vt.b.Night") << "no row selected: the location moved into";
}

TEST_F(DataBrowserTest, ADeletedFolderIsWrittenWithTheHomeDataAndStaysGone)
{
    ASSERT_TRUE(started);
    put(":home.vt.keep", folder("x", text("kept")));
    put(":home.vt.drop", folder("y", text("dropped")));
    saveHome();
    ASSERT_TRUE(restartApp());
    // Without this check the folder's absence after the second restart would prove nothing, since
    // it might never have been written.
    ASSERT_TRUE(holds(":home.vt.drop.y")) << "the home data holds the folder";

    qsizetype const shown = dialogCount();
    saveDialog(":home.vt", [&](winSaveCode& w) {
        QVBrowser& list = *w.BoxData();
        ASSERT_EQ(listed(list), (QStringList{"drop/", "keep/"}));
        // As the browser's hosts call it from their "Delete Folder" entry.
        list.SelectedRowIndex(0);
        list.Cmd_DeleteFolder();
        EXPECT_EQ(listed(list), (QStringList{"drop/", "keep/"})) << "the list is the host's to list again";
        // Cancelling the dialog does not bring the folder back: the deletion took effect when the
        // command ran.
        w.btnCancel()->Press();
    });
    EXPECT_FALSE(holds(":home.vt.drop"));
    EXPECT_EQ(dialogCount(), shown) << "a save that works says nothing: " << lastMessage().toStdString();

    // The tree is read afresh. "keep" must still be there, which tells a deleted folder from home
    // data that was lost or not loaded.
    ASSERT_TRUE(restartApp());
    EXPECT_FALSE(holds(":home.vt.drop"));
    EXPECT_TRUE(holds(":home.vt.keep.x"));
}

TEST_F(DataBrowserTest, AFolderDeletedWhileTheHomeDataCannotBeWrittenIsShown)
{
    ASSERT_TRUE(started);
    put(":home.vt.drop", folder("y", text("dropped")));
    auto list = browser(false);
    list->Init(":home.vt");
    list->SelectedRowIndex(0);
    // Locked only after the folder is stored, listed and selected, so that the deletion is the
    // step that meets the locked folder.
    qvtest::Unchangeable const locked(Globals::folderDesigner->NativePath());
    if (!locked.active())
        GTEST_SKIP() << "this system cannot make a folder unchangeable";
    qsizetype const shown = dialogCount();
    list->Cmd_DeleteFolder();
    ASSERT_EQ(dialogCount(), shown + 1);
    EXPECT_TRUE(lastMessage().startsWith("Saving the home data failed on device ")) << lastMessage().toStdString();
    EXPECT_FALSE(lastMessage().contains("ErrorCode")) << lastMessage().toStdString();
}

TEST_F(DataBrowserTest, KeysThatDoNotFitAPathAreListedButNotActedOn)
{
    ASSERT_TRUE(started);
    put(":home.vt.plain", folder("p", text("plain")));
    auto home = Globals::qvGlobals->Subscript(rvk::Variant(":home.vt"));
    // Subscript on the map takes "x.y" as one key. Through put() the same text would be read as a
    // path, with "y" inside "x".
    home->Subscript(rvk::Variant("x.y"), folder("z", text("inside")));
    home->Subscript(rvk::Variant("e.v"), event(true));
    auto list = browser(true);
    list->Init(":home.vt");
    // A lookup by the joined path ":home.vt.e.v" would search for "v" inside "e" and miss this
    // event.
    EXPECT_EQ(listed(*list), (QStringList{"e.v [x]", "plain/", "x.y/"})) << "the switch read from the event itself";

    int const dotted = 2;
    qsizetype const shown = dialogCount();
    list->SelectedRowIndex(dotted);
    list->Event_DoublePressed();
    list->RowExpandedAt(dotted, true);
    list->Cmd_DeleteFolder();
    // One message each for the double press, the expanding and the deleting; none of the three may
    // act on the row.
    EXPECT_EQ(dialogCount(), shown + 3);
    EXPECT_TRUE(lastMessage().contains("x.y")) << lastMessage().toStdString();
    EXPECT_EQ(listed(*list), (QStringList{"e.v [x]", "plain/", "x.y/"}));
    EXPECT_TRUE(moves.isEmpty());
    // The engine's own reading shows both dotted keys whole and unchanged, and the next check that
    // no "x" was created by following the path.
    EXPECT_EQ(engineReads("home.vt"), R"({"e.v":{"code":null,"enabled":true,"startEnabled":true,"type":0,"value":0,"var":null},)"
                                  R"("plain":{"p":"plain"},"x.y":{"z":"inside"}})");
    EXPECT_FALSE(holds(":home.vt.x"));
}

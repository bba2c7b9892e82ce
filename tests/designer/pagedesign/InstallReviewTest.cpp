// The install review in the started application: what Upload keeps in the
// queue, what it stores in the own engine's home data (across a restart),
// the remembered boxes, and the rows it refuses.

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/pagedesign/winDesignUpload.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/app/StartedAppTest.h"
#include "tests/designer/pagedesign/ShownMessages.h"
#include "tests/support/qt/Screenshot.h"

#include <QDir>
#include <QDirIterator>

using ravik::DesktopWindow;
using ravik::Dialogs;

namespace {

// A null macro or event means that the message does not carry that key at all, which differs from
// carrying an empty text.
struct Generated {
    char const* cmd;
    char const* name;
    char const* macro = nullptr;
    char const* event = nullptr;
};

} // namespace

// Each test fills an InstallQueue with generated messages and runs the modal review with a
// scripted user. It then checks the three places the review can change: the queue, the home data
// in Globals::qvGlobals, and the remembered boxes in Globals::Prefs. The review's outcome is read
// from Globals_lib::dState. Row 0 of the list is "Enable All", so the message at queue position n
// stands in row n + 1.
class InstallReviewTest : public StartedAppTest {
protected:
    // Project and device are read from the running engine, so the expected home paths match
    // whatever it is configured with.
    static QString project() { return Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", "project"})); }
    static QString device() { return Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", "device"})); }
    // A message for the own engine as the designers generate them.
    static std::shared_ptr<RI20::Message> message(Generated const& g, char const* driver = "disp")
    {
        std::shared_ptr<RI20::Message> msg = Commands::GetQVM(Globals::deviceDefault(), {});
        // Wraps each text in a Value of its own, so no two keys of a message share an object.
        auto set = [&](char const* key, char const* text) {
            auto value = std::make_shared<RI20::Value>();
            value->setText(text);
            msg->Subscript(rvk::Variant(key), value);
        };
        set(":receiver.project", project().toUtf8().constData());
        set(":receiver.device", device().toUtf8().constData());
        set("cmd", g.cmd);
        set("driver", driver);
        set("name", g.name);
        if (g.macro)
            set("macro", g.macro);
        if (g.event)
            set("event", g.event);
        return msg;
    }
    // The entries get the keys 0, 1, 2 and so on in the order given, which keysLeft() relies on to
    // tell what remained.
    static std::shared_ptr<InstallQueue> queueOf(std::vector<Generated> const& generated)
    {
        auto queue = std::make_shared<InstallQueue>();
        for (Generated const& g : generated)
            queue->Add(message(g));
        return queue;
    }
    // Sets a box as a click does.
    static void click(winDesignUpload& w, int row, int column, bool state)
    {
        // The state is set before the action is raised, so that a handler reading the box finds
        // the new value.
        w.BoxData()->CellCheckBoxValueAt(row, column, state);
        w.BoxData()->CellAction.Raise(*w.BoxData(), row, column);
    }
    // Gives one pair of marks per row, starting with the "Enable All" row: "D- DH --" means Device
    // on in row 0, both on in row 1 and none in row 2.
    static QString boxes(winDesignUpload& w)
    {
        QString marks;
        for (int row = 0; row < w.BoxData()->RowCount(); ++row) {
            marks += w.BoxData()->CellCheckBoxValueAt(row, winDesignUpload::DeviceColumn) ? 'D' : '-';
            marks += w.BoxData()->CellCheckBoxValueAt(row, winDesignUpload::HomeColumn) ? 'H' : '-';
            marks += ' ';
        }
        return marks.trimmed();
    }
    // Runs the review modally, the user acting through `user`; the review's
    // answer.
    static bool review(std::shared_ptr<InstallQueue> const& queue, std::function<void(winDesignUpload&)> user,
                       bool pixel = false)
    {
        // Queued before ShowModal, which does not return until the window is closed. The user
        // function is copied into the answer because it runs later. The cast requires that the
        // next modal window is the review.
        Dialogs::QueueWindowAnswer([user](DesktopWindow& w) { user(static_cast<winDesignUpload&>(w)); });
        auto dialog = DesktopWindow::Implicit<winDesignUpload>();
        if (pixel)
            dialog->InitPixel(queue);
        else
            dialog->InitDisplay(queue);
        dialog->ShowModal();
        // An upload that went through leaves "Done" in dState, while cancelling or closing leaves
        // it empty.
        return !Globals_lib::dState.isEmpty();
    }
    // Keys stay with their entries when others are removed, so they name the survivors where
    // positions would have shifted.
    static QStringList keysLeft(InstallQueue const& queue)
    {
        QStringList keys;
        for (auto const& entry : queue.Entries())
            keys << QString::number(entry.key);
        return keys;
    }
    static QString home(QString const& path)
    {
        rvk::Variant const at(path.toStdString());
        // Asked first, so that a path that is not there can be told from one that holds an empty
        // text.
        if (!Globals::qvGlobals->Contains(at))
            return QStringLiteral("<none>");
        return QString::fromStdString(Globals::qvGlobals->Subscript(at)->toText());
    }
    static QStringList messageBoxes(std::size_t since = 0) { return shownMessages(since); }
    static bool reviewOpen()
    {
        for (auto const& window : DesktopWindow::Windows())
            if (std::dynamic_pointer_cast<winDesignUpload>(window))
                return true;
        return false;
    }
};

TEST_F(InstallReviewTest, UploadKeepsTheDeviceRowsAndStoresTheHomeRowsAcrossARestart)
{
    ASSERT_TRUE(started);
    auto queue = queueOf({{"MacroInstall", "m1", "on = 1;"},
                          {"EventInstall", "e1", nullptr, "touch = 2;"},
                          {"MacroInstall", "both", "mac = 3;", "ev = 4;"},
                          {"TransferFont", "f1"},
                          {"UploadPixImage", "p1"}});
    // Held from before the review, because the entry leaves the queue during the upload.
    std::shared_ptr<RI20::Message> const font = queue->At(3).message;
    // Device, Home per row: D-, -H, DH, -H, --.
    EXPECT_TRUE(review(queue, [](winDesignUpload& w) {
        EXPECT_EQ(w.fldMessageCount()->Text(), QStringLiteral("Message Count: 5"));
        // Device rows stay in the queue, and Home rows are stored. Row 1 (m1) therefore just
        // stays, row 2 (e1) is stored and removed, row 3 (both) stays and is stored, row 4 (f1) is
        // stored and removed, and row 5 (p1) is dropped without being stored. That leaves the keys
        // 0 and 2.
        click(w, 1, 3, true);
        click(w, 2, 4, true);
        click(w, 3, 3, true);
        click(w, 3, 4, true);
        click(w, 4, 4, true);
        // The count is of the messages, not of the checked boxes.
        EXPECT_EQ(w.fldMessageCount()->Text(), QStringLiteral("Message Count: 5"));
        qvtest::screenshot(w.widget(), QStringLiteral("install-review"));
        w.btnUpload()->Press();
    }));
    EXPECT_EQ(Globals_lib::dState, QStringLiteral("Done"));
    EXPECT_EQ(keysLeft(*queue), (QStringList{"0", "2"}));
    QString const at = project() + '.' + device() + '.';
    struct Stored {
        QString path;
        QString text;
    };
    // A macro goes under :home.mcr and an event under :home.msg, each below its driver. A
    // MacroInstall that carries both texts stores just the macro. The unchecked rows m1 and p1
    // have no path at all.
    std::vector<Stored> const expected{
        {":home.mcr." + at + "disp.m1", "<none>"},       {":home.msg." + at + "disp.e1", "touch = 2;"},
        {":home.mcr." + at + "disp.both", "mac = 3;"},   {":home.msg." + at + "disp.both", "<none>"},
        {":home.msg." + at + "p1", "<none>"},
    };
    for (Stored const& s : expected)
        EXPECT_EQ(home(s.path), s.text) << s.path.toStdString();
    // A plain message is stored whole: the home tree holds the queue's object.
    rvk::Variant const fontPath((":home.msg." + at + "f1").toStdString());
    ASSERT_TRUE(Globals::qvGlobals->Contains(fontPath));
    EXPECT_EQ(QString::fromStdString(Globals::qvGlobals->Subscript(fontPath)->Subscript(rvk::Variant("cmd"))->toText()),
              QStringLiteral("TransferFont"));
    // Changing the message through the pointer held here shows up in the home tree, which proves
    // that it is the same object. The path keeps the name f1, under which it was stored.
    font->Subscript(rvk::Variant("name"), std::make_shared<RI20::Value>(rvk::Variant("renamed")));
    EXPECT_EQ(home(":home.msg." + at + "f1.name"), QStringLiteral("renamed"));
    EXPECT_TRUE(Dialogs::AllAnswered());
    EXPECT_TRUE(messageBoxes().isEmpty()) << messageBoxes().join('|').toStdString();

    // Imitates a restart: the first application is closed and the globals it left are dropped, so
    // that the second one has to open its own. The values checked below must survive that.
    app.Cmd_Close();
    qvtest::closeAllWindows();
    Globals::qvSys.reset();
    Globals::Prefs.reset();
    App again;
    ASSERT_TRUE(again.Cmd_Open());
    EXPECT_EQ(home(":home.mcr." + at + "disp.both"), QStringLiteral("mac = 3;"));
    EXPECT_EQ(home(":home.msg." + at + "disp.e1"), QStringLiteral("touch = 2;"));
    again.Cmd_Close();
}

TEST_F(InstallReviewTest, EnableAllSetsAColumnAndTheBoxesAreRememberedByRowForBothDesigners)
{
    ASSERT_TRUE(started);
    std::vector<Generated> const three{{"MacroInstall", "a", "x = 1;"}, {"MacroInstall", "b", "x = 2;"},
                                       {"MacroInstall", "c", "x = 3;"}};
    auto first = queueOf(three);
    EXPECT_TRUE(review(first, [](winDesignUpload& w) {
        EXPECT_EQ(boxes(w), QStringLiteral("-- -- -- --"));
        // Row 0 sets its whole column at once and leaves the other column alone.
        click(w, 0, 3, true);
        EXPECT_EQ(boxes(w), QStringLiteral("D- D- D- D-"));
        // Clearing a single row does not clear the "Enable All" box above it.
        click(w, 2, 3, false);
        click(w, 1, 4, true);
        EXPECT_EQ(boxes(w), QStringLiteral("D- DH -- D-"));
        // Off and on again sets row 2 once more, so it has to be cleared a second time. The boxes
        // end as "D- DH -- D-".
        click(w, 0, 3, false);
        click(w, 0, 3, true);
        click(w, 2, 3, false);
        w.btnUpload()->Press();
    }));
    // Row 1 (key 0) and row 3 (key 2) have Device set; row 2 (key 1) has nothing set and is
    // dropped.
    EXPECT_EQ(keysLeft(*first), (QStringList{"0", "2"}));

    // The LED designer's review of four messages shows the page designer's
    // boxes by row; row 4 never had any. Cancel keeps them as they were.
    std::vector<Generated> four = three;
    four.push_back({"MacroInstall", "d", "x = 4;"});
    auto second = queueOf(four);
    EXPECT_FALSE(review(
        second,
        [](winDesignUpload& w) {
            // Row 0 comes back with Device set, yet row 4 stays empty: a remembered "Enable All"
            // is shown but not applied again to the rows.
            EXPECT_EQ(boxes(w), QStringLiteral("D- DH -- D- --"));
            click(w, 0, 4, true);
            EXPECT_EQ(boxes(w), QStringLiteral("DH DH -H DH -H"));
            w.btnCancel()->Press();
        },
        true));
    EXPECT_EQ(keysLeft(*second), (QStringList{"0", "1", "2", "3"}));
    // The first review left "Done" here, so this also shows that a later review clears the old
    // answer.
    EXPECT_EQ(Globals_lib::dState, QString());
    EXPECT_EQ(home(":home.mcr." + project() + '.' + device() + ".disp.d"), QStringLiteral("<none>"));

    // The Home column set before Cancel is not remembered. Closing the window by its frame counts
    // as cancelling too.
    EXPECT_FALSE(review(queueOf(four), [](winDesignUpload& w) {
        EXPECT_EQ(boxes(w), QStringLiteral("D- DH -- D- --"));
        w.widget()->close();
    }));
    EXPECT_TRUE(Dialogs::AllAnswered());
}

TEST_F(InstallReviewTest, AnEmptyQueueUploadsNothingAndSaysDone)
{
    ASSERT_TRUE(started);
    auto queue = std::make_shared<InstallQueue>();
    EXPECT_TRUE(review(queue, [](winDesignUpload& w) {
        // The "Enable All" row is there even without messages.
        EXPECT_EQ(w.BoxData()->RowCount(), 1);
        EXPECT_EQ(w.BoxData()->CellTextAt(0, 0), QStringLiteral("Enable All"));
        EXPECT_EQ(w.fldMessageCount()->Text(), QStringLiteral("Message Count: 0"));
        click(w, 0, 4, true);
        w.btnUpload()->Press();
    }));
    EXPECT_EQ(queue->Count(), 0);
    // The boxes are remembered by an upload that had nothing to send. The default of false makes a
    // missing key fail the check.
    EXPECT_TRUE(Globals::Prefs->GetBoolean(winDesignUpload::CheckKey(0, 4), false));
    EXPECT_FALSE(reviewOpen());
}

TEST_F(InstallReviewTest, HomeRowsThatCannotFormAPathAreNamedAndNothingIsApplied)
{
    ASSERT_TRUE(started);
    struct Case {
        char const* what;
        char const* driver;
        char const* name;
        char const* device; // the receiver's device; null: the own engine's
        char const* named;
    };
    // The parts of a home path are joined by dots, so a dot inside a name, driver or device would
    // add a level: "a.b" under disp would become disp.a.b. An empty name would leave a part blank.
    std::vector<Case> const cases{
        {"a name with a dot", "disp", "a.b", nullptr, "Row 2 (\"a.b\")"},
        {"a driver that walks on", "disp.evt", "ok", nullptr, "driver \"disp.evt\""},
        {"a device that is a path", "disp", "ok", "x.y", "device \"x.y\""},
        {"an empty name", "disp", "", nullptr, "Row 2 (\"\")"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // The requests of earlier cases stay on record, so the message boxes are counted from this
        // point.
        std::size_t const seen = Dialogs::Requests().size();
        auto queue = std::make_shared<InstallQueue>();
        queue->Add(message({"MacroInstall", "first", "x = 1;"}));
        std::shared_ptr<RI20::Message> odd = message({"MacroInstall", c.name, "x = 2;"}, c.driver);
        if (c.device)
            odd->Subscript(rvk::Variant(":receiver.device"), std::make_shared<RI20::Value>(rvk::Variant(c.device)));
        queue->Add(odd);
        bool stillOpen = false;
        EXPECT_FALSE(review(queue, [&](winDesignUpload& w) {
            // Row 1 is valid and row 2 is not. Both are marked for Home, to show that the good row
            // is not stored ahead of the refusal.
            click(w, 1, 4, true);
            click(w, 2, 4, true);
            w.btnUpload()->Press();
            // A refused upload leaves the review open, so it has to be closed here or ShowModal
            // would not return.
            stillOpen = w.widget()->isVisible();
            w.widget()->close();
        }));
        EXPECT_TRUE(stillOpen);
        QStringList const shown = messageBoxes(seen);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(QString::fromLatin1(c.named))) << shown[0].toStdString();
        EXPECT_EQ(queue->Count(), 2);
        EXPECT_EQ(home(":home.mcr." + project() + '.' + device() + ".disp.first"), QStringLiteral("<none>"));
        // A refused upload does not remember the boxes either.
        EXPECT_FALSE(Globals::Prefs->GetBoolean(winDesignUpload::CheckKey(1, 4), false));
    }
}

TEST_F(InstallReviewTest, AMessageChangedUnderTheListIsNamedAndNothingIsApplied)
{
    ASSERT_TRUE(started);
    auto queue = queueOf({{"MacroInstall", "a", "x = 1;"}, {"MacroInstall", "b", "x = 2;"}});
    EXPECT_FALSE(review(queue, [&](winDesignUpload& w) {
        // Changes the message after the list was built, so row 1 still shows "a" while the message
        // now says "other".
        queue->At(0).message->Subscript(rvk::Variant("name"), std::make_shared<RI20::Value>(rvk::Variant("other")));
        click(w, 0, 4, true);
        w.btnUpload()->Press();
        w.widget()->close();
    }));
    ASSERT_EQ(messageBoxes().size(), 1);
    EXPECT_TRUE(messageBoxes()[0].contains("Row 1 shows \"a\"")) << messageBoxes()[0].toStdString();
    // The untouched message b is held back along with the changed one.
    EXPECT_EQ(home(":home.mcr." + project() + '.' + device() + ".disp.b"), QStringLiteral("<none>"));
}

TEST_F(InstallReviewTest, AHomeDataFileThatCannotBeWrittenIsReportedOnce)
{
    ASSERT_TRUE(started);
    // A first upload that succeeds makes sure that the data file exists and can be found below.
    EXPECT_TRUE(review(queueOf({{"MacroInstall", "a", "x = 1;"}}), [](winDesignUpload& w) {
        click(w, 1, 4, true);
        w.btnUpload()->Press();
    }));
    QString homeFile;
    ASSERT_TRUE(Globals::folderDesigner);
    for (QDirIterator files(Globals::folderDesigner->NativePath(), {"data.dat"}, QDir::Files, QDirIterator::Subdirectories); files.hasNext();)
        homeFile = files.next();
    ASSERT_FALSE(homeFile.isEmpty());
    // A folder in the file's place: no save replaces it.
    ASSERT_TRUE(QFile::remove(homeFile));
    // The folder is given a content, since an empty one could still be removed or replaced by a
    // rename.
    ASSERT_TRUE(QDir().mkpath(homeFile + "/held"));

    std::size_t const seen = Dialogs::Requests().size();
    // Two rows are stored but one message box is expected: a failed save is reported per upload,
    // not per message. The review still answers yes.
    EXPECT_TRUE(review(queueOf({{"MacroInstall", "a", "x = 1;"}, {"EventInstall", "b", nullptr, "y = 2;"}}),
                       [](winDesignUpload& w) {
                           click(w, 0, 4, true);
                           w.btnUpload()->Press();
                       }));
    QStringList const shown = messageBoxes(seen);
    ASSERT_EQ(shown.size(), 1) << shown.join('|').toStdString();
    EXPECT_TRUE(shown[0].contains("Saving the home data")) << shown[0].toStdString();
    // The value is in the home tree in memory although it could not be written to disk.
    EXPECT_EQ(home(":home.msg." + project() + '.' + device() + ".disp.b"), QStringLiteral("y = 2;"));
}

// The storage pane over an engine in this process: a remote device's pane
// with its requests captured and its replies handed in, and the desktop's
// own pane on a real storage driver with a temporary mount. What opening
// lists, the context menus, drops, reply dispatch, file operations and
// mounts.

#include "designer/panes/Ctrl_Storage.h"

#include "designer/app/StorageMountRoots.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winAsk.h"
#include "designer/dialogs/winMsg.h"
#include "engine/system/Storage.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/DragItem.h"
#include "ravik/ui/Picture.h"
#include "tests/designer/panes/PaneSideFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using Entries = std::vector<std::pair<std::string, std::shared_ptr<RI20::Value>>>;

// Resetting to V_MAP before the loop matters for an empty list: it still gives a map with no
// entries, which the pane shows as an empty folder (inner/ in the listing below), not as a file.
std::shared_ptr<RI20::Value> storageMap(Entries const& entries)
{
    auto map = std::make_shared<RI20::Value>();
    map->Reset(qv2core::V_MAP);
    for (auto const& [key, value] : entries)
        map->Subscript(rvk::Variant(key), value);
    return map;
}

// A file in a listing is a text value where a folder is a map. That difference in kind is what
// separates "a.txt" from "docs/" in the rows the tests expect.
std::shared_ptr<RI20::Value> storageFile()
{
    auto value = std::make_shared<RI20::Value>();
    value->setText("-rw-");
    return value;
}

// Reads the top level of the menu, without descending into submenus. A separator counts as an item
// and comes out as "-", so the expected lists also fix where the separators stand.
QStringList menuTexts(ravik::DesktopMenuItem const& menu)
{
    QStringList texts;
    for (int i = 0; i < menu.Count(); ++i)
        texts << menu.MenuAt(i)->Text();
    return texts;
}

// Answers the question window with the text, or cancels it for none.
void answerAsk(std::optional<QString> const& typed, QString* shown = nullptr)
{
    // The answer is queued before the action that opens the window, so the lambda runs after this
    // function has returned. It therefore holds its own copy of the text, while the string behind
    // shown must outlive the dialog. The cast to a reference throws if some other window opens, so
    // a wrong dialog cannot pass unnoticed.
    ravik::Dialogs::QueueWindowAnswer([typed, shown](ravik::DesktopWindow& dialog) {
        auto& ask = dynamic_cast<winAsk&>(dialog);
        // Noted before anything is typed, so the part after the bar is the answer the window
        // proposes, as in "Rename folder/file to:|docs".
        if (shown)
            *shown = ask.fldMessage()->Text() + QLatin1Char('|') + ask.fldAnswer()->Text();
        // No text and an empty text take different ways: none presses Cancel, while an empty
        // string is typed in and confirmed with OK.
        if (!typed) {
            ask.btnCancel()->Press();
            return;
        }
        ask.fldAnswer()->Text(*typed);
        ask.btnOK()->Press();
    });
}

// Answers the message box with OK or Cancel, noting its message.
void answerBox(bool ok, QString* shown = nullptr)
{
    ravik::Dialogs::QueueWindowAnswer([ok, shown](ravik::DesktopWindow& dialog) {
        auto& box = dynamic_cast<winMsg&>(dialog);
        // Title and message are joined with a bar, for example "Remove Mount|Removing mount /m?",
        // so one comparison covers both.
        if (shown)
            *shown = box.Title() + QLatin1Char('|') + box.fldMessage()->Text();
        (ok ? box.btnOk() : box.btnCancel())->Press();
    });
}

QStringList messageBoxes()
{
    QStringList texts;
    // Windows answered through answerAsk or answerBox are not of the Message kind, so a
    // confirmation never shows up here. The requests add up over a test, which is why a later
    // check can count all the messages so far.
    for (ravik::DialogRequest const& request : ravik::Dialogs::Requests()) {
        if (request.kind == ravik::DialogRequest::Kind::Message)
            texts << request.text;
    }
    return texts;
}

} // namespace

// Gives each test two devices with a storage driver named fs: lab_esp, known by its mirror alone,
// and home_desktop, whose driver really runs in the engine over a temporary folder. Both hold the
// same tree, so the same rows can be expected from either pane. Tests open a pane, expand and
// select rows with reach, act through choose or a direct call, and then look at the captured
// messages, the rows or the disk.
class StoragePaneTest : public PaneSideTest {
protected:
    StoragePaneTest()
    {
        mirroredDriver("lab_esp", "fs", 61458, true, true);
        QDir(mount.path()).mkpath(QStringLiteral("docs/inner"));
        qvtest::writeFile(mount.filePath(QStringLiteral("docs/a.txt")), "abc");
        qvtest::writeFile(mount.filePath(QStringLiteral("top.txt")), "top");
        // The allowed roots belong to the Storage class and not to this driver, so the destructor
        // has to take this one back or it would remain for the tests that follow.
        qv2core::Storage::allowMountRoot(mount.path().toStdString());
        auto storage = engine.addDriver<qv2core::Storage>("fs");
        // A fresh map replaces whatever mounts the driver had, so "m" is the single top-level row.
        // The configuration is complete before enable(), and the driver starts with the mount in
        // place.
        storage->member("cfg")["mounts"] = qv2core::PNewValue(qv2core::V_MAP);
        storage->member("cfg")["mounts"]["m"] = mount.path().toStdString();
        storage->enable();
    }
    // The temporary folder is a member, so its path is still valid in this body; the folder itself
    // is deleted afterwards.
    ~StoragePaneTest() override { qv2core::Storage::removeMountRoot(mount.path().toStdString()); }

    // The device name decides which kind of pane results: "lab_esp" talks through messages,
    // "home_desktop" works on the engine in this process.
    std::shared_ptr<Ctrl_Storage> open(QString const& device)
    {
        auto pane = std::make_shared<Ctrl_Storage>();
        pane->driverID = 61458;
        pane->driverType = QStringLiteral("storage");
        pane->deviceName = device;
        pane->driverName = QStringLiteral("fs");
        // Embedding is what opens the pane: it lists the root right here, by message or directly.
        // The ids and names must be set before it, since the request is built from them.
        pane->EmbedWithin(*window, 0, 0, pane->Width(), pane->Height());
        return pane;
    }
    // A remote pane given the device's listing of "/": m/[docs/[inner/[] a.txt] top.txt].
    std::shared_ptr<Ctrl_Storage> openRemote()
    {
        auto pane = open(QStringLiteral("lab_esp"));
        // The reply must carry the id of the listing request that opening has just sent, so it is
        // read from the last captured message before the list is cleared.
        handIn(reply(root->sent.back().id, "readDir", {{"path", text("/")}, {"result", rootListing()}}));
        // From here on a test sees just the messages it causes itself, so checks for one command
        // or for none need not count the opening request.
        root->sent.clear();
        return pane;
    }
    // Repeats the temporary folder's content under the mount name m. A change to the files made in
    // the constructor has to be made here too, or the two kinds of pane no longer show the same
    // rows.
    static std::shared_ptr<RI20::Value> rootListing()
    {
        return storageMap({{"m", storageMap({{"docs", storageMap({{"inner", storageMap({})}, {"a.txt", storageFile()}})},
                                             {"top.txt", storageFile()}})}});
    }
    void handIn(std::shared_ptr<RI20::Message> const& msg) { root->Event_MessageReceived(msg); }
    // A reply under an id registered for the pane, as if it had asked.
    void handTo(std::shared_ptr<Ctrl_Storage> const& pane, std::shared_ptr<RI20::Message> const& msg)
    {
        // Replies find their pane by message id. An invented id such as 900 belongs to no request,
        // so it is entered by hand before the message goes in.
        root->HandlerDict[msg->ID()] = pane;
        handIn(msg);
    }

    // The rows as "<indent by depth><name>", a folder's name followed by "/".
    static QStringList shown(Ctrl_Storage& pane)
    {
        QStringList rows;
        ravik::DesktopListBox& list = *pane.BoxData();
        for (int row = 0; row < list.RowCount(); ++row) {
            // Two spaces for each level: a.txt in /m/docs lies at depth 2 and reads "    a.txt".
            // Entries of a collapsed folder have no row and so do not appear.
            rows << QString(list.RowDepthAt(row) * 2, QLatin1Char(' ')) + list.CellTextAt(row, 0)
                        + (list.RowExpandableAt(row) ? QStringLiteral("/") : QString());
        }
        return rows;
    }
    // Tags are full paths, so equal names in different folders stay distinct. An entry has a row
    // only while the folders above it are expanded; otherwise the result is -1, the same value
    // that stands for no selection.
    static int rowOf(Ctrl_Storage& pane, QString const& tag)
    {
        for (int row = 0; row < pane.BoxData()->RowCount(); ++row) {
            if (pane.BoxData()->RowTagAt(row).StringValue() == tag)
                return row;
        }
        return -1;
    }
    // Expands the rows of the tags, in order, and selects the last tag's row.
    static void reach(Ctrl_Storage& pane, QStringList const& folders, QString const& selected)
    {
        // The row is looked up anew for each folder because expanding one inserts rows below it.
        // Parents must come first: "/m/docs" has no row until "/m" is open.
        for (QString const& folder : folders)
            pane.BoxData()->RowExpandedAt(rowOf(pane, folder), true);
        // An empty tag clears the selection, which is how a test reaches the menu for the empty
        // area.
        pane.BoxData()->SelectedRowIndex(selected.isEmpty() ? -1 : rowOf(pane, selected));
    }
    // Chooses the context-menu entry on the selected row as the list does.
    static bool choose(Ctrl_Storage& pane, QString const& entry)
    {
        // The pane gets a new item with nothing but a text, so the text alone has to identify the
        // command.
        ravik::DesktopMenuItem item(entry);
        return pane.BoxData_ContextualMenuItemSelected(item);
    }

    QTemporaryDir mount;
};

TEST_F(StoragePaneTest, ARemotePaneOpensEmptySendsOneRecursiveListingOfTheRootAndFillsOnItsReply)
{
    auto pane = open(QStringLiteral("lab_esp"));
    EXPECT_EQ(pane->BoxData()->RowCount(), 0);
    ASSERT_EQ(sentCommands(), QStringList({"readDir"}));
    RI20::Value& sent = *root->sent.back().copy;
    EXPECT_EQ(sentText(sent, "path"), QStringLiteral("/"));
    // The second argument, true, asks for the whole tree below the path, which is why a single
    // request is enough for all the folders.
    EXPECT_NE(sent.Subscript(rvk::Variant("onReceive"))->toText().find("me.result = drv.fs.readDir(\"/\",true)"),
              std::string::npos);
    EXPECT_EQ(pane->fldIcon()->Tooltip(), QStringLiteral("storage(61458) \"No description yet (61458)\""));

    handIn(reply(root->sent.back().id, "readDir", {{"path", text("/")}, {"result", rootListing()}}));
    EXPECT_EQ(shown(*pane), QStringList({"m/"}));
    reach(*pane, {"/m", "/m/docs"}, {});
    // Files and folders are mixed in name order: a.txt stands before inner/ although the listing
    // was written with inner first.
    EXPECT_EQ(shown(*pane), QStringList({"m/", "  docs/", "    a.txt", "    inner/", "  top.txt"}));
    EXPECT_EQ(pane->BoxData()->RowTagAt(rowOf(*pane, "/m/docs/a.txt")).StringValue(), QStringLiteral("/m/docs/a.txt"));
    // Expanding reads the pane's tree: nothing more is sent.
    EXPECT_EQ(root->sent.size(), 1u);
}

TEST_F(StoragePaneTest, TheDesktopsOwnPaneIsFilledWhenItOpensWithoutAMessage)
{
    auto pane = open(QStringLiteral("home_desktop"));
    // The driver runs in this process, so the pane reads the listing directly and has its rows
    // without any reply being handed in.
    EXPECT_TRUE(root->sent.empty());
    reach(*pane, {"/m", "/m/docs"}, {});
    EXPECT_EQ(shown(*pane), QStringList({"m/", "  docs/", "    a.txt", "    inner/", "  top.txt"}));
}

TEST_F(StoragePaneTest, TheContextMenuOffersWhatTheSelectedRowAndTheDeviceAllow)
{
    struct Case {
        char const* device;
        char const* selected;
        QStringList items;
    };
    // The menu depends on depth as well as kind. With nothing selected there are mounts to create,
    // on the desktop alone. A top-level folder is a mount, so it has no rename or delete, and just
    // the desktop may remove it. Folders below it and files get the same entries on both devices.
    Case const cases[] = {
        {"home_desktop", "", {"Create Mount"}},
        {"lab_esp", "", {}},
        {"home_desktop", "/m", {"Remove Mount", "-", "Upload File", "-", "Create Directory"}},
        {"lab_esp", "/m", {"Upload File", "-", "Create Directory"}},
        {"home_desktop", "/m/docs", {"Upload File", "-", "Create Directory", "Rename Directory", "Delete Directory"}},
        {"lab_esp", "/m/docs", {"Upload File", "-", "Create Directory", "Rename Directory", "Delete Directory"}},
        {"home_desktop", "/m/docs/a.txt", {"Download File", "Rename File", "Delete File"}},
        {"lab_esp", "/m/docs/a.txt", {"Download File", "Rename File", "Delete File"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.selected);
        auto pane = QString::fromUtf8(c.device) == QLatin1String("lab_esp") ? openRemote() : open(c.device);
        reach(*pane, {"/m", "/m/docs"}, QString::fromUtf8(c.selected));
        ravik::DesktopMenuItem base;
        // The result is false even when entries were added, so the items have to be checked
        // separately.
        EXPECT_FALSE(pane->BoxData_ConstructContextualMenu(base));
        EXPECT_EQ(menuTexts(base), c.items);
    }
}

TEST_F(StoragePaneTest, AFileDroppedOnAFileRowGoesToItsFolderOnAFolderRowIntoItAndBelowTheRowsToTheRoot)
{
    QString const file = home.file(QStringLiteral("drop.bin"));
    qvtest::writeFile(file, QByteArray(10, 'x'));
    struct Case {
        char const* row;
        char const* folder;
        char const* fileName;
    };
    // The file name is the folder, a slash and the dropped file's name. For the root this gives
    // "/" + "/" + "drop.bin", hence the double slash in the last case. An empty row text stands
    // for a drop below the rows and is passed on as -1.
    Case const cases[] = {
        {"/m/docs/a.txt", "/m/docs", "/m/docs/drop.bin"},
        {"/m/docs", "/m/docs", "/m/docs/drop.bin"},
        {"", "/", "//drop.bin"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.row);
        auto pane = openRemote();
        reach(*pane, {"/m", "/m/docs"}, {});
        ravik::DragItem item;
        item.AddFolderItem(std::make_shared<ravik::FolderItem>(file));
        pane->BoxData_DropObjectOnRow(item, *c.row ? rowOf(*pane, c.row) : -1);
        ASSERT_EQ(sentCommands(), QStringList({"write"}));
        RI20::Value& sent = *root->sent.back().copy;
        EXPECT_EQ(sentText(sent, "pathParent"), QString::fromUtf8(c.folder));
        EXPECT_EQ(sentText(sent, "fileName"), QString::fromUtf8(c.fileName));
        EXPECT_EQ(sentText(sent, "size"), QStringLiteral("10"));
    }

    // A drag that also carries a picture, or carries no file, uploads nothing.
    auto pane = openRemote();
    ravik::DragItem picture;
    picture.AddFolderItem(std::make_shared<ravik::FolderItem>(file));
    picture.Picture(std::make_shared<ravik::Picture>(2, 2));
    // The same file dropped at -1 was uploaded in the last case above, so the picture is the one
    // thing that stops it here.
    pane->BoxData_DropObjectOnRow(picture, -1);
    ravik::DragItem textOnly;
    textOnly.Text(QStringLiteral("/m/top.txt"));
    pane->BoxData_DropObjectOnRow(textOnly, -1);
    EXPECT_TRUE(root->sent.empty());
}

TEST_F(StoragePaneTest, RepliesAreDispatchedByTheirExactCommandName)
{
    auto pane = openRemote();
    reach(*pane, {"/m"}, {});
    auto const newDocs = storageMap({{"b.txt", storageFile()}});

    // Another letter case is no command of the pane.
    handTo(pane, reply(900, "readdir", {{"path", text("/m/docs")}, {"result", newDocs}}));
    // The two entries are a.txt and inner from the opening listing. Had the reply been taken,
    // b.txt alone would be left.
    EXPECT_EQ(pane->Dictionary_FromPath(QStringLiteral("/m/docs")).entries().size(), 2u);

    // A collapsed folder's listing changes the tree only; expanding shows it.
    handTo(pane, reply(901, "readDir", {{"path", text("/m/docs")}, {"result", newDocs}}));
    EXPECT_EQ(shown(*pane), QStringList({"m/", "  docs/", "  top.txt"}));
    reach(*pane, {"/m/docs"}, {});
    // The listing replaces the folder as a whole: a.txt and inner are gone, not merged with b.txt.
    EXPECT_EQ(shown(*pane), QStringList({"m/", "  docs/", "    b.txt", "  top.txt"}));
    // An expanded folder's listing redraws it at once.
    handTo(pane, reply(902, "readDir", {{"path", text("/m/docs")}, {"result", storageMap({{"c.txt", storageFile()}})}}));
    EXPECT_EQ(shown(*pane), QStringList({"m/", "  docs/", "    c.txt", "  top.txt"}));

    // A file operation's reply lists the folder that held the entry again.
    handTo(pane, reply(903, "rename", {{"pathParent", text("/m")}}));
    // The rename reply brings no listing, just the parent folder's path. The pane uses that path
    // to ask for the folder's new content.
    ASSERT_EQ(sentCommands(), QStringList({"readDir"}));
    EXPECT_EQ(sentText(*root->sent.back().copy, "path"), QStringLiteral("/m"));
    EXPECT_NE(root->sent.back().copy->Subscript(rvk::Variant("onReceive"))->toText().find("readDir(\"/m\",true)"),
              std::string::npos);

    // An error reply is shown once and lists nothing.
    root->sent.clear();
    auto const failed = reply(904, "createDir", {{"pathParent", text("/m")}});
    // The error travels in the result field. The reply still names a parent folder, which after a
    // success would be listed again, so the empty list of messages below shows that the error
    // stopped it.
    failed->Subscript(rvk::Variant("result"), RI20::Value::Error(2, "Error creating directory"));
    handTo(pane, failed);
    EXPECT_TRUE(root->sent.empty());
    EXPECT_EQ(messageBoxes(), QStringList({"Device lab_esp answered createDir with an error:\rError creating directory"}));
}

TEST_F(StoragePaneTest, FolderAndFileOperationsOnARemoteDeviceAskFirstAndSendOneRequest)
{
    auto pane = openRemote();
    reach(*pane, {"/m", "/m/docs"}, QStringLiteral("/m/docs"));

    // Cancel, or an emptied answer, sends nothing.
    answerAsk(std::nullopt);
    // The lower-case spelling has to open the question as well; if it did not, its answer would
    // stay queued and reach a later dialog.
    choose(*pane, QStringLiteral("create directory"));
    answerAsk(QString());
    choose(*pane, QStringLiteral("Rename Directory"));
    // Deleting is confirmed in a message box, not in the question window, so it needs the other
    // kind of answer.
    answerBox(false);
    choose(*pane, QStringLiteral("Delete Directory"));
    EXPECT_TRUE(root->sent.empty());

    QString asked;
    answerAsk(QStringLiteral("newFolder"), &asked);
    choose(*pane, QStringLiteral("Create Directory"));
    EXPECT_EQ(asked, QStringLiteral("Create a folder in /m/docs|newFolder"));
    ASSERT_EQ(sentCommands(), QStringList({"createDir"}));
    // For a new folder the parent is the selected folder itself, while renaming below sends /m,
    // the folder that holds the selected one. In both cases it is the folder whose content changes
    // and must be listed again.
    EXPECT_EQ(sentText(*root->sent.back().copy, "pathParent"), QStringLiteral("/m/docs"));
    EXPECT_NE(root->sent.back().copy->Subscript(rvk::Variant("onReceive"))->toText().find(
                  "me.result = drv.fs.createDir(\"/m/docs/newFolder\")"),
              std::string::npos);

    // A typed name reaches the script as a literal, quotes and all.
    root->sent.clear();
    answerAsk(QStringLiteral("say \"hi\\\""), &asked);
    choose(*pane, QStringLiteral("Rename Directory"));
    EXPECT_EQ(asked, QStringLiteral("Rename folder/file to:|docs"));
    ASSERT_EQ(sentCommands(), QStringList({"rename"}));
    EXPECT_EQ(sentText(*root->sent.back().copy, "pathParent"), QStringLiteral("/m"));
    // Each quote and each backslash gets a backslash in front: say "hi\" with 9 characters becomes
    // 12 between the literal's own quotes. The old entry is given by its full path, the new name
    // without one.
    EXPECT_NE(root->sent.back().copy->Subscript(rvk::Variant("onReceive"))->toText().find(
                  "rename(\"/m/docs\",\"say \\\"hi\\\\\\\"\")"),
              std::string::npos);

    // The question shows the path's last 30 characters; the whole path goes.
    root->sent.clear();
    QString const longPath = QStringLiteral("/m/docs/a-very-long-folder-name/and-a-long-file-name.txt");
    answerBox(true, &asked);
    pane->Cmd_Remove(longPath);
    // Here the last 30 characters are "-name/and-a-long-file-name.txt", so the cut may fall inside
    // a folder's name.
    EXPECT_EQ(asked, QStringLiteral("Delete folder/file|Deleting folder/file ") + longPath.right(30) + QLatin1Char('?'));
    ASSERT_EQ(sentCommands(), QStringList({"remove"}));
    EXPECT_EQ(sentText(*root->sent.back().copy, "pathParent"), QStringLiteral("/m/docs/a-very-long-folder-name"));
}

TEST_F(StoragePaneTest, MountsChangeOnlyOnTheDesktopsOwnEngine)
{
    auto remote = openRemote();
    reach(*remote, {}, QStringLiteral("/m"));
    remote->Cmd_MountCreate();
    // Creating stops before any dialog on a remote device, whereas removing asks first and then
    // does nothing even after OK.
    EXPECT_TRUE(ravik::Dialogs::Requests().empty());
    QString asked;
    answerBox(true, &asked);
    remote->Cmd_MountRemove(QStringLiteral("/m"));
    EXPECT_EQ(asked, QStringLiteral("Remove Mount|Removing mount /m?"));
    EXPECT_TRUE(root->sent.empty());
    EXPECT_TRUE(messageBoxes().isEmpty());

    // On the desktop's engine the picked folder becomes an allowed root,
    // kept in the preferences; a leading "/" of the name is dropped, and
    // the new mount shows at once.
    QTemporaryDir extra;
    qvtest::writeFile(extra.filePath(QStringLiteral("inside.txt")), "x");
    auto local = open(QStringLiteral("home_desktop"));
    // Creating a mount asks twice, first for the folder and then for the name, and each answer
    // must be waiting before the command runs.
    ravik::Dialogs::QueueFileAnswer(std::make_shared<ravik::FolderItem>(extra.path()));
    answerAsk(QStringLiteral("/extra"), &asked);
    local->BoxData()->SelectedRowIndex(-1);
    choose(*local, QStringLiteral("Create Mount"));
    EXPECT_EQ(asked, QStringLiteral("Create a mount in ") + extra.path() + QStringLiteral("|newMount"));
    EXPECT_EQ(shown(*local), QStringList({"extra/", "m/"}));
    EXPECT_EQ(StorageMountRoots::Kept(), QStringList({extra.path()}));
    // The configuration holds the mount under "extra", without the slash that was typed, and its
    // value is the picked folder's path.
    EXPECT_EQ(static_cast<std::string>(engine.global(":drv.fs.cfg.mounts.extra")), extra.path().toStdString());

    // Removing asks, and drops the saved mount; it stays in use until the
    // engine starts again.
    answerBox(true);
    reach(*local, {}, QStringLiteral("/extra"));
    choose(*local, QStringLiteral("Remove Mount"));
    EXPECT_FALSE(engine.global(":drv.fs.cfg.mounts").contains("extra"));
    // The configuration entry is already gone, yet the row remains because the listing comes from
    // the mounts in use.
    EXPECT_EQ(shown(*local), QStringList({"extra/", "m/"}));
    // Removing the mount is not relied on to drop the kept root, so it is taken out here and does
    // not stay behind in the preferences.
    StorageMountRoots::Forget(extra.path());
    EXPECT_TRUE(messageBoxes().isEmpty());
}

TEST_F(StoragePaneTest, OnTheDesktopsEngineOperationsRunAtOnceAndAFailureListsNothing)
{
    auto pane = open(QStringLiteral("home_desktop"));
    reach(*pane, {"/m"}, QStringLiteral("/m/docs"));

    // A folder that still holds entries is not removed.
    answerBox(true);
    choose(*pane, QStringLiteral("Delete Directory"));
    // docs holds a.txt and inner, so the driver refuses. The message names driver and device,
    // unlike the one for an error reply, which names the command.
    EXPECT_EQ(messageBoxes(),
              QStringList({"The storage driver fs failed on device home_desktop:\rError removing directory"}));
    EXPECT_TRUE(QDir(mount.filePath(QStringLiteral("docs/inner"))).exists());

    // The default name makes "newFolder", a typed one with quotes is taken
    // as it is; the changed folder is listed at once.
    answerAsk(QStringLiteral("newFolder"));
    choose(*pane, QStringLiteral("Create Directory"));
    answerAsk(QStringLiteral("q\"uote"));
    // The second folder also lands in docs, so the selection has to survive the new listing that
    // follows the first.
    choose(*pane, QStringLiteral("Create Directory"));
    EXPECT_TRUE(QDir(mount.filePath(QStringLiteral("docs/newFolder"))).exists());
    EXPECT_TRUE(QDir(mount.filePath(QStringLiteral("docs/q\"uote"))).exists());
    reach(*pane, {"/m/docs"}, {});
    EXPECT_EQ(shown(*pane), QStringList({"m/", "  docs/", "    a.txt", "    inner/", "    newFolder/", "    q\"uote/",
                                         "  top.txt"}));
    EXPECT_TRUE(root->sent.empty());
    // The one message is the refused deletion from the start; both creations passed without any.
    EXPECT_EQ(messageBoxes().size(), 1);
}

TEST_F(StoragePaneTest, DoublePressesToggleFoldersAndDownloadFilesAndADraggedRowCarriesItsPath)
{
    auto pane = openRemote();
    reach(*pane, {}, QStringLiteral("/m"));
    // The same call opens the folder the first time and closes it the second, going by the row's
    // present state.
    pane->BoxData_DoublePressed();
    EXPECT_EQ(shown(*pane), QStringList({"m/", "  docs/", "  top.txt"}));
    pane->BoxData_DoublePressed();
    EXPECT_EQ(shown(*pane), QStringList({"m/"}));
    EXPECT_TRUE(root->sent.empty());

    reach(*pane, {"/m"}, QStringLiteral("/m/top.txt"));
    ravik::DragItem dragged;
    EXPECT_TRUE(pane->BoxData_DragRow(dragged, rowOf(*pane, "/m/top.txt")));
    // The drag carries the path as text and no file. Such a text dropped back on the list is not
    // taken for an upload.
    EXPECT_EQ(dragged.Text(), QStringLiteral("/m/top.txt"));

    pane->BoxData_DoublePressed();
    ASSERT_EQ(sentCommands(), QStringList({"read"}));
    RI20::Value& sent = *root->sent.back().copy;
    EXPECT_EQ(sentText(sent, "pathParent"), QStringLiteral("/m"));
    EXPECT_EQ(sentText(sent, "name"), QStringLiteral("top.txt"));
    EXPECT_EQ(sentText(sent, "offset"), QStringLiteral("0"));
    EXPECT_EQ(sentText(sent, "size"), QStringLiteral("2048"));
    // The path is written into the script as a literal, but offset, size and end mark are fields
    // of the message that the script reads through me. The first request starts at offset 0 and
    // asks for 2048.
    EXPECT_NE(sent.Subscript(rvk::Variant("onReceive"))->toText().find(
                  "me.result = drv.fs.read(\"/m/top.txt\",me.offset,me.size,me.eof)"),
              std::string::npos);

    // A second download from the same device waits for the first.
    pane->Cmd_Download(QStringLiteral("/m/docs/a.txt"), Ctrl_Storage::ChunkSize);
    EXPECT_EQ(root->sent.size(), 1u);
    EXPECT_EQ(messageBoxes(), QStringList({"A download from lab_esp is still running; /m/docs/a.txt was not downloaded."}));
}

TEST_F(StoragePaneTest, AvailableCommandsAsksTheDeviceAndItsReplyEnablesTheButtonAgain)
{
    auto pane = openRemote();
    ravik::DesktopMenuItem item(QStringLiteral("Available Commands"));
    pane->MenuFunctions_Action(item);
    ASSERT_EQ(sentCommands(), QStringList({"GetConfig"}));
    // The button stays disabled while the request is under way, so it cannot be sent twice. A
    // GetConfig reply without any fields is enough to enable it again.
    EXPECT_FALSE(pane->btnFunctions()->Enabled());
    handTo(pane, reply(root->sent.back().id, "GetConfig"));
    EXPECT_TRUE(pane->btnFunctions()->Enabled());
}

TEST_F(StoragePaneTest, ADriverNameThatIsNoPlainNameNeverReachesScript)
{
    // The pane is built by hand because open() always sets the driver name to fs.
    auto pane = std::make_shared<Ctrl_Storage>();
    pane->deviceName = QStringLiteral("lab_esp");
    // The name stands unquoted in the script, as in drv.fs.readDir, so a semicolon would end that
    // command and begin another. The pane reports the name and sends nothing, not even the listing
    // on opening.
    pane->driverName = QStringLiteral("fs;drv.sys.reset()");
    pane->EmbedWithin(*window, 0, 0, pane->Width(), pane->Height());
    EXPECT_TRUE(root->sent.empty());
    EXPECT_EQ(messageBoxes(), QStringList({"The driver name \"fs;drv.sys.reset()\" cannot be used in a command"}));
}

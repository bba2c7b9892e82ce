// The Wi-Fi pane over an engine in this process (sends captured, replies
// made by the test): the scan and its wheel, the connect request with the
// network's name and password as literals, the password kept in the
// credential store and offered again, the replies, and the signal bars.

#include "designer/panes/Ctrl_Wifi.h"

#include "designer/monitor/winRecorder.h"
#include "designer/panes/WifiPasswords.h"
#include "designer/prefs/CiPrefs.h"
#include "ravik/core/CredentialStore.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/FolderItem.h"
#include "ravik/host/QtHost.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopProgressWheel.h"
#include "ravik/ui/DesktopTextArea.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/panes/PaneSideFixture.h"
#include "tests/support/qt/Screenshot.h"

#include <QFile>
#include <QTemporaryDir>

// Checks the Wi-Fi pane as a sender of script requests and a reader of their replies. Nothing
// answers by itself: a choice in the pane puts a request into root->sent, and the test hands back
// a reply carrying that request's id through Event_MessageReceived. The usual path is scan, reply,
// select a network, type a password, connect, and selecting must come before typing because it
// overwrites the password field. Passwords end up in the credential store, which the tests read
// directly, and the last tests also cover the preferences and the recorder.
class WifiPaneTest : public PaneSideTest {
protected:
    // The mirrored driver has the same device, name and id, 8195, that open gives to the pane, so
    // it has to exist before a pane is opened.
    WifiPaneTest() { mirroredDriver("lab_esp", "wifi", 8195, true, true); }

    // Another driver name changes the name alone; type, id and device stay those of the mirrored
    // driver. One test uses this to put script into the name.
    std::shared_ptr<Ctrl_Wifi> open(QString const& driver = QStringLiteral("wifi"))
    {
        auto pane = std::make_shared<Ctrl_Wifi>();
        pane->driverID = 8195;
        pane->driverType = QStringLiteral("wifi");
        pane->deviceName = QStringLiteral("lab_esp");
        pane->driverName = driver;
        pane->EmbedWithin(*window, 0, 0, pane->Width(), pane->Height());
        return pane;
    }
    static void choose(Ctrl_Wifi& pane, QString const& entry)
    {
        ravik::DesktopMenuItem item(entry);
        pane.MenuFunctions_Action(item);
    }
    // The device's scan result: networks and levels in this order.
    static std::shared_ptr<RI20::Value> networks(std::initializer_list<std::pair<char const*, std::int64_t>> found)
    {
        auto map = std::make_shared<RI20::Value>();
        // Making the value a map first matters for an empty list of networks: the reply then holds
        // an empty map and not a value without a type.
        map->Reset(qv2core::V_MAP);
        for (auto const& [name, level] : found)
            map->Subscript(rvk::Variant(name), value(rvk::Variant(level)));
        return map;
    }
    static QString onReceive(RI20::Value& sent)
    {
        // The printed script, its line breaks and indents taken out.
        return QString::fromStdString(sent.Subscript(rvk::Variant("onReceive"))->toText()).remove('\n').remove('\t');
    }
    static QStringList boxes()
    {
        QStringList texts;
        for (ravik::DialogRequest const& request : ravik::Dialogs::Requests()) {
            if (request.kind == ravik::DialogRequest::Kind::Message)
                texts << request.text;
        }
        return texts;
    }
};

TEST_F(WifiPaneTest, ScanEmptiesTheListShowsTheWheelAndTheReplyFillsItInTheDevicesOrder)
{
    auto pane = open();
    EXPECT_FALSE(pane->btnWait()->Visible());
    EXPECT_FALSE(pane->BoxData()->HasHeader());
    QStringList entries;
    for (int n = 0; n < pane->btnFunctions()->Menu()->Count(); ++n)
        entries << pane->btnFunctions()->Menu()->MenuAt(n)->Text();
    EXPECT_EQ(entries, (QStringList{"Connect", "Disconnect", "Scan", "-", "Available Commands"}));

    auto values = std::make_shared<ravik::Dictionary>();
    values->Value(ravik::Variant(QStringLiteral("ssid")), ravik::Variant(QStringLiteral("home")));
    values->Value(ravik::Variant(QStringLiteral("rssi")), ravik::Variant(std::int64_t(-45)));
    values->Value(ravik::Variant(QStringLiteral("channel")), ravik::Variant(std::int64_t(6)));
    pane->Update(values);
    // Driver values sort by their text: "-45" < "6" < "home".
    EXPECT_EQ(rows(*pane->BoxData()), (QStringList{"rssi=-45", "channel=6", "ssid=home"}));

    // The menu shows "Scan" but the choice is given in lower case: the pane accepts it all the
    // same and sends the command as "Scan".
    choose(*pane, QStringLiteral("scan"));
    EXPECT_EQ(pane->BoxData()->RowCount(), 0);
    EXPECT_TRUE(pane->btnWait()->Visible());
    ASSERT_EQ(sentCommands(), QStringList{"Scan"});
    EXPECT_EQ(onReceive(*root->sent[0].copy), QStringLiteral("{me.result = drv.wifi.scan(false);}"));
    // The pane's device is "lab_esp", while the request names the receiver's device as "esp"
    // alone.
    EXPECT_EQ(sentText(*root->sent[0].copy, ":receiver.device"), QStringLiteral("esp"));

    // A reply to the driver's own "scan" (a sub-menu command) fills nothing.
    root->Event_MessageReceived(reply(root->sent[0].id, "scan", {{"result", networks({{"Other", -50}})}}));
    // Replies are told apart by exact case: "scan" with the right id is still not the pane's own
    // "Scan", so the wheel goes on turning.
    EXPECT_EQ(pane->BoxData()->RowCount(), 0);
    EXPECT_TRUE(pane->btnWait()->Visible());

    root->Event_MessageReceived(reply(root->sent[0].id, "Scan", {{"result", networks({{"Zeta", -80}, {"Alpha", -45}})}}));
    QStringList const shown = rows(*pane->BoxData());
    EXPECT_EQ(shown.size(), 2);
    // The rows are looked up by content, so this check holds whichever of the two networks comes
    // first.
    EXPECT_TRUE(shown.contains("Zeta=-80") && shown.contains("Alpha=-45")) << shown.join(' ').toStdString();
    EXPECT_FALSE(pane->btnWait()->Visible());
    EXPECT_EQ(pane->BoxData()->ColumnWidths(), QStringLiteral("130"));
    qvtest::screenshot(pane->widget(), QStringLiteral("wifi-pane-scan"));
    // Values that keep coming leave the networks listed; opening the driver
    // again shows its values.
    pane->Refresh(values);
    // The two calls differ: Refresh with the same values keeps the scan result, whereas Update
    // goes back to the driver's values.
    EXPECT_EQ(rows(*pane->BoxData()), shown);
    pane->Update(values);
    EXPECT_EQ(rows(*pane->BoxData()), (QStringList{"rssi=-45", "channel=6", "ssid=home"}));

    // A scan that fails stops the wheel too; the list stays empty.
    choose(*pane, QStringLiteral("Scan"));
    // The wheel has to be seen running first, or its being hidden after the reply would prove
    // nothing.
    ASSERT_TRUE(pane->btnWait()->Visible());
    root->Event_MessageReceived(reply(root->sent[1].id, "Scan", {{"result", RI20::Value::Error(2, "scan failed")}}));
    EXPECT_FALSE(pane->btnWait()->Visible());
    EXPECT_EQ(pane->BoxData()->RowCount(), 0);

    // An empty map lists nothing and stops the wheel.
    choose(*pane, QStringLiteral("Scan"));
    // The list of sent requests is not cleared in this test, so the third scan is at index 2.
    root->Event_MessageReceived(reply(root->sent[2].id, "Scan", {{"result", networks({})}}));
    EXPECT_EQ(pane->BoxData()->RowCount(), 0);
    EXPECT_FALSE(pane->btnWait()->Visible());
}

TEST_F(WifiPaneTest, ConnectSendsNameAndPasswordAsLiteralsAndKeepsThePasswordInTheStoreOnly)
{
    auto pane = open();
    choose(*pane, QStringLiteral("Scan"));
    root->Event_MessageReceived(
        reply(root->sent[0].id, "Scan", {{"result", networks({{"a\"b\\c", -60}, {"open", -70}})}}));
    // Clearing drops the scan request, so the first connect below is at index 0.
    root->sent.clear();

    // Without a selection nothing is stored and nothing sent.
    pane->fldPassword()->Text(QStringLiteral("typed"));
    choose(*pane, QStringLiteral("Connect"));
    EXPECT_TRUE(root->sent.empty());
    // The result tests as false when the account has no entry at all. Further down the same
    // account holds an empty password, which is a different outcome.
    EXPECT_FALSE(ravik::CredentialStore::Read(WifiPasswords::Account(QStringLiteral("open"))));

    // The row is looked up and not assumed, since the test does not rely on the order of the two
    // networks.
    int const quoted = pane->BoxData()->CellTextAt(0, 0) == "a\"b\\c" ? 0 : 1;
    pane->BoxData()->SelectedRowIndex(quoted);
    // Selecting replaces the text "typed" from above, so a password entered for one network is not
    // carried over to another.
    EXPECT_EQ(pane->fldPassword()->Text(), QString()) << "no password is stored for the network";
    pane->fldPassword()->Text(QStringLiteral("p\"w\\"));
    choose(*pane, QStringLiteral("Connect"));
    ASSERT_EQ(sentCommands(), QStringList{"Connect"});
    EXPECT_EQ(onReceive(*root->sent[0].copy),
              QStringLiteral(R"({me.result = drv.wifi.connect("a\"b\\c","p\"w\\");})"));
    // The store holds the password as typed, without the escapes used in the script.
    EXPECT_EQ(ravik::CredentialStore::Read(WifiPasswords::Account(QStringLiteral("a\"b\\c"))), QStringLiteral("p\"w\\"));
    EXPECT_FALSE(prefs.store->values.contains(ravik::caseKey(QStringLiteral("a\"b\\c"))));

    // An empty password is sent as "" and stored as such.
    pane->BoxData()->SelectedRowIndex(1 - quoted);
    pane->fldPassword()->Text(QString());
    choose(*pane, QStringLiteral("Connect"));
    EXPECT_TRUE(onReceive(*root->sent[1].copy).endsWith(QStringLiteral(R"(.connect("open","");})")));
    // Being equal to an empty text is more than having no entry: the account that read as false
    // above now exists.
    EXPECT_EQ(ravik::CredentialStore::Read(WifiPasswords::Account(QStringLiteral("open"))), QString());

    // Selecting the network again offers the password used.
    pane->BoxData()->SelectedRowIndex(quoted);
    EXPECT_EQ(pane->fldPassword()->Text(), QStringLiteral("p\"w\\"));

    // The replies: true and any other result connect, false does not.
    root->Event_MessageReceived(reply(root->sent[0].id, "Connect", {{"result", value(rvk::Variant(true))}}));
    // The same request is answered a second time, and a result that is a text counts as connected
    // too.
    root->Event_MessageReceived(reply(root->sent[0].id, "Connect", {{"result", text("joined")}}));
    root->Event_MessageReceived(reply(root->sent[1].id, "Connect", {{"result", value(rvk::Variant(false))}}));
    EXPECT_EQ(boxes(), (QStringList{"Connected", "Connected", "Connection failed"}));

    choose(*pane, QStringLiteral("Disconnect"));
    // Index 2 follows the two connects sent since the list was cleared.
    EXPECT_EQ(onReceive(*root->sent[2].copy), QStringLiteral("{me.result = drv.wifi.disconnect();}"));
    EXPECT_EQ(sentText(*root->sent[2].copy, "cmd"), QStringLiteral("Disconnect"));
}

TEST_F(WifiPaneTest, ADriverNameThatIsNoPlainNameSendsNothing)
{
    // The driver's name becomes part of the script, as in drv.wifi.scan, so a semicolon in it
    // would add a second statement to the request.
    auto pane = open(QStringLiteral("wifi;drv.sys.reset()"));
    choose(*pane, QStringLiteral("Scan"));
    EXPECT_TRUE(root->sent.empty());
    // The refusal comes before the wheel is started; otherwise it would keep turning, as no reply
    // can arrive.
    EXPECT_FALSE(pane->btnWait()->Visible());
    EXPECT_EQ(boxes().size(), 1);
}

TEST_F(WifiPaneTest, SignalBarsFollowTheLevelsTextAndTheCellsWidth)
{
    struct Case {
        char const* text;
        int width;
        double bar; // -1: the list's own background
    };
    // The expected bars fit this rule: drop the sign, scale the level by width / 127, take it from
    // the width and multiply by 1.5. For "-67" at 127 that is (127 - 67) * 1.5 = 90, and "6" gives
    // 121 * 1.5 = 181.5. At width 100 the difference is about 47.2 but 70.5 is 1.5 * 47, so a
    // whole number is used. "-200" stops at 0, "-45x" counts as 45, and zero, a fraction or plain
    // text gives no bar.
    Case const cases[] = {{"-67", 127, 90},  {"-67", 100, 70.5}, {"-127", 127, 0}, {"-200", 127, 0},
                          {"0", 127, -1},    {"-67.25", 127, -1}, {"text", 127, -1}, {"6", 127, 181.5},
                          {"-45x", 127, 123}, {"", 127, -1}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(Ctrl_Wifi::SignalBarWidth(QString::fromLatin1(c.text), c.width), c.bar);
    }
}

TEST_F(WifiPaneTest, TheIconTogglesThePasswordsMasking)
{
    auto pane = open();
    EXPECT_TRUE(pane->fldPassword()->Password());
    // One mouse press is enough to switch, without a release, and a second press brings the
    // masking back.
    pane->fldIcon()->MouseDown.Raise(*pane->fldIcon(), 3, 3);
    EXPECT_FALSE(pane->fldPassword()->Password());
    pane->fldIcon()->MouseDown.Raise(*pane->fldIcon(), 3, 3);
    EXPECT_TRUE(pane->fldPassword()->Password());
}

// Older versions kept a network's password in the preferences file under
// the network's name.
TEST_F(WifiPaneTest, AnOlderPasswordMovesFromThePreferencesButTheApplicationsOwnKeysStay)
{
    QTemporaryDir dir;
    auto file = std::make_shared<CiPrefs>(std::make_shared<ravik::FolderItem>(dir.filePath(QStringLiteral("prefs.json"))), false, QString());
    ASSERT_TRUE(file->Run());
    // This makes HelpSite one of the application's own settings, so a network of that name is
    // turned away below. GoogleApiKey is protected although this test does not register it.
    file->Module_AddTextField(QStringLiteral("System"), QStringLiteral("Help"), QStringLiteral("HelpSite"));
    file->SetString(QStringLiteral("HomeNet"), QStringLiteral("old secret"));
    file->SetString(QStringLiteral("HelpSite"), QStringLiteral("https://help.example"));
    file->SetString(QStringLiteral("GoogleApiKey"), QStringLiteral("map key"));
    // WifiPasswords is given just a network's name and finds the preferences through this global,
    // so the file must be put in place before the first read.
    Globals::Prefs = file;

    EXPECT_EQ(WifiPasswords::Read(QStringLiteral("HomeNet")), QStringLiteral("old secret"));
    EXPECT_EQ(ravik::CredentialStore::Read(WifiPasswords::Account(QStringLiteral("HomeNet"))), QStringLiteral("old secret"));
    // The answer is an empty text and not the default passed in: the old entry has been emptied.
    EXPECT_EQ(file->GetString(QStringLiteral("HomeNet"), QStringLiteral("<none>")), QString());
    // The file is read from disk as well, to show that the old password is gone there and not only
    // from memory.
    QFile written(dir.filePath(QStringLiteral("prefs.json")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_FALSE(written.readAll().contains("old secret"));

    // Networks named like the application's own preferences read nothing
    // and leave them as they were.
    EXPECT_EQ(WifiPasswords::Read(QStringLiteral("HelpSite")), QString());
    // The case differs from GoogleApiKey on purpose: the comparison with the application's keys
    // ignores it.
    EXPECT_EQ(WifiPasswords::Read(QStringLiteral("googleapikey")), QString());
    EXPECT_EQ(file->GetString(QStringLiteral("HelpSite"), {}), QStringLiteral("https://help.example"));
    EXPECT_EQ(file->GetString(QStringLiteral("GoogleApiKey"), {}), QStringLiteral("map key"));

    // A network's password never replaces the map key of that name.
    WifiPasswords::Write(QStringLiteral("GoogleApiKey"), QStringLiteral("wifi pass"));
    EXPECT_EQ(file->GetString(QStringLiteral("GoogleApiKey"), {}), QStringLiteral("map key"));
    // The global outlives this test's local preferences, whose directory is deleted at the end, so
    // the fixture's store is put back.
    Globals::Prefs = prefs.store;
}

TEST_F(WifiPaneTest, TheRecorderShowsTheConnectRequestWithThePasswordMasked)
{
    auto pane = open();
    choose(*pane, QStringLiteral("Scan"));
    root->Event_MessageReceived(reply(root->sent[0].id, "Scan", {{"result", networks({{"home", -60}})}}));
    pane->BoxData()->SelectedRowIndex(0);
    // The comma and the quotes are there to test the masking: if it ended at the first of them,
    // the rest of the password would remain visible.
    pane->fldPassword()->Text(QStringLiteral("s3cr3t,\"x\""));
    choose(*pane, QStringLiteral("Connect"));
    ASSERT_EQ(root->sent.size(), 2u);
    // The request itself carries the password.
    EXPECT_TRUE(onReceive(*root->sent[1].copy).contains(QStringLiteral("s3cr3t")));

    auto recorder = ravik::DesktopWindow::Implicit<winRecorder>();
    recorder->Add(root->sent[1].message, true);
    recorder->BoxQVM()->SelectedRowIndex(0);
    ravik::DesktopListBox& tree = *recorder->BoxMessage();
    QStringList shown;
    for (int row = 0; row < tree.RowCount(); ++row) {
        // The text field follows the selected row, so each row is selected in turn to gather what
        // both columns and the field show.
        tree.SelectedRowIndex(row);
        shown << tree.CellTextAt(row, 0) + "|" + tree.CellTextAt(row, 1) + "|" + recorder->fldText()->Text();
    }
    QString const all = shown.join('\n');
    EXPECT_FALSE(all.contains(QStringLiteral("s3cr3t"))) << all.toStdString();
    // The closing quote and bracket directly after the stars show that nothing of the password's
    // tail is left.
    EXPECT_TRUE(all.contains(QStringLiteral(R"(connect("home","****"))"))) << all.toStdString();
}

// The composer window: its layout, how the driver list prepares it, and
// opening a message stored in the value tree.

#include "tests/designer/composer/ComposerFixture.h"

#include "designer/composer/MessagePaths.h"
#include "tests/support/qt/Screenshot.h"

#include <QRect>

#include <map>

namespace {

// Where each control sits on the window's content, and how large it is.
std::map<QString, QRect> placesOf(winMessenger& window)
{
    std::map<QString, QRect> places;
    window.ForEachControl([&](ravik::DesktopUIControl& control) {
        QWidget* widget = control.widget();
        places[control.Name()] = QRect(widget->mapTo(window.surface(), QPoint(0, 0)) - window.surfaceOrigin(),
                                       widget->size());
    });
    return places;
}

} // namespace

TEST_F(ComposerTest, TheWindowIsLaidOutAt522By505AndResizingMovesNothing)
{
    ASSERT_TRUE(started);
    auto window = composer(local(), "mqtt");
    qvtest::flushEvents();
    EXPECT_EQ(window->Title(), "Messenger");
    EXPECT_EQ(window->Width(), 522);
    EXPECT_EQ(window->Height(), 505);
    EXPECT_EQ(window->MinimumWidth(), 300);
    EXPECT_EQ(window->MinimumHeight(), 150);
    EXPECT_TRUE(window->Resizeable());
    EXPECT_FALSE(window->HasFullScreenButton());
    EXPECT_FALSE(window->HasBackgroundColor());

    struct Place {
        char const* name;
        QRect place;
    };
    Place const table[] = {
        {"GroupBox1", {20, 9, 216, 147}},     {"Label1", {40, 71, 100, 20}},        {"Label3", {40, 95, 100, 20}},
        {"Label4", {40, 119, 100, 20}},       {"fldUser", {91, 71, 128, 20}},       {"fldProject", {91, 95, 128, 20}},
        {"fldDevice", {91, 119, 128, 20}},    {"Label7", {40, 34, 100, 20}},        {"Separator1", {40, 54, 176, 20}},
        {"popDeviceOnline", {91, 35, 128, 20}}, {"GroupBox2", {248, 9, 254, 91}},   {"Label5", {268, 59, 100, 20}},
        {"fldCmd", {387, 35, 97, 22}},        {"Label2", {268, 35, 100, 20}},       {"fldDriver", {386, 59, 96, 20}},
        {"Label6", {20, 434, 100, 20}},       {"btnSaveMessage", {422, 465, 80, 20}}, {"TabPanel1", {20, 161, 482, 260}},
        {"fldOnReceive", {40, 199, 442, 202}}, {"fldOnResponse", {40, 199, 442, 202}}, {"fldOnSend", {40, 199, 442, 202}},
        {"btnSendMessage", {20, 465, 80, 20}}, {"fldMessagePath", {110, 433, 300, 22}}, {"btnOpenMessage", {422, 433, 80, 20}},
        {"btnSaveAs", {330, 466, 80, 20}},
    };
    std::map<QString, QRect> const places = placesOf(*window);
    EXPECT_EQ(places.size(), std::size(table));
    for (Place const& p : table) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(places.count(p.name));
        EXPECT_EQ(places.at(p.name), p.place);
    }

    // Each script area on its own page, the first page showing.
    EXPECT_EQ(window->TabPanel1()->TabCount(), 3);
    std::shared_ptr<ravik::DesktopTextArea> const areas[] = {window->fldOnSend(), window->fldOnReceive(),
                                                             window->fldOnResponse()};
    char const* const captions[] = {"onSend", "onReceive", "onResponse"};
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(window->TabPanel1()->Caption(page), captions[page]);
        auto const& controls = window->TabPanel1()->Panel(page).Controls();
        ASSERT_EQ(controls.size(), 1u);
        EXPECT_EQ(controls[0], areas[page]);
        EXPECT_FALSE(areas[page]->AllowTabs());
    }
    EXPECT_EQ(window->TabPanel1()->SelectedPanelIndex(), 0);
    EXPECT_TRUE(window->fldOnSend()->widget()->isVisible());
    EXPECT_FALSE(window->fldOnReceive()->widget()->isVisible());
    EXPECT_EQ(window->TabPanel1()->Tooltip().split('\n'),
              QStringList({"OnSend = execute before sender send", "OnReceive = execute when destination receives",
                           "OnResponse = execute when sender receives"}));

    // What the window shows at first.
    EXPECT_EQ(window->GroupBox1()->Caption(), "Message to device");
    EXPECT_EQ(window->GroupBox2()->Caption(), "Message Config");
    EXPECT_EQ(window->fldMessagePath()->Text(), ":home.smsg.user.TEST");
    EXPECT_EQ(window->btnSendMessage()->Caption(), "Send");
    EXPECT_EQ(window->btnOpenMessage()->Caption(), "Open");
    EXPECT_EQ(window->btnSaveMessage()->Caption(), "Save");
    EXPECT_EQ(window->btnSaveAs()->Caption(), "Save As");
    for (auto const& box : {window->fldUser(), window->fldProject(), window->fldDevice(), window->fldDriver()}) {
        EXPECT_TRUE(box->Text().isEmpty());
        EXPECT_EQ(box->RowCount(), 0);
    }

    for (QSize const size : {QSize(300, 150), QSize(1200, 900)}) {
        window->Width(size.width());
        window->Height(size.height());
        qvtest::flushEvents();
        EXPECT_EQ(placesOf(*window), places) << size.width() << "x" << size.height();
    }
}

TEST_F(ComposerTest, InitNewPreparesModeDeviceAndDriverPathAndKeepsWhatWasTyped)
{
    ASSERT_TRUE(started);
    seedMirror();
    auto window = composer("lab_esp1", "led");
    EXPECT_EQ(window->messageEditType, "New");
    EXPECT_EQ(window->deviceName, "lab_esp1");
    EXPECT_EQ(window->driverName, "led");
    EXPECT_EQ(window->pathDrivers, ":dev.lab_esp1.drv");
    EXPECT_EQ(window->popDeviceOnline()->SelectedRowIndex(), -1);

    window->fldCmd()->Text("typed");
    window->fldOnReceive()->Text("x = 1;");
    // The command again, for the local device in other letter case: the
    // same window, prepared anew, with the texts kept.
    auto again = composer(local().toUpper(), "mqtt");
    EXPECT_EQ(again, window);
    EXPECT_EQ(window->pathDrivers, ":drv.");
    EXPECT_EQ(window->driverName, "mqtt");
    EXPECT_EQ(window->fldCmd()->Text(), "typed");
    EXPECT_EQ(window->fldOnReceive()->Text(), "x = 1;");

    // An empty path leaves everything as it was.
    window->Init_Event("lab_esp2", "relay", {});
    EXPECT_EQ(window->messageEditType, "New");
    EXPECT_EQ(window->deviceName, local().toUpper());
    EXPECT_TRUE(window->btnOpenMessage()->Enabled());

    // The event mode opens the stored message and chooses its device; the
    // Open button stays disabled for the window's life.
    window->Init_Event(local(), "mqtt", ":home.smsg.GetConfig");
    EXPECT_EQ(window->messageEditType, "Event");
    EXPECT_EQ(window->fldCmd()->Text(), "GetConfig");
    EXPECT_EQ(window->fldDriver()->Text(), "mqtt");
    EXPECT_FALSE(window->btnOpenMessage()->Enabled());
    window->Init_New(local(), "mqtt");
    EXPECT_FALSE(window->btnOpenMessage()->Enabled());

    // Closed, the next use makes a fresh window.
    window->Close();
    qvtest::flushEvents();
    auto fresh = composer(local(), "mqtt");
    EXPECT_NE(fresh, window);
    EXPECT_TRUE(fresh->fldCmd()->Text().isEmpty());
    EXPECT_TRUE(fresh->btnOpenMessage()->Enabled());
    EXPECT_TRUE(fresh->MenuAction("FileClose"));
    EXPECT_TRUE(fresh->IsClosed());
}

TEST_F(ComposerTest, OpenShowsAStoredMessageAndCreatesNothingOnAWrongPath)
{
    ASSERT_TRUE(started);
    auto window = composer(local(), "mqtt");
    QStringList const homeBefore = keysAt({"home", "smsg"});

    // The initial path holds nothing: the command field shows its last part.
    std::size_t shown = shownCount();
    window->btnOpenMessage()->Press();
    EXPECT_EQ(window->fldCmd()->Text(), "TEST");
    EXPECT_EQ(shownSince(shown), "Message Path wrong");
    EXPECT_EQ(keysAt({"home", "smsg"}), homeBefore);
    EXPECT_FALSE(Globals::qvGlobals->Contains(rvk::Variant(":home.smsg.user")));

    struct Case {
        char const* path;
        char const* cmd;
        bool wrong;
    } const cases[] = {
        {"TEST", "TEST", true},
        {":home.smsg.nothing.", "", true},
        {":drv.sys.cfg.device", "device", true}, // a text, no map
        {"", "", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        window->fldMessagePath()->Text(c.path);
        shown = shownCount();
        window->Cmd_OpenMessage();
        EXPECT_EQ(window->fldCmd()->Text(), c.cmd);
        EXPECT_EQ(shownSince(shown), c.wrong ? "Message Path wrong" : "");
    }
    EXPECT_EQ(keysAt({"home", "smsg"}), homeBefore);
    EXPECT_FALSE(Globals::qvGlobals->Contains(rvk::Variant(":home.smsg.nothing")));

    // The standard message: its scripts and receiver; an entry holding
    // nothing (its onSend) empties the area.
    window->fldOnSend()->Text("kept?");
    window->fldUser()->Text("someone");
    window->fldMessagePath()->Text(":home.smsg.GetConfig");
    shown = shownCount();
    window->btnOpenMessage()->Press();
    EXPECT_EQ(shownSince(shown), "");
    EXPECT_EQ(window->fldCmd()->Text(), "GetConfig");
    EXPECT_TRUE(window->fldOnReceive()->Text().contains("me.drv[me.driver] = drv[me.driver];"));
    EXPECT_TRUE(window->fldOnResponse()->Text().contains("dev[h].drvList = me.dl;"));
    EXPECT_EQ(window->fldOnSend()->Text(), "");
    EXPECT_EQ(window->fldUser()->Text(), "");
    EXPECT_EQ(window->fldDevice()->Text(), "newDevice");

    // A map with scripts and no receiver, without onSend: only the two
    // scripts change, looked up without regard to letter case.
    Globals::qvGlobals->Subscript(rvk::Variant(":home.smsg.user.partial.ONRECEIVE"),
                                  std::make_shared<RI20::Value>(rvk::Variant("received")));
    Globals::qvGlobals->Subscript(rvk::Variant(":home.smsg.user.partial.onResponse"),
                                  std::make_shared<RI20::Value>(rvk::Variant("answered")));
    window->fldOnSend()->Text("send stays");
    window->fldUser()->Text("anna");
    window->fldMessagePath()->Text(":home.smsg.user.partial");
    window->Cmd_OpenMessage();
    EXPECT_EQ(window->fldCmd()->Text(), "partial");
    EXPECT_EQ(window->fldOnReceive()->Text(), "received");
    EXPECT_EQ(window->fldOnResponse()->Text(), "answered");
    EXPECT_EQ(window->fldOnSend()->Text(), "send stays");
    EXPECT_EQ(window->fldUser()->Text(), "anna");
}

TEST_F(ComposerTest, LastFieldAndThePathRulesOfStoring)
{
    struct Field {
        char const* path;
        char const* last;
    } const fields[] = {{"TEST", "TEST"}, {":a.b.", ""}, {":home.smsg.user.TEST", "TEST"}, {"", ""}};
    for (Field const& f : fields)
        EXPECT_EQ(MessagePaths::LastField(f.path), f.last) << f.path;

    EXPECT_TRUE(MessagePaths::IsSystemDataPath(":HOME.SMSG.x"));
    EXPECT_TRUE(MessagePaths::IsSystemDataPath(":home.smsgX"));
    EXPECT_FALSE(MessagePaths::IsSystemDataPath(":home.sms"));
    EXPECT_FALSE(MessagePaths::IsSystemDataPath(""));
    EXPECT_EQ(MessagePaths::SystemDataPath(":HOME.SMSG.User.x"), ":home.smsg.User.x");
    EXPECT_TRUE(MessagePaths::IsWholeSystemData(":home.smsg."));
    EXPECT_TRUE(MessagePaths::IsDevicePath(":DEV.x"));
    EXPECT_FALSE(MessagePaths::IsDevicePath(":dev"));

    struct Local {
        char const* path;
        bool accepted;
    } const locals[] = {{":drv.led.cfg.evt", true},    {":drv.led.cfg.a.b.", true}, {":drv.led.cfg", false},
                        {":drv.led.cfg.", false},      {":drv.led.evt.x", false},   {":drv.adc.cfg.x", false},
                        {":DRV.led.cfg.x", false},     {"drv.led.cfg.x", false},    {":drv.led.cfg..x", false},
                        {"", false}};
    for (Local const& l : locals) {
        MessagePaths::EventPlace const place = MessagePaths::LocalEvent(l.path, "led");
        EXPECT_EQ(place.refusal.isEmpty(), l.accepted) << l.path;
        if (!l.accepted) {
            EXPECT_TRUE(place.refusal.contains(":drv.led.cfg")) << place.refusal.toStdString();
        }
    }

    struct Device {
        char const* path;
        char const* stored; // nullptr: refused
        char const* says;
    } const devices[] = {
        {":dev.lab_esp1.drv.led.cfg.evt", "drv.led.cfg.evt", ""},
        {":DEV.lab_esp1.drv.led.cfg.a.b.", "drv.led.cfg.a.b", ""},
        {":dev.lab_esp1.drv.led.cfg", nullptr, ":dev.lab_esp1.drv.led.cfg"},
        {":dev.lab_esp1.drv.led.var.x", nullptr, ":dev.lab_esp1.drv.led.cfg"},
        {":dev.lab_esp1.drv.adc1.cfg.x", nullptr, "driver led, not of adc1"},
        {":dev.lab_esp1.drv.led.cfg.x;drv.sys.reset()", nullptr, "no plain name"},
        {":dev.lab_esp1.drv.led.cfg.a b", nullptr, "no plain name"},
        {":dev.lab-esp1.drv.led.cfg.x", nullptr, "no plain name"},
        {":dev..drv.led.cfg.x", nullptr, "no plain name"},
    };
    for (Device const& d : devices) {
        SCOPED_TRACE(d.path);
        MessagePaths::EventPlace const place = MessagePaths::DeviceEvent(d.path, "lab_esp1", "led");
        if (d.stored) {
            EXPECT_TRUE(place.refusal.isEmpty()) << place.refusal.toStdString();
            EXPECT_EQ(place.path, d.stored);
        } else {
            EXPECT_TRUE(place.refusal.contains(d.says)) << place.refusal.toStdString();
        }
    }
    EXPECT_EQ(MessagePaths::CarrierScript("drv.led.cfg.evt", "led"), ":{drv.led.cfg.evt= me.msg; drv.led.saveConfig(); }");
}

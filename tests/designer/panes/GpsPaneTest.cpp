// The GPS pane over an engine in this process, its map fetched from a
// loopback HTTPS stand-in of the static map service (trusted through the
// test authority, named by the "StaticMapService" preference): the map's
// query, positions off the map, the missing key, the menus, the key
// question and the larger map.

#include "designer/panes/Ctrl_GPS.h"

#include "designer/catalogue/DriverCatalogue.h"
#include "designer/panes/Ctrl_USB.h"
#include "designer/panes/Ctrl_Wifi.h"
#include "designer/panes/PaneFactory.h"
#include "designer/catalogue/MapAddress.h"
#include "designer/dialogs/winAsk.h"
#include "designer/mainwindow/winQVDesigner.h"
#include "designer/viewers/winHTML.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/DesktopBevelButton.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopHTMLViewer.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/panes/PaneSideFixture.h"
#include "tests/support/Eventually.h"
#include "tests/support/ServiceFake.h"
#include "tests/support/qt/Screenshot.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>

// Runs the GPS pane against mirrored driver values and a local HTTPS service that records the
// requests for map pictures. The fixture mirrors a driver with a position, puts the picture where
// the service looks for it and points the preference to the service's port. Tests then give the
// pane positions through Update or Refresh, or choose menu entries, and wait for the viewer. What
// the pane shows is compared with the recorded requests, so both a missing and a superfluous fetch
// are noticed. A second, small fixture checks which pane class and size some driver types get.
class GpsPaneTest : public PaneSideTest {
protected:
    GpsPaneTest()
    {
        mirroredDriver("lab_esp", "gps", 8234, true, true);
        // The position also has to be in the mirror: the address of the larger map is made from
        // the globals and the two names alone, with no position handed over.
        mirror("lab_esp", {"drv", "gps", "var", "latitude"}, 47.1234);
        mirror("lab_esp", {"drv", "gps", "var", "longitude"}, 8.5);
        // The service answers every map with the same small picture.
        QDir(site.path()).mkpath(QStringLiteral("maps/api"));
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        // The format is named because the file has no suffix from which Qt could tell it.
        picture.save(site.filePath(QStringLiteral("maps/api/staticmap")), "PNG");
        prefs.store->SetString(Globals::MapServicePreference, QStringLiteral("https://localhost:%1").arg(service.port));
    }
    // The default locale and the open windows belong to the whole process, so a German locale or a
    // map window would otherwise reach the next test.
    ~GpsPaneTest() override
    {
        QLocale::setDefault(QLocale::c());
        qvtest::closeAllWindows();
    }

    std::shared_ptr<Ctrl_GPS> open()
    {
        auto pane = std::make_shared<Ctrl_GPS>();
        pane->driverID = 8234;
        pane->driverType = QStringLiteral("gps");
        pane->deviceName = QStringLiteral("lab_esp");
        pane->driverName = QStringLiteral("gps");
        pane->EmbedWithin(*window, 0, 0, pane->Width(), pane->Height());
        return pane;
    }
    // A null coordinate leaves its key out altogether, which is how a test makes a missing value
    // as opposed to an invalid one.
    static std::shared_ptr<ravik::Dictionary> position(ravik::Variant const& latitude, ravik::Variant const& longitude)
    {
        auto values = std::make_shared<ravik::Dictionary>();
        if (!latitude.IsNull())
            values->Value(ravik::Variant(QStringLiteral("latitude")), latitude);
        if (!longitude.IsNull())
            values->Value(ravik::Variant(QStringLiteral("longitude")), longitude);
        return values;
    }
    // Loading goes on in the event loop, so events are run before each look. It is also true when
    // no load was started; tests that need a fetch therefore count the requests as well.
    static bool loaded(ravik::DesktopHTMLViewer& viewer)
    {
        return qvtest::eventually([&] {
            qvtest::flushEvents();
            return !viewer.IsLoading();
        });
    }
    static QStringList menu(Ctrl_GPS& pane)
    {
        QStringList entries;
        for (int n = 0; n < pane.btnFunctions()->Menu()->Count(); ++n)
            entries << pane.btnFunctions()->Menu()->MenuAt(n)->Text();
        return entries;
    }
    // Hands the handler an item made from the text alone. The entry need not be in the current
    // menu, and its spelling may differ from the one shown there.
    static void choose(Ctrl_GPS& pane, QString const& entry)
    {
        ravik::DesktopMenuItem item(entry);
        pane.MenuFunctions_Action(item);
    }
    // Answers the key question with the text typed (nullptr: untouched) and
    // OK, noting whether the answer field was masked.
    static void answerKey(char const* typed, bool* masked = nullptr)
    {
        // The answer is queued and runs when the question opens, so this must be called before the
        // entry is chosen, and `masked` must still exist then. The cast requires the next window
        // to be a winAsk.
        ravik::Dialogs::QueueWindowAnswer([=](ravik::DesktopWindow& window) {
            auto& ask = static_cast<winAsk&>(window);
            if (masked)
                *masked = ask.fldAnswer()->Password();
            if (typed)
                ask.fldAnswer()->Text(QString::fromUtf8(typed));
            ask.btnOK()->Press();
        });
    }
    // Holds all requests since the service started; tests therefore compare totals, not
    // differences.
    std::vector<std::string> requests() const { return service.entries(); }

    // The order of these three members matters: the service takes the authority and the folder's
    // path when it is constructed, and is destroyed before either of them.
    qvtest::TrustedTestCA trust;
    QTemporaryDir site;
    qvtest::ServiceFake service{trust.ca, "http", true, {"--root", site.path().toStdString()}};
};

TEST_F(GpsPaneTest, TheMapOfThePositionIsFetchedWithPointsWhateverTheLocale)
{
    ASSERT_TRUE(service.listening);
    // German writes 47.1234 as 47,1234. In the query a comma separates latitude from longitude, so
    // a number in the locale's format would break the position.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    prefs.store->SetString(QStringLiteral("GoogleApiKey"), QStringLiteral("KEY-1"));
    auto pane = open();
    pane->Update(position(ravik::Variant(47.1234), ravik::Variant(8.5)));
    ASSERT_TRUE(loaded(*pane->HTMLViewer1()));
    EXPECT_EQ(pane->HTMLViewer1()->ImagesShown(), 1);
    ASSERT_EQ(requests().size(), 1u);
    std::string const request = requests()[0];
    EXPECT_EQ(qvtest::ServiceFake::field(request, "path"), "/maps/api/staticmap");
    // Coordinates are written with four decimals, so 8.5 becomes 8.5000.
    EXPECT_EQ(qvtest::ServiceFake::field(request, "query/center/0"), "47.1234,8.5000");
    EXPECT_EQ(qvtest::ServiceFake::field(request, "query/zoom/0"), "15");
    // The size asked for is that of the pane's viewer, 204 by 104 pixels.
    EXPECT_EQ(qvtest::ServiceFake::field(request, "query/size/0"), "204x104");
    EXPECT_EQ(qvtest::ServiceFake::field(request, "query/markers/0"), "color:blue|label:A|47.1234,8.5000");
    EXPECT_EQ(qvtest::ServiceFake::field(request, "query/key/0"), "KEY-1");
    // The list shows the driver's values.
    EXPECT_EQ(rows(*pane->BoxData()).size(), 2);
    qvtest::screenshot(pane->widget(), QStringLiteral("gps-pane-map"));

    // The key is shown nowhere.
    for (QString const& seen : {pane->HTMLViewer1()->PlainText(), ravik::DesktopWindow::Implicit<winQVDesigner>()->lblInfo()->Text()})
        EXPECT_FALSE(seen.contains(QStringLiteral("KEY-1"))) << seen.toStdString();

    // Values that keep coming fetch no map while the position stays; a
    // position that moved fetches the new one.
    pane->Refresh(position(ravik::Variant(47.1234), ravik::Variant(8.5)));
    // Checked straight after the refresh, when a fetch would still be under way. The total of two
    // requests further down confirms that this refresh made none.
    EXPECT_FALSE(pane->HTMLViewer1()->IsLoading());
    // Mirror and dictionary are moved together, as both hold the position.
    mirror("lab_esp", {"drv", "gps", "var", "latitude"}, 47.2);
    pane->Refresh(position(ravik::Variant(47.2), ravik::Variant(8.5)));
    ASSERT_TRUE(loaded(*pane->HTMLViewer1()));
    ASSERT_EQ(requests().size(), 2u);
    EXPECT_EQ(qvtest::ServiceFake::field(requests()[1], "query/center/0"), "47.2000,8.5000");
}

TEST_F(GpsPaneTest, PositionsOffTheMapShowNoValidDataAndAMissingCoordinateKeepsThePage)
{
    // With no key stored there is no map address even for a good position, and the valid cases
    // below could not be told from the others.
    prefs.store->SetString(QStringLiteral("GoogleApiKey"), QStringLiteral("KEY-1"));
    auto pane = open();
    struct Case {
        ravik::Variant latitude;
        ravik::Variant longitude;
        bool valid;
    };
    // The limits are 90 for latitude and 180 for longitude, and the limits themselves still count:
    // -90 and 180 are valid, 90.5 and -180.5 are not. Whole numbers and texts that read as a
    // number, such as "8.5", are accepted; "north" is not.
    Case const cases[] = {{ravik::Variant(181.0), ravik::Variant(10.0), false},
                          {ravik::Variant(-200.0), ravik::Variant(10.0), false},
                          {ravik::Variant(90.5), ravik::Variant(10.0), false},
                          {ravik::Variant(10.0), ravik::Variant(-180.5), false},
                          {ravik::Variant(QStringLiteral("north")), ravik::Variant(10.0), false},
                          {ravik::Variant(-90.0), ravik::Variant(180.0), true},
                          {ravik::Variant(std::int64_t(47)), ravik::Variant(QStringLiteral("8.5")), true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.latitude.StringValue().toStdString() + "," + c.longitude.StringValue().toStdString());
        pane->Update(position(c.latitude, c.longitude));
        EXPECT_EQ(pane->HTMLViewer1()->PlainText().contains(QStringLiteral("No valid data")), !c.valid);
        // Page and address must agree: a position refused on the page must not leave an address
        // behind.
        EXPECT_EQ(pane->MapAddress().isEmpty(), !c.valid);
    }

    // Only a latitude: the list shows it, the viewer keeps its page.
    pane->Update(position(ravik::Variant(181.0), ravik::Variant(10.0)));
    pane->Update(position(ravik::Variant(12.0), ravik::Variant()));
    EXPECT_EQ(rows(*pane->BoxData()), QStringList{"latitude=12"});
    EXPECT_TRUE(pane->HTMLViewer1()->PlainText().contains(QStringLiteral("No valid data")));
}

TEST_F(GpsPaneTest, WithoutAKeyThePageAndTheStatusSayWhereToEnterItAndTheMenuHasNoMap)
{
    auto pane = open();
    EXPECT_EQ(menu(*pane), (QStringList{"Read", "-", "Enter Google API Key", "-", "Available Commands"}));
    pane->Update(position(ravik::Variant(47.0), ravik::Variant(8.0)));
    EXPECT_TRUE(pane->HTMLViewer1()->PlainText().contains(QStringLiteral("Google maps api key missing")));
    EXPECT_EQ(ravik::DesktopWindow::Implicit<winQVDesigner>()->lblInfo()->Text(), Ctrl_GPS::MissingKeyStatus);
    EXPECT_TRUE(pane->MapAddress().isEmpty());
    // The missing key is noticed before anything goes out, so the service sees no request.
    EXPECT_TRUE(requests().empty());

    // OK on the untouched invitation, and Cancel, store nothing.
    bool masked = false;
    // With nullptr the field keeps the text it opened with, and OK on that must not be stored as a
    // key.
    answerKey(nullptr, &masked);
    choose(*pane, QStringLiteral("Enter Google API Key"));
    EXPECT_TRUE(masked);
    EXPECT_TRUE(Ctrl_GPS::MapKey().isEmpty());

    answerKey("KEY-2");
    // Written in small letters on purpose of the check: the handler finds the entry whatever its
    // case.
    choose(*pane, QStringLiteral("enter google api key"));
    EXPECT_EQ(Ctrl_GPS::MapKey(), QStringLiteral("KEY-2"));
    // The question does not remember the key as its last answer.
    EXPECT_NE(prefs.store->GetString(QStringLiteral("winAskEdit"), {}), QStringLiteral("KEY-2"));
    // Neither the menu nor the page change before their next rebuild.
    EXPECT_EQ(menu(*pane).first(), QStringLiteral("Read"));
    EXPECT_TRUE(pane->HTMLViewer1()->PlainText().contains(QStringLiteral("Google maps api key missing")));
    // Showing the menu rebuilds it, and with a key stored it now starts with "Show Map".
    pane->MenuFunctions_Show();
    EXPECT_EQ(menu(*pane), (QStringList{"Show Map", "-", "Read", "-", "Enter Google API Key", "-", "Available Commands"}));
}

TEST_F(GpsPaneTest, ShowMapOpensASixHundredPixelMapInTheWebPageWindow)
{
    ASSERT_TRUE(service.listening);
    prefs.store->SetString(QStringLiteral("GoogleApiKey"), QStringLiteral("KEY-1"));
    auto pane = open();
    // The pane got no Update here, so the position comes from the values the fixture mirrored.
    choose(*pane, QStringLiteral("Show Map"));
    auto map = ravik::DesktopWindow::Implicit<winHTML>();
    EXPECT_EQ(map->Title(), QStringLiteral("Map"));
    // The expected address is built by the same function with 600 by 600, in place of the pane's
    // own 204 by 104.
    EXPECT_EQ(map->Address(), Globals::Get_MapURL(Globals::qvGlobals, "lab_esp", "gps", 600, 600));
    ASSERT_TRUE(loaded(*map->HTMLViewer1()));
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(qvtest::ServiceFake::field(requests()[0], "query/size/0"), "600x600");
    // The address carries the key, so the window's text and status line are searched for it.
    EXPECT_FALSE(map->Text().contains(QStringLiteral("KEY-1")));
    EXPECT_FALSE(map->lblInfo()->Text().contains(QStringLiteral("KEY-1")));
}

class ConnectivityPaneMakersTest : public qvtest::QtTest {
protected:
    // The table of driver types is global. It is filled before the panes are asked for by number
    // and dropped afterwards, so that no other test finds it filled.
    ConnectivityPaneMakersTest() { Globals::Init_Struct(); }
    ~ConnectivityPaneMakersTest() override { Globals::dictDriverStruct.reset(); }
};

TEST_F(ConnectivityPaneMakersTest, TheUsbWifiAndGpsTypesGetTheirOwnPanesAtTheirSizes)
{
    // The cast gives null for a pane of any other class, so the assertion after it checks the type
    // as well as that a pane was made.
    auto const usb = std::dynamic_pointer_cast<Ctrl_USB>(Globals::Driver_GetControl(4097));
    ASSERT_TRUE(usb);
    EXPECT_EQ(QSize(usb->Width(), usb->Height()), QSize(250, 150));
    // A pane also has to make new ones of its own class; a class that left this to its base would
    // give a different pane here.
    EXPECT_TRUE(std::dynamic_pointer_cast<Ctrl_USB>(usb->Get_NewControl()));
    auto const wifi = std::dynamic_pointer_cast<Ctrl_Wifi>(Globals::Driver_GetControl(8195));
    ASSERT_TRUE(wifi);
    EXPECT_EQ(QSize(wifi->Width(), wifi->Height()), QSize(250, 150));
    EXPECT_TRUE(std::dynamic_pointer_cast<Ctrl_Wifi>(wifi->Get_NewControl()));
    auto const gps = std::dynamic_pointer_cast<Ctrl_GPS>(Globals::Driver_GetControl(8234));
    ASSERT_TRUE(gps);
    // The GPS pane is 400 wide where the other two are 250, which leaves room for the map viewer
    // beside the list.
    EXPECT_EQ(QSize(gps->Width(), gps->Height()), QSize(400, 150));
    EXPECT_EQ(QSize(gps->HTMLViewer1()->Width(), gps->HTMLViewer1()->Height()), QSize(204, 104));
    EXPECT_TRUE(std::dynamic_pointer_cast<Ctrl_GPS>(gps->Get_NewControl()));
}

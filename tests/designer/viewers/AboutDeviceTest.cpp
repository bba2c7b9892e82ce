// The device information window with the application's own engine: replies
// made by hand and a mirror written into the value tree, for the cases of
// the report that no double needs; and the desktop's own report with a
// network interface list of the test's.

#include "designer/app/AppGlobals.h"
#include "designer/app/Commands.h"
#include "designer/viewers/HostInterfaces.h"
#include "designer/viewers/winAboutDevice.h"
#include "ravik/core/Dictionary.h"
#include "tests/designer/app/StartedAppTest.h"
#include "tests/designer/viewers/ViewerTestSupport.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

#include <QHostAddress>
#include <QTreeView>
#include <QSysInfo>
#include <QThread>

#include <limits>

using namespace viewertest;

namespace {

// Label and value of a separator row joined by '|', the way treeRows() joins the two cells of a
// row.
QString const Separator = winAboutDevice::SeparatorLabel + QLatin1Char('|') + winAboutDevice::SeparatorValue;
// The same row as treeRows() gives it in full: depth, colon, label, '|', value. A '+' before the
// label, as in "0:+Pins used|3", marks a row that can be opened.
QString const Sep = QStringLiteral("0:") + Separator;

// The cells of the label column and the separators that the list has no
// room for, as "row:text". (A value longer than the window is wide cannot
// be whole.) A cell's text starts 2 pixels in; the first column's after 16
// pixels per depth and 16 for the open/close triangle.
QStringList cutCells(ravik::DesktopListBox& list)
{
    // The cast is unchecked: it relies on the list box being built on a QTreeView. Widths are read
    // from the live view, so the callers flush events before they measure.
    QTreeView& tree = *static_cast<QTreeView*>(list.widget());
    QStringList cut;
    for (int row = 0; row < list.RowCount(); ++row) {
        // Ordinary rows have only their label measured. In a separator row both cells hold fixed
        // text, so both have to fit.
        bool const separator = list.CellTextAt(row, 0) == winAboutDevice::SeparatorLabel;
        for (int column = 0; column < (separator ? 2 : 1); ++column) {
            QString const text = list.CellTextAt(row, column);
            QFont font = tree.font();
            // Bold text is wider, so a header measured in the plain font could pass here and still
            // be cut on screen.
            font.setBold(list.CellBoldAt(row, column));
            // For a label at depth 0 the room is the cell's width less 2 and 16 pixels; at depth
            // 1, as for a single pin, it is less 2 and 32.
            int room = tree.visualRect(tree.model()->index(row, column)).width() - 2;
            if (column == 0)
                room -= 16 * (list.RowDepthAt(row) + 1);
            if (!text.isEmpty() && QFontMetrics(font).horizontalAdvance(text) > room)
                cut << QString::number(row) + QLatin1Char(':') + text;
        }
    }
    return cut;
}

} // namespace

// Fixture for the tests that need the started application. Its helpers supply the two sources a
// device report is made from: the mirror under ":dev.<project>_<device>" in the global value tree,
// and the reply with the hardware figures under ":result".
class AboutDeviceTest : public StartedAppTest {
protected:
    // The interface source is set through a static call and so outlives a single test. Resetting
    // it here also works when an ASSERT has left the test early, and keeps made-up interfaces out
    // of later tests.
    ~AboutDeviceTest() override { HostInterfaces::SetSource(nullptr); }

    // The mirror of home_lab as earlier replies would have left it: user
    // alpha, two drivers, a pin map of three pins.
    void mirrorHomeLab()
    {
        // The three cfg texts become the owner "alpha.home.lab", heapSize becomes the free RAM,
        // and the two entries under drv, sys and led, become "Caps installed" 2.
        setAll(*Globals::qvGlobals, {{":dev.home_lab.drv.sys.cfg.user", text("alpha")},
                                     {":dev.home_lab.drv.sys.cfg.project", text("home")},
                                     {":dev.home_lab.drv.sys.cfg.device", text("lab")},
                                     {":dev.home_lab.drv.sys.cfg.clockSpeed", number(240)},
                                     {":dev.home_lab.drv.sys.env", text("ESP32")},
                                     {":dev.home_lab.drv.sys.version", text("2.0.5")},
                                     {":dev.home_lab.drv.sys.var.heapSize", number(150000)},
                                     {":dev.home_lab.drv.led.cfg.pin", number(2)},
                                     {":dev.home_lab.pinMap",
                                      map({{"2", text("led")}, {"34", text("adc1")}, {"5", text("strip")}})}});
    }

    // Builds the entries of a hardware reply. Passing null leaves the partitions entry out
    // altogether, which is how a test gets a reply without a partition map.
    static Entries hardware(std::shared_ptr<RI20::Value> partitions)
    {
        Entries entries = {{":result.macAddress", text("24:0A:C4:01:02:03")},
                           {":result.intMemory", number(327680)},
                           {":result.spiMemory", number(0)},
                           {":result.freeSpace", number(250000)}};
        if (partitions)
            entries.emplace_back(":result.partitions", partitions);
        return entries;
    }

    static std::shared_ptr<RI20::Value> partitions(Entries entries) { return map(entries); }

    // Returns a filled and shown window. The tests keep the pointer for as long as they use the
    // list, since they hold the list only by reference.
    std::shared_ptr<winAboutDevice> openFor(std::shared_ptr<RI20::Message> const& reply)
    {
        // As the main window does: make, fill, show.
        auto window = std::make_shared<winAboutDevice>();
        window->InitDevice(reply);
        window->Show();
        return window;
    }
};


// The unit changes above 1000, not 1024, so 1000 is still bytes while 1001 gives 1001 / 1024 =
// 0.98 KB. A megabyte counts as 1024 * 1000 bytes here: 1048576 / 1024000 = 1.02 MB. Negative
// numbers stay in bytes, down to the lowest 64-bit value, whose sign cannot be flipped without
// overflow.
TEST(AboutDeviceFormat, MemoryFormatHasItsUnitsAndThresholds)
{
    struct Case {
        std::int64_t bytes;
        char const* text;
    } const cases[] = {
        {0, "0 Bytes"},          {1000, "1000 Bytes"},       {1001, "0.98 KB"},
        {1024, "1.00 KB"},       {150000, "146.48 KB"},      {1000000, "976.56 KB"},
        {1000001, "0.98 MB"},    {1048576, "1.02 MB"},       {4194304, "4.10 MB"},
        {-5, "-5 Bytes"},        {-1, "-1 Bytes"},           {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808 Bytes"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(winAboutDevice::MemoryFormat(c.bytes), c.text) << c.bytes;
}

TEST_F(AboutDeviceTest, ADeviceReportHasTheSectionsAndFiguresOfItsReplyAndMirrorAndAddsNothingToThem)
{
    // The lines below dereference the engine's global tree, so the test has to stop here if the
    // application did not start.
    ASSERT_TRUE(started);
    mirrorHomeLab();
    // Taken before the window exists, as the baseline that shows whether filling the report adds a
    // driver to the mirror.
    QStringList const driversBefore = Commands::KeysOf(Commands::MirrorValue("home_lab", {"drv"}));
    auto reply = viewertest::reply("home", "lab",
                                   hardware(partitions({{"nvs", number(24576)},
                                                        {"phy_init", number(4096)},
                                                        {"qvapp_0", number(1966080)},
                                                        {"qvapp_1(*)", number(1966080)},
                                                        {"storage", number(1000000)}})));
    // The whole reply as text, so that a change to an entry at any depth shows in the comparison
    // at the end.
    QString const replyBefore = QString::fromStdString(reply->toText());

    auto window = openFor(reply);
    EXPECT_EQ(window->Title(), "About home_lab");
    ravik::DesktopListBox& list = *window->BoxAbout();
    EXPECT_EQ(list.ColumnCount(), 2);
    // No routing entry for alpha.home.lab: the RAM header follows the first
    // separator.
    QStringList const expected = {
        "0:Device|",
        "0:Device Name|home_lab",
        "0:Enviroment|ESP32",
        "0:Kelvra Version|2.0.5",
        "0:Owner|alpha.home.lab",
        "0:MAC Address|24:0A:C4:01:02:03",
        "0:IP Address|",
        "0:Clock Speed|240 MHz",
        Sep,
        "0:RAM|",
        "0:Free RAM|146.48 KB",
        "0:Used RAM|173.52 KB",
        "0:Installed RAM|320.00 KB",
        "0:External SPI RAM|0 Bytes",
        Sep,
        "0:Flash|",
        "0:App storage A|1.92 MB",
        "0:App storage B(*)|1.92 MB",
        "0:NVS|24.00 KB",
        "0:Physical Init|4.00 KB",
        "0:User storage|976.56 KB",
        "0:User storage used|732.42 KB",
        "0:User storage free|244.14 KB",
        "0:Total Flash Size|4.84 MB",
        Sep,
        "0:Driver|",
        "0:Caps installed|2",
        "0:+Pins used|3",
    };
    // Used RAM is intMemory less heapSize: 327680 - 150000 = 177680, or 173.52 KB. Used storage is
    // the storage partition less freeSpace: 1000000 - 250000 = 750000, or 732.42 KB. The flash
    // total adds up the five partitions: 4960832 / 1024000 = 4.84 MB.
    EXPECT_EQ(treeRows(list), expected);
    for (char const* header : {"Device", "RAM", "Flash", "Driver"}) {
        int const row = rowOf(list, QLatin1String(header));
        EXPECT_TRUE(list.CellBoldAt(row, 0)) << header;
        // The row below each header must be plain, which shows that bold is set for single rows
        // and not for the whole list.
        EXPECT_FALSE(list.CellBoldAt(row + 1, 0)) << header;
    }
    int const separator = rowOf(list, winAboutDevice::SeparatorLabel);
    EXPECT_EQ(list.CellAlignmentAt(separator, 0), ravik::DesktopListBox::Alignments::Center);
    EXPECT_EQ(list.CellAlignmentAt(separator, 1), ravik::DesktopListBox::Alignments::Center);

    // The device has no wifi driver: reading its address left no entry
    // behind, and neither reply nor mirror gained anything.
    EXPECT_EQ(Commands::KeysOf(Commands::MirrorValue("home_lab", {"drv"})), driversBefore);
    EXPECT_EQ(QString::fromStdString(reply->toText()), replyBefore);
    // Lets the shown window finish its layout, as cutCells() reads the column widths from it.
    qvtest::flushEvents();
    EXPECT_EQ(cutCells(list), QStringList());
    qvtest::screenshot(window->widget(), QStringLiteral("about-device-home-lab"));
}

TEST_F(AboutDeviceTest, PartitionMapsGiveTheirAppRowsAndATotalOfThePartitionsPresent)
{
    ASSERT_TRUE(started);
    mirrorHomeLab();
    // Each total covers just the partitions that have a row of their own and are present. In the
    // second case that is 2 * 1966080 + 4096 + 1000000 = 4936256, or 4.82 MB. In the last case the
    // plain label, in capitals, wins over the marked "qvapp_0(*)", so row A shows 1.92 MB and not
    // 999 Bytes.
    struct Case {
        char const* name;
        Entries partitions;
        QStringList flash; // from the "Flash" header to "Total Flash Size"
    } const cases[] = {
        {"a single app partition counts once",
         {{"qvapp(*)", number(1966080)}, {"nvs", number(24576)}, {"phy_init", number(4096)}, {"storage", number(1000000)}},
         {"0:Flash|", "0:App storage|1.92 MB", "0:NVS|24.00 KB", "0:Physical Init|4.00 KB", "0:User storage|976.56 KB",
          "0:User storage used|732.42 KB", "0:User storage free|244.14 KB", "0:Total Flash Size|2.92 MB"}},
        {"an absent nvs shows -1 and adds nothing",
         {{"qvapp_0", number(1966080)}, {"qvapp_1", number(1966080)}, {"phy_init", number(4096)}, {"storage", number(1000000)}},
         {"0:Flash|", "0:App storage A|1.92 MB", "0:App storage B|1.92 MB", "0:NVS|-1 Bytes", "0:Physical Init|4.00 KB",
          "0:User storage|976.56 KB", "0:User storage used|732.42 KB", "0:User storage free|244.14 KB",
          "0:Total Flash Size|4.82 MB"}},
        {"a marked A stands in for an absent plain one, an absent marked one shows -1",
         {{"qvapp_1", number(1966080)}, {"storage", number(1000000)}},
         {"0:Flash|", "0:App storage A(*)|-1 Bytes", "0:App storage B|1.92 MB", "0:NVS|-1 Bytes",
          "0:Physical Init|-1 Bytes", "0:User storage|976.56 KB", "0:User storage used|732.42 KB",
          "0:User storage free|244.14 KB", "0:Total Flash Size|2.90 MB"}},
        {"labels are found whatever their letter case; other labels count nothing",
         {{"QVAPP_0", number(1966080)}, {"qvapp_0(*)", number(999)}, {"Storage", number(1000000)}, {"otadata", number(8192)}},
         {"0:Flash|", "0:App storage A|1.92 MB", "0:App storage B(*)|-1 Bytes", "0:NVS|-1 Bytes",
          "0:Physical Init|-1 Bytes", "0:User storage|976.56 KB", "0:User storage used|732.42 KB",
          "0:User storage free|244.14 KB", "0:Total Flash Size|2.90 MB"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = openFor(reply("home", "lab", hardware(partitions(c.partitions))));
        // The slice includes both named rows, so an additional row anywhere between the header and
        // the total makes the comparison fail.
        EXPECT_EQ(rowsBetween(treeRows(*window->BoxAbout()), "Flash", "Total Flash Size"), c.flash);
    }
}

TEST_F(AboutDeviceTest, AMissingPartitionMapOrDriverMapEndsTheReportWithARowSayingSo)
{
    ASSERT_TRUE(started);
    mirrorHomeLab();
    // The report stops at the flash section: no separator and no driver section follow the
    // "missing" row. The RAM rows before it must still be there and the window must still open.
    auto partitionsLeftOut = openFor(reply("home", "lab", hardware(nullptr)));
    QStringList rows = treeRows(*partitionsLeftOut->BoxAbout());
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows.mid(rows.size() - 2), (QStringList{"0:Flash|", "0:Partition map|missing"}));
    EXPECT_TRUE(rows.contains("0:Free RAM|146.48 KB"));
    EXPECT_TRUE(partitionsLeftOut->Visible());

    auto full = partitions({{"qvapp_0", number(1966080)}, {"storage", number(1000000)}});
    // A device that no reply mirrored: no driver map at all.
    auto unknown = openFor(reply("home", "ghost", hardware(full)));
    rows = treeRows(*unknown->BoxAbout());
    // With no driver map at all, an empty "Caps installed" row still comes before the "missing"
    // row. With a driver entry of the wrong type, as tested below, that row is left out.
    EXPECT_EQ(rows.mid(rows.size() - 3), (QStringList{"0:Driver|", "0:Caps installed|", "0:Driver map|missing"}));
    // The owner is three texts joined by dots, so three empty texts leave the two dots. In the
    // same way the clock speed keeps its unit after an empty number.
    EXPECT_TRUE(rows.contains("0:Owner|.."));
    EXPECT_TRUE(rows.contains("0:Clock Speed| MHz"));
    EXPECT_TRUE(rows.contains("0:Free RAM|0 Bytes"));
    // Looking up a device that the tree does not know must not create an entry for it.
    EXPECT_FALSE(Globals::qvGlobals->Contains(rvk::Variant(std::string(":dev.home_ghost"))));

    // A driver "map" that is a text.
    setAll(*Globals::qvGlobals, {{":dev.home_odd.drv", text("not a map")}});
    auto odd = openFor(reply("home", "odd", hardware(full)));
    rows = treeRows(*odd->BoxAbout());
    EXPECT_EQ(rows.mid(rows.size() - 2), (QStringList{"0:Driver|", "0:Driver map|missing"}));
}

TEST_F(AboutDeviceTest, PinsUsedExpandsToItsPinsAgainAfterACollapseAndALongMapStopsAtTheLimit)
{
    ASSERT_TRUE(started);
    mirrorHomeLab();
    auto full = partitions({{"qvapp_0", number(1966080)}});
    auto window = openFor(reply("home", "lab", hardware(full)));
    ravik::DesktopListBox& list = *window->BoxAbout();
    int const pins = rowOf(list, "Pins used");
    // The pins come in the order of their keys as text, which puts "34" before "5".
    QStringList const children = {"1:2|led", "1:34|adc1", "1:5|strip"};
    // Opened first by a click on its triangle (the first 16 pixels after
    // the cell's 2), then by code.
    QTreeView& tree = *static_cast<QTreeView*>(list.widget());
    // visualRect() gives viewport coordinates, which is why the click goes to the viewport and not
    // to the tree. Ten pixels from the cell's left edge lies inside the triangle, which takes up
    // pixels 2 to 18.
    QRect const cell = tree.visualRect(tree.model()->index(pins, 0));
    qvtest::click(tree.viewport(), QPoint(cell.left() + 10, cell.center().y()));
    qvtest::flushEvents();
    // The first round below checks the rows that this click opened, so there is no point in going
    // on if it missed.
    ASSERT_TRUE(list.RowExpandedAt(pins));
    EXPECT_EQ(cutCells(list), QStringList());
    qvtest::screenshot(window->widget(), QStringLiteral("information-window"));
    // Round 0 checks the rows opened by the click and round 1 those opened by code after a
    // collapse. "Pins used" is the last row of the report, so the comparison runs to the end of
    // the list and children added twice would fail it.
    for (int round = 0; round < 2; ++round) {
        if (round > 0)
            list.RowExpandedAt(pins, true);
        EXPECT_EQ(treeRows(list).mid(pins + 1), children) << round;
        list.RowExpandedAt(pins, false);
        // A collapse takes the child rows out of the count, which leaves "Pins used" as the last
        // row again.
        EXPECT_EQ(list.RowCount(), pins + 1);
    }

    // Without a pin map the row stays, without a count, and opens to nothing.
    // (The click ran the event loop, where the application drops the mirror
    // of a device it has not heard from.)
    mirrorHomeLab();
    // Erases only the pin map. The driver map has to stay, or the report would end with "Driver
    // map|missing" before it reached the pins row.
    Globals::qvGlobals->Subscript(rvk::Variant(std::string(":dev.home_lab")))->Erase(rvk::Variant(std::string("pinMap")));
    auto bare = openFor(reply("home", "lab", hardware(full)));
    ravik::DesktopListBox& bareList = *bare->BoxAbout();
    int const barePins = rowOf(bareList, "Pins used");
    // The row number is used as an index on the next line, and a negative one is not valid for
    // at().
    ASSERT_GE(barePins, 0);
    EXPECT_EQ(treeRows(bareList).at(barePins), "0:+Pins used|");
    bareList.RowExpandedAt(barePins, true);
    EXPECT_EQ(bareList.RowCount(), barePins + 1);

    // A device that claims 1500 pins: the count is true, one expansion adds
    // 1000 rows, the last of them counting the rest.
    Entries many;
    // The keys run from 10000 to 11499, all five digits long, so that their order as text is also
    // their order as numbers.
    for (int pin = 0; pin < 1500; ++pin)
        many.emplace_back(std::to_string(10000 + pin), text("d"));
    setAll(*Globals::qvGlobals, {{":dev.home_lab.pinMap", map(many)}});
    auto crowded = openFor(reply("home", "lab", hardware(full)));
    ravik::DesktopListBox& crowdedList = *crowded->BoxAbout();
    int const crowdedPins = rowOf(crowdedList, "Pins used");
    EXPECT_EQ(crowdedList.CellTextAt(crowdedPins, 1), "1500");
    crowdedList.RowExpandedAt(crowdedPins, true);
    // The 1000 child rows are 999 pins and the closing "..." row, which therefore counts 1500 -
    // 999 = 501 pins not shown.
    EXPECT_EQ(crowdedList.RowCount() - crowdedPins - 1, winAboutDevice::MaxExpandedRows);
    EXPECT_EQ(treeRows(crowdedList).back(), "1:...|501 more not shown");
}

// Extreme numbers and values of the wrong type go through the whole report. Sums and differences
// that do not fit 64 bits must stop at the highest value, and text from the device must be shown
// as it came, markup included.
TEST_F(AboutDeviceTest, DeviceFiguresOfAnyTypeOrSizeShowAsTextWithoutOverflow)
{
    ASSERT_TRUE(started);
    mirrorHomeLab();
    std::int64_t const most = std::numeric_limits<std::int64_t>::max();
    // Used RAM becomes most - (-most), twice what 64 bits can hold. The two partitions of the
    // reply below do the same to the flash total.
    setAll(*Globals::qvGlobals, {{":dev.home_lab.drv.sys.var.heapSize", number(-most)},
                                 {":dev.home_lab.drv.sys.env", text("<b>bold</b>:drv.sys.reset()")}});
    // Written out by hand, as hardware() always gives the MAC address as text and the free space
    // as a number.
    auto odd = reply("home", "lab",
                     {{":result.macAddress", map({{"a", number(1)}})},
                      {":result.intMemory", number(most)},
                      {":result.spiMemory", number(most)},
                      {":result.freeSpace", text("12x")},
                      {":result.partitions", map({{"qvapp_0", number(most)}, {"storage", number(most)}})}});
    auto window = openFor(odd);
    QStringList const rows = treeRows(*window->BoxAbout());
    // The expected text comes from the formatter itself, so the test fixes the value at which the
    // sums stop and not the way so large a number is written.
    QString const saturated = winAboutDevice::MemoryFormat(most);
    EXPECT_TRUE(rows.contains("0:Enviroment|<b>bold</b>:drv.sys.reset()"));
    EXPECT_TRUE(rows.contains("0:Used RAM|" + saturated));
    EXPECT_TRUE(rows.contains("0:Total Flash Size|" + saturated));
    // "12x" is not a number, so the free space counts as 0.
    EXPECT_TRUE(rows.contains("0:User storage free|0 Bytes"));
}

TEST_F(AboutDeviceTest, TheWindowStartsEmptyKeepsItsWidthAndClosesAloneByFileClose)
{
    ASSERT_TRUE(started);
    // Neither InitDevice() nor InitHome() has been called, so the list has one column and no rows.
    // A device report has two columns.
    auto first = std::make_shared<winAboutDevice>();
    EXPECT_EQ(first->Title(), "About Device");
    EXPECT_EQ(first->BoxAbout()->ColumnCount(), 1);
    EXPECT_EQ(first->BoxAbout()->RowCount(), 0);
    EXPECT_FALSE(first->BoxAbout()->HasHeader());
    first->Show();
    EXPECT_EQ(first->DefaultLocation(), ravik::DesktopWindow::Locations::MainScreen);
    EXPECT_EQ(QSize(first->Width(), first->Height()), QSize(330, 628));

    // The width always returns to 330. The height is kept within limits: 900 stays, 200 is raised
    // to 550 and 40000 is lowered to 32000.
    struct Size {
        int width, height, expectedHeight;
    } const sizes[] = {{600, 900, 900}, {100, 200, 550}, {330, 40000, 32000}};
    for (Size const& size : sizes) {
        first->Width(size.width);
        first->Height(size.height);
        qvtest::flushEvents();
        EXPECT_EQ(first->Width(), 330);
        EXPECT_EQ(first->Height(), size.expectedHeight);
        auto box = first->BoxAbout();
        // The list has to fill the window exactly, and so must follow each change of height.
        EXPECT_EQ(QRect(box->Left(), box->Top(), box->Width(), box->Height()), QRect(0, 0, 330, first->Height()));
    }

    // A second open window, there to show that closing the first one leaves others alone.
    auto second = std::make_shared<winAboutDevice>();
    second->Show();
    // File > Close does not claim the item: it closes its own window only.
    EXPECT_FALSE(first->MenuAction(QStringLiteral("FileClose")));
    EXPECT_TRUE(first->IsClosed());
    EXPECT_FALSE(second->IsClosed());
}

TEST_F(AboutDeviceTest, TheDesktopsReportListsItsIdentityInterfacesAndEnvironment)
{
    ASSERT_TRUE(started);
    QByteArray const user = qgetenv("USER");
    // qgetenv() returns an empty array both for an empty variable and for one that is not set, so
    // the difference has to be remembered separately to restore it.
    bool const hadUser = qEnvironmentVariableIsSet("USER");
    qputenv("USER", "tester");
    // A shared_ptr made with a deleter calls it even for a null pointer, so USER is restored on
    // each way out of the test. The deleter refers to user and hadUser, which are declared earlier
    // and so are still alive when it runs.
    std::shared_ptr<void> const restoreUser(nullptr, [&](void*) {
        if (hadUser)
            qputenv("USER", user);
        else
            qunsetenv("USER");
    });
    // The third interface has neither address. It still counts, giving 3 in both rows, and shows
    // as an empty child row.
    HostInterfaces::SetSource([] {
        return std::vector<HostInterfaces::Interface>{
            {"AA:00:00:00:00:01", "192.0.2.1"}, {"AA:00:00:00:00:02", "192.0.2.2"}, {"", ""}};
    });
    // The engine's own key, used for the second window further down.
    QString const own = Globals::deviceDefault();
    auto window = std::make_shared<winAboutDevice>();
    // The key is shown as given, even where it differs from the engine's.
    window->InitHome(QStringLiteral("Other_Key"));
    window->Show();
    EXPECT_EQ(window->Title(), "About Other_Key");
    // The expected texts are read from the running engine's tree, so the test does not depend on a
    // particular version or configuration.
    auto tree = [](char const* name) { return Commands::TextOf(Commands::TreeValue({"drv", "sys", QLatin1String(name)})); };
    auto cfg = [](char const* name) { return Commands::TextOf(Commands::TreeValue({"drv", "sys", "cfg", QLatin1String(name)})); };
    ravik::DesktopListBox& list = *window->BoxAbout();
    QStringList const expected = {
        "0:Device|",
        "0:Device Name|Other_Key",
        "0:Owner|" + cfg("user") + '.' + cfg("project") + '.' + cfg("device"),
        Sep,
        "0:Network|",
        "0:+MAC Address|3",
        "0:+IP Address|3",
        Sep,
        "0:Enviroment|",
        "0:Cores|" + QString::number(QThread::idealThreadCount()),
        "0:PC OS|" + QSysInfo::prettyProductName(),
        "0:QV Enviroment|" + tree("env"),
        "0:API Version|" + tree("version"),
        "0:Computeruser|tester",
        Sep,
    };
    EXPECT_EQ(treeRows(list), expected);
    // Without this check the comparison above would also pass if the version were empty both in
    // the tree and in the report.
    EXPECT_FALSE(tree("version").isEmpty());
    for (char const* header : {"Device", "Network", "Enviroment"})
        EXPECT_TRUE(list.CellBoldAt(rowOf(list, QLatin1String(header)), 0)) << header;

    // "IP Address" is opened and closed before "MAC Address" is looked up. Rows opened under the
    // MAC row, which stands higher, would move the IP row down and make its number stale.
    int const ip = rowOf(list, "IP Address");
    list.RowExpandedAt(ip, true);
    EXPECT_EQ(treeRows(list).mid(ip + 1, 3), (QStringList{"1:0|192.0.2.1", "1:1|192.0.2.2", "1:2|"}));
    list.RowExpandedAt(ip, false);
    int const mac = rowOf(list, "MAC Address");
    list.RowExpandedAt(mac, true);
    EXPECT_EQ(treeRows(list).mid(mac + 1, 3), (QStringList{"1:0|AA:00:00:00:00:01", "1:1|AA:00:00:00:00:02", "1:2|"}));
    qvtest::flushEvents();
    EXPECT_EQ(cutCells(list), QStringList());
    qvtest::screenshot(window->widget(), QStringLiteral("about-desktop"));

    // No interfaces: 0 in both rows, and nothing to open.
    HostInterfaces::SetSource([] { return std::vector<HostInterfaces::Interface>{}; });
    auto bare = std::make_shared<winAboutDevice>();
    bare->InitHome(own);
    ravik::DesktopListBox& bareList = *bare->BoxAbout();
    for (char const* label : {"MAC Address", "IP Address"}) {
        int const row = rowOf(bareList, QLatin1String(label));
        EXPECT_EQ(bareList.CellTextAt(row, 1), "0");
        // The count must be the same after the attempt to open the row: a count of 0 means that no
        // child rows appear, not even an empty one.
        int const before = bareList.RowCount();
        bareList.RowExpandedAt(row, true);
        EXPECT_EQ(bareList.RowCount(), before);
    }
}

TEST_F(AboutDeviceTest, TheSystemsInterfaceListGivesOneEntryPerInterface)
{
    // This test sets no source of its own, so the list is the one HostInterfaces gives by default.
    std::vector<HostInterfaces::Interface> const list = HostInterfaces::List();
    // Loopback at least; an address is an address where there is one.
    ASSERT_FALSE(list.empty());
    // QHostAddress is null when it cannot parse its text, so each entry must hold either a valid
    // address or none at all.
    for (HostInterfaces::Interface const& entry : list)
        EXPECT_TRUE(entry.ip.isEmpty() || !QHostAddress(entry.ip).isNull()) << entry.ip.toStdString();
}

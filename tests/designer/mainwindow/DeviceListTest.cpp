/*
 * Checks how the device list is built from the mirror in System::globalVals["dev"], and how a
 * row's icon, text colour and upload bar are worked out. Most tests put devices into the mirror
 * with scanned() and mirror(), call DeviceList::Fill on a bare list box and read the rows back.
 * The others pass tables of cases straight to the DeviceList functions. Fill gets isSetControl by
 * name: it has to be true while the refill changes the selection and false again afterwards, even
 * when the refill ends early.
 */
#include "designer/mainwindow/DeviceList.h"

#include "designer/app/Commands.h"
#include "designer/ui/IconSet.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Picture.h"
#include "tests/designer/mainwindow/DeviceSideFixture.h"

#include <QImage>

using qv2core::System;

namespace {

bool deviceListRedAt(ravik::Picture const& picture, int x, int y)
{
    // The point must lie inside the picture. Outside it Qt gives an invalid colour, which counts
    // as not red, so a check for a missing dot would pass for the wrong reason. The limits leave
    // room for blending: 220, 40, 40 passes at full opacity and fails at half.
    QColor const c = picture.image().pixelColor(x, y);
    return c.red() > 200 && c.green() < 60 && c.blue() < 60 && c.alpha() > 200;
}

QStringList deviceListRows(ravik::DesktopListBox const& list)
{
    QStringList rows;
    for (int row = 0; row < list.RowCount(); ++row)
        rows.append(list.CellTextAt(row, 0));
    return rows;
}

} // namespace

class DeviceListTest : public DeviceSideTest {
protected:
    ravik::DesktopListBox list;
    bool isSetControl = false;
};

TEST_F(DeviceListTest, RowsFollowTheMirrorInKeyOrderWithTheirTagsAndIcons)
{
    // Scanned out of order on purpose: lab_esp comes first here and has to end up last, in row 4.
    // The mixed case of the environments checks that icons do not depend on it.
    scanned("lab", "esp", "esp32s3");
    scanned("lab", "cap", "ESP32S3PS");
    scanned("lab", "desk", "DESIGNER");
    scanned("lab", "bare", "");

    ASSERT_TRUE(DeviceList::Fill(list, isSetControl));

    EXPECT_EQ(deviceListRows(list), QStringList({"home_desktop", "lab_bare", "lab_cap", "lab_desk", "lab_esp"}));
    // An empty tag marks the desktop's own row; a mirrored device carries ":dev." and its key.
    EXPECT_EQ(list.RowTagAt(0).StringValue(), QString());
    EXPECT_EQ(list.RowTagAt(4).StringValue(), QStringLiteral(":dev.lab_esp"));
    struct Case {
        int row;
        std::shared_ptr<ravik::Picture> icon; // nullptr: composed
    };
    // Pictures are compared as pointers, so a row must hold the shared icon itself and not a copy.
    // Row 1 shows that a device with an empty environment gets the cap icon.
    for (Case const& c : std::vector<Case>{{0, desktop_x16()}, {1, cap_x16()}, {2, cap_x16()}, {3, desktop_x16()}, {4, nullptr}}) {
        SCOPED_TRACE(c.row);
        if (c.icon) {
            EXPECT_EQ(list.RowImageAt(c.row), c.icon);
        } else {
            // A composed icon is a picture of its own with nothing to compare it to, so it is told
            // apart by being neither shared icon and by its width.
            ASSERT_NE(list.RowImageAt(c.row), nullptr);
            EXPECT_NE(list.RowImageAt(c.row), desktop_x16());
            EXPECT_NE(list.RowImageAt(c.row), cap_x16());
            EXPECT_EQ(list.RowImageAt(c.row)->Width(), 16);
        }
    }
    EXPECT_FALSE(isSetControl);
}

TEST_F(DeviceListTest, SelectionSurvivesByKeyAndGoesWithTheDevice)
{
    scanned("lab", "a", "ESP32");
    scanned("lab", "b", "ESP32");
    ASSERT_TRUE(DeviceList::Fill(list, isSetControl));
    // Row 2 is lab_b, after home_desktop and lab_a. Once lab_a is gone lab_b sits in row 1, and
    // the selection must move there with it; keeping the index would point past the last row.
    list.SelectedRowIndex(2);

    std::vector<bool> raisedDuringRefill;
    // Notes the flag at the moment of each selection event, which is what a handler in the window
    // would see. The loop below accepts a refill that raises no event, but not one that raises it
    // with the flag down.
    list.SelectionChanged.AddHandler([&](ravik::DesktopListBox&) { raisedDuringRefill.push_back(isSetControl); });
    System::globalVals["dev"].erase("lab_a");
    ASSERT_TRUE(DeviceList::Fill(list, isSetControl));
    EXPECT_EQ(list.SelectedRowIndex(), 1);
    EXPECT_EQ(list.CellTextAt(1, 0), QStringLiteral("lab_b"));
    for (bool raised : raisedDuringRefill)
        EXPECT_TRUE(raised);

    System::globalVals["dev"].erase("lab_b");
    ASSERT_TRUE(DeviceList::Fill(list, isSetControl));
    // With its device gone the selection is dropped and does not fall back to the desktop's row.
    EXPECT_EQ(list.SelectedRowIndex(), -1);
    EXPECT_FALSE(isSetControl);
}

TEST_F(DeviceListTest, NoMirrorAtAllListsTheLocalDeviceOnlyAndSelectsNothing)
{
    struct Case {
        char const* name;
        bool mirrorAsEmptyMap;
        bool completes;
        int selectedAfter;
    };
    // A missing mirror ends the refill with false and loses the selection, while an empty map is a
    // valid mirror: the refill completes and selects the desktop's row again.
    for (Case const& c : {Case{"no value", false, false, -1}, Case{"empty map", true, true, 0}}) {
        SCOPED_TRACE(c.name);
        System::globalVals.erase("dev");
        if (c.mirrorAsEmptyMap)
            System::globalVals["dev"] = qv2core::PNewValue(qv2core::V_MAP);
        list.RemoveAllRows();
        // This row is added without a picture, so the icon found after Fill shows that the row was
        // built anew and not left standing.
        list.AddRow({QStringLiteral("home_desktop")});
        list.SelectedRowIndex(0);

        EXPECT_EQ(DeviceList::Fill(list, isSetControl), c.completes);
        EXPECT_EQ(deviceListRows(list), QStringList({"home_desktop"}));
        EXPECT_EQ(list.RowImageAt(0), desktop_x16());
        EXPECT_EQ(list.SelectedRowIndex(), c.selectedAfter);
        EXPECT_FALSE(isSetControl);
    }
}

TEST_F(DeviceListTest, AMirrorThatIsNoMapIsReportedOnceAndEndsTheRefill)
{
    System::globalVals["dev"] = std::string("not a map");

    EXPECT_FALSE(DeviceList::Fill(list, isSetControl));

    // The text stands in the mirror where a map is expected. One box is allowed, and since the
    // list began empty, the desktop's row found below was added before the refill gave up.
    ASSERT_EQ(ravik::Dialogs::Requests().size(), 1u);
    EXPECT_TRUE(ravik::Dialogs::Requests()[0].text.contains(QStringLiteral("BoxDevices_Show")));
    EXPECT_EQ(deviceListRows(list), QStringList({"home_desktop"}));
    EXPECT_FALSE(isSetControl);
}

TEST_F(DeviceListTest, KeysThatAreNoNamesAreListedAndReadAsPlainKeys)
{
    // Keys a device may send: dots, quotes and brackets must neither walk the
    // tree nor reach a script.
    std::vector<std::string> const keys = {"a.b_c", "x\"];lib.sys.quit();//", "p_d..e"};
    // The path is passed as separate parts, so a key such as "a.b_c" stays one name in the tree.
    for (std::string const& key : keys) {
        mirror(key, {"drv", "sys", "env"}, std::string("DESIGNER"));
        mirror(key, {"drv", "sys", "var", "protected"}, 1LL);
    }
    // Taken before the refill to show that reading the odd keys neither adds entries to the mirror
    // nor removes any.
    QStringList const before = Commands::KeysOf(System::globalVals["dev"]);

    ASSERT_TRUE(DeviceList::Fill(list, isSetControl));

    EXPECT_EQ(Commands::KeysOf(System::globalVals["dev"]), before);
    ASSERT_EQ(list.RowCount(), 4);
    // The three devices share their values, so their order does not matter. The desktop icon and
    // the red text appear just when env and protected were found under the whole key.
    for (int row = 1; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(list.RowImageAt(row), desktop_x16());
        EXPECT_EQ(DeviceList::TextColour(list.RowTagAt(row)), ravik::Color::RGB(255, 0, 0));
    }
    EXPECT_FALSE(System::globalVals.contains(std::string("a")));
}

TEST_F(DeviceListTest, OnlyTheThirdVersionFieldMarksADeviceOutdated)
{
    struct Case {
        char const* device;
        char const* image;
        bool outdated;
    };
    // The third field is compared as a number: as text, "12" would sort before "5" and mark 2.0.12
    // outdated. The first two fields do not count, so 3.0.1 is outdated against 2.0.5. Without an
    // image version nothing is outdated; a device version that is empty or ends in no number is.
    for (Case const& c : {Case{"2.0.4", "2.0.5", true}, Case{"2.0.5", "2.0.5", false}, Case{"3.0.1", "2.0.5", true},
                          Case{"2.1.4", "2.0.5", true}, Case{"2.0.6", "2.0.5", false}, Case{"2.0.4", "", false},
                          Case{"", "2.0.5", true}, Case{"2.0.x", "2.0.5", true}, Case{"2.0.12", "2.0.5", false}}) {
        SCOPED_TRACE(std::string(c.device) + " against " + c.image);
        EXPECT_EQ(DeviceList::IsOutdated(c.device, c.image), c.outdated);
    }
}

TEST_F(DeviceListTest, TheComposedIconCarriesTheRedDotOnlyWhenOutdated)
{
    auto const current = DeviceList::RowImage(QStringLiteral("ESP32"), false, std::nullopt);
    auto const outdated = DeviceList::RowImage(QStringLiteral("ESP32PS"), true, std::nullopt);
    EXPECT_FALSE(deviceListRedAt(*current, 13, 13));
    EXPECT_TRUE(deviceListRedAt(*outdated, 13, 13));
    // This environment gets the shared cap icon even when outdated, so no dot is drawn for it.
    EXPECT_EQ(DeviceList::RowImage(QStringLiteral("ESP32S3PS"), true, std::nullopt), cap_x16());

    auto const counted = DeviceList::RowImage(QStringLiteral("ESP32"), false, 7);
    EXPECT_NE(counted->image(), current->image());
}

TEST_F(DeviceListTest, RestartCountsAreDrawnOnlyWithThePreferenceOn)
{
    scanned("lab", "esp", "ESP32");
    mirror("lab_esp", {"drv", "sys", "var", "starts"}, 42LL);

    ASSERT_TRUE(DeviceList::Fill(list, isSetControl));
    // Kept as a copy of the image, because the next refill gives the row a new picture.
    QImage const plain = list.RowImageAt(1)->image();
    prefs.store->SetBoolean(QStringLiteral("showRestarts"), true);
    ASSERT_TRUE(DeviceList::Fill(list, isSetControl));

    EXPECT_NE(list.RowImageAt(1)->image(), plain);
    EXPECT_EQ(list.RowImageAt(1)->image(), DeviceList::RowImage(QStringLiteral("ESP32"), false, 42)->image());
}

TEST_F(DeviceListTest, ProtectedDevicesAreRedAndTheLocalRowKeepsTheListColour)
{
    scanned("lab", "zero", "ESP32");
    // A stored 0 is not the same as no value: it gives explicit black, whereas lab_none gives no
    // colour and leaves the choice to the list.
    mirror("lab_zero", {"drv", "sys", "var", "protected"}, 0LL);
    scanned("lab", "one", "ESP32");
    mirror("lab_one", {"drv", "sys", "var", "protected"}, 1LL);
    scanned("lab", "none", "ESP32");

    struct Case {
        QString tag;
        std::optional<ravik::Color> colour;
    };
    for (Case const& c : {Case{QString(), std::nullopt}, Case{":dev.lab_none", std::nullopt},
                          Case{":dev.lab_zero", ravik::Color::RGB(0, 0, 0)},
                          Case{":dev.lab_one", ravik::Color::RGB(255, 0, 0)}}) {
        SCOPED_TRACE(c.tag.toStdString());
        EXPECT_EQ(DeviceList::TextColour(ravik::Variant(c.tag)), c.colour);
    }
}

TEST_F(DeviceListTest, TheUploadBarGrowsWithItsPercentageAndTurnsWhiteAt99)
{
    struct Case {
        ravik::Variant tag;
        std::optional<QRectF> rect;
        ravik::Color colour;
    };
    ravik::Color const red = ravik::Color::RGB(255, 0, 0);
    ravik::Color const white = ravik::Color::RGB(255, 255, 255);
    // The bar starts at x = 25 and fills its percentage of the remaining width: 170 - 25 = 145, so
    // 50 gives 72.5 and 99 gives 143.55. Its top at 15 puts the 3 high bar on the lower edge of a
    // row 18 high. A null tag gives no bar, so the colour in that case is not compared.
    for (Case const& c : {Case{ravik::Variant(), std::nullopt, red},
                          Case{ravik::Variant(std::int64_t(50)), QRectF(25, 15, 72.5, 3), red},
                          Case{ravik::Variant(std::int64_t(98)), QRectF(25, 15, 142.1, 3), red},
                          Case{ravik::Variant(std::int64_t(99)), QRectF(25, 15, 143.55, 3), white},
                          Case{ravik::Variant(std::int64_t(100)), QRectF(25, 15, 145, 3), white}}) {
        auto const bar = DeviceList::Progress(c.tag, 170, 18);
        ASSERT_EQ(bar.has_value(), c.rect.has_value());
        if (!bar)
            continue;
        // Widths such as 142.1 have no exact binary form, hence the tolerance.
        EXPECT_NEAR(bar->rect.width(), c.rect->width(), 1e-9);
        EXPECT_EQ(bar->rect.topLeft(), c.rect->topLeft());
        EXPECT_EQ(bar->rect.height(), c.rect->height());
        EXPECT_EQ(bar->colour, c.colour);
    }
}

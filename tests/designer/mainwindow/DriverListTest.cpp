#include "designer/mainwindow/DriverList.h"

#include "designer/ui/IconSet.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/DesktopListBox.h"
#include "tests/designer/mainwindow/DeviceSideFixture.h"

using qv2core::System;

namespace {

struct DriverListRow {
    QString name;
    bool checked;
    std::shared_ptr<ravik::Picture> picture;
    bool operator==(DriverListRow const&) const = default;
};

std::vector<DriverListRow> driverListRows(ravik::DesktopListBox const& list)
{
    std::vector<DriverListRow> rows;
    for (int row = 0; row < list.RowCount(); ++row)
        rows.push_back({list.CellTextAt(row, 0), list.CellCheckBoxValueAt(row, 1), list.RowImageAt(row)});
    return rows;
}

void PrintTo(DriverListRow const& row, std::ostream* out)
{
    *out << row.name.toStdString() << (row.checked ? " [x] " : " [ ] ") << row.picture.get();
}

} // namespace

class DriverListTest : public DeviceSideTest {
protected:
    DriverListTest()
    {
        DriverList::Init(drivers);
        devices.AddRow({QStringLiteral("home_desktop")});
        devices.AddRow({QStringLiteral("lab_esp")});
        devices.AddRow({QStringLiteral("lab_gone")});
        scanned("lab", "esp", "ESP32");
        mirroredDriver("lab_esp", "sys", 1, true, true);
    }

    ravik::DesktopListBox devices;
    ravik::DesktopListBox drivers;
    bool isSetControl = false;
};

TEST_F(DriverListTest, ARemoteDeviceListsItsMirroredDriversWithPictureAndEnabledBox)
{
    mirroredDriver("lab_esp", "led", 77, false, true);
    mirroredDriver("lab_esp", "rtc", 78, true, false);
    mirror("lab_esp", {"drv", "bare", "driverID"}, 79LL);
    mirror("lab_esp", {"drv", "bare", "cfg", "pin"}, 4LL);
    mirror("lab_esp", {"drv", "nil", "driverID"}, 80LL);
    mirror("lab_esp", {"drv", "nil", "cfg", "startEnabled"}, qv2core::PNewValue(qv2core::V_NONE));
    devices.SelectedRowIndex(1);

    DriverList::Fill(devices, drivers, false, isSetControl);

    std::vector<DriverListRow> const expected = {{"bare", false, cap_x16()},
                                                 {"led", true, led_red_x10()},
                                                 {"nil", false, cap_x16()},
                                                 {"rtc", false, cap_x16()},
                                                 {"sys", true, cap_x16()}};
    EXPECT_EQ(driverListRows(drivers), expected);
    EXPECT_EQ(drivers.SelectedRowIndex(), -1);
}

TEST_F(DriverListTest, TheLocalDeviceListsTheEnginesOwnDrivers)
{
    engine.addDriver("lamp");
    devices.SelectedRowIndex(0);

    DriverList::Fill(devices, drivers, false, isSetControl);

    QStringList names;
    for (auto const& row : driverListRows(drivers))
        names.append(row.name);
    EXPECT_TRUE(names.contains(QStringLiteral("lamp")));
    EXPECT_TRUE(names.contains(QStringLiteral("sys")));
}

TEST_F(DriverListTest, LocalDriversShowTheirIconAndTheirOwnEnabledState)
{
    auto lamp = engine.addDriver("lamp");
    (*lamp)[":cfg.startEnabled"] = true;
    lamp->enable();
    auto fan = engine.addDriver("fan");
    (*fan)[":cfg.startEnabled"] = false;
    auto pump = engine.addDriver("pump");
    (*pump)[":cfg.startEnabled"] = true;
    devices.SelectedRowIndex(0);

    DriverList::Fill(devices, drivers, false, isSetControl);

    std::map<QString, DriverListRow> byName;
    for (auto const& row : driverListRows(drivers))
        byName[row.name] = row;
    EXPECT_EQ(byName["lamp"], (DriverListRow{"lamp", true, cap_x16()}));
    EXPECT_EQ(byName["fan"], (DriverListRow{"fan", false, led_red_x10()}));
    EXPECT_EQ(byName["pump"], (DriverListRow{"pump", false, cap_x16()}));
    EXPECT_EQ(byName["sys"].checked, true);
}

TEST_F(DriverListTest, AnIncompleteEntryEndsTheRowsWhereItStands)
{
    struct Case {
        char const* name;
        std::function<void()> breakEntry;
        std::vector<DriverListRow> expected;
    };
    std::vector<Case> const cases = {
        {"not a map", [] { mirror("lab_esp", {"drv", "b"}, 5LL); },
         {{"a", true, cap_x16()}, {"b", true, nullptr}, {"c", true, cap_x16()}}},
        {"no driverID", [] { mirror("lab_esp", {"drv", "b", "cfg", "startEnabled"}, true); },
         {{"a", true, cap_x16()}, {"b", true, nullptr}}},
        {"no cfg", [] { mirror("lab_esp", {"drv", "b", "driverID"}, 3LL); },
         {{"a", true, cap_x16()}, {"b", true, nullptr}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        System::globalVals["dev"]["lab_esp"]["drv"] = qv2core::PNewValue(qv2core::V_MAP);
        mirroredDriver("lab_esp", "a", 1, true, true);
        c.breakEntry();
        mirroredDriver("lab_esp", "c", 2, true, true);
        devices.SelectedRowIndex(1);
        drivers.RemoveAllRows();
        drivers.AddRow({QStringLiteral("old"), QString()});
        drivers.SelectedRowIndex(0);

        DriverList::Fill(devices, drivers, true, isSetControl);

        EXPECT_EQ(driverListRows(drivers), c.expected);
        // Only a refill that ran to its end restores the selection.
        EXPECT_EQ(drivers.SelectedRowIndex(), c.expected.size() == 3 ? 0 : -1);
    }
}

TEST_F(DriverListTest, KeepingTheSelectionRestoresTheRowIndexUnderIsSetControl)
{
    for (char const* name : {"a", "b", "c"})
        mirroredDriver("lab_esp", name, 1, true, true);
    devices.SelectedRowIndex(1);
    DriverList::Fill(devices, drivers, false, isSetControl);
    drivers.SelectedRowIndex(2);
    System::globalVals["dev"]["lab_esp"]["drv"].erase("b");
    mirroredDriver("lab_esp", "d", 1, true, true);

    std::vector<std::pair<int, bool>> changes;
    drivers.SelectionChanged.AddHandler(
        [&](ravik::DesktopListBox& list) { changes.emplace_back(list.SelectedRowIndex(), isSetControl); });
    DriverList::Fill(devices, drivers, true, isSetControl);

    EXPECT_EQ(drivers.SelectedRowIndex(), 2);
    EXPECT_EQ(drivers.CellTextAt(2, 0), QStringLiteral("d"));
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), std::make_pair(2, true));
    EXPECT_FALSE(isSetControl);

    DriverList::Fill(devices, drivers, false, isSetControl);
    EXPECT_EQ(drivers.SelectedRowIndex(), -1);
}

TEST_F(DriverListTest, WithoutADeviceOrADriverMapTheOldRowsStay)
{
    drivers.AddRow({QStringLiteral("old"), QString()});
    struct Case {
        char const* name;
        int deviceRow;
    };
    for (Case const& c : {Case{"no device selected", -1}, Case{"no driver map", 2}}) {
        SCOPED_TRACE(c.name);
        devices.SelectedRowIndex(c.deviceRow);
        DriverList::Fill(devices, drivers, false, isSetControl);
        ASSERT_EQ(drivers.RowCount(), 1);
        EXPECT_EQ(drivers.CellTextAt(0, 0), QStringLiteral("old"));
    }
}

TEST_F(DriverListTest, ThePaletteOfARemoteDeviceComesFromItsMirroredTypeList)
{
    auto previous = std::make_shared<ravik::Dictionary>();
    std::shared_ptr<ravik::Dictionary> dict = previous;

    EXPECT_FALSE(DriverList::Available(QStringLiteral("lab_esp"), dict));
    EXPECT_EQ(dict, nullptr);

    mirror("lab_esp", {"drvList", "LED"}, 77LL);
    mirror("lab_esp", {"drvList", "RTC"}, 78LL);
    ASSERT_TRUE(DriverList::Available(QStringLiteral("lab_esp"), dict));
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->KeyCount(), 2);
    EXPECT_EQ(dict->Value(ravik::Variant(QStringLiteral("LED"))).Int64Value(), 77);
    EXPECT_EQ(dict->Value(ravik::Variant(QStringLiteral("RTC"))).Int64Value(), 78);
}

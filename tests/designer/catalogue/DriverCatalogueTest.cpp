#include "designer/catalogue/DriverCatalogue.h"

#include "designer/ui/IconSet.h"
#include "ravik/core/Exceptions.h"
#include "ravik/ui/Picture.h"
#include "tests/support/qt/QtTest.h"

#include <QStringList>
#include <QTimer>

#include <map>
#include <optional>

namespace {

class DriverCatalogueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qvtest::qtApp();
        Globals::Init_Struct();
    }
};

TEST(DriverCatalogueUnbuiltTest, LookUpsBeforeTheBuildFailAndRowlessIdsChangeNothing)
{
    Globals::dictDriverStruct.reset();
    EXPECT_THROW(Globals::Driver_GetDescription(4096), ravik::NilObjectException);
    EXPECT_THROW(Globals::Driver_GetGroup(4096), ravik::NilObjectException);
    EXPECT_THROW(Globals::Driver_GetIcon(4096, 16), ravik::NilObjectException);
    EXPECT_NO_THROW(Globals::Init_StructESP(8196));
    EXPECT_NO_THROW(Globals::Init_StructAll(61449));
    EXPECT_THROW(Globals::Init_StructESP(8192), ravik::NilObjectException);
    EXPECT_EQ(Globals::dictDriverStruct, nullptr);
}

TEST(DriverCatalogueBuildTest, WorkWaitingInTheEventLoopRunsDuringTheBuildAndSeesTheRowsSoFar)
{
    qvtest::qtApp();
    std::optional<std::size_t> seen;
    QTimer::singleShot(0, [&seen] { seen = Globals::dictDriverStruct->size(); });
    Globals::Init_Struct();
    ASSERT_TRUE(seen.has_value());
    EXPECT_LT(*seen, 83u);
    EXPECT_EQ(Globals::dictDriverStruct->size(), 83u);
}

TEST_F(DriverCatalogueTest, CountsPerRangeAndGroup)
{
    auto const& catalogue = *Globals::dictDriverStruct;
    EXPECT_EQ(catalogue.size(), 83u);
    std::map<std::pair<std::int64_t, std::int64_t>, int> perRange = {
        {{4096, 4400}, 0}, {{8192, 8300}, 0}, {{61440, 61500}, 0}};
    std::map<QString, int> deviceGroups;
    for (auto const& [id, row] : catalogue) {
        EXPECT_EQ(row->driverID, id);
        for (auto& [range, count] : perRange)
            count += id >= range.first && id <= range.second;
        if (id >= 8192 && id <= 8300)
            ++deviceGroups[row->driverGroup];
    }
    EXPECT_EQ(perRange.at({4096, 4400}), 4);
    EXPECT_EQ(perRange.at({8192, 8300}), 62);
    EXPECT_EQ(perRange.at({61440, 61500}), 17);
    EXPECT_EQ(deviceGroups, (std::map<QString, int>{{"Enviroment", 11}, {"System", 10}, {"Actuator", 8}, {"HID", 8},
                                                    {"Network", 7}, {"Display", 5}, {"Distance", 5}, {"Other", 5},
                                                    {"Location", 3}}));
    for (std::int64_t absent : {8196, 8215, 8235, 8237, 8238, 8239, 8260, 8300, 61440, 61449, 61459, 61500, 4101, 4353})
        EXPECT_FALSE(catalogue.contains(absent)) << absent;
}

TEST_F(DriverCatalogueTest, RowsOfTheCatalogue)
{
    struct Case {
        std::int64_t id;
        char const* pane;
        char const* group;
        char const* description;
        std::shared_ptr<ravik::Picture> icon16;
        std::shared_ptr<ravik::Picture> icon64;
    } const cases[] = {
        {4096, "Ctrl_Master", "System", "Operating system Kelvra", kernel_x16(), kernel_x64()},
        {4097, "Ctrl_USB", "Network", "Build in multiple serial connector", usb_x16(), usb_x64()},
        {4100, "Ctrl_Master", "Network", "Gatway to the UDP network", network_x16(), network_x64()},
        {8193, "Ctrl_Master", "Network", "Build in multiple serial connector", usb_x16(), usb_x64()},
        {8200, "Ctrl_I2C", "System", "Controller for I2C connections", network_x16(), network_x64()},
        {8247, "Ctrl_Master", "Enviroment", "Reads out humidity & temperature", climate_x16(), climate_x64()},
        {8251, "Ctrl_Motor", "Actuator", "2 channel motor driver", motor_x16(), motor_x64()},
        {8226, "Ctrl_Master", "Enviroment", "Ambiente light. Senses the  illuminance of light, measured in lux",
         ambiente_x16(), ambiente_x64()},
        {8230, "Ctrl_Master", "Distance", "Face recpgnition with ESPEye camera", ai_face_x16(), ai_face_x64()},
        {8233, "Ctrl_Master", "Enviroment", "Color sensor ", ambiente_x16(), ambiente_x64()},
        {8234, "Ctrl_GPS", "Location", "GPS receiver", gps_x16(), gps_x64()},
        {8255, "Ctrl_Display", "Display", "Color LCD Display. Use Macros or Display Designer to edit screen.",
         display_x16(), display_x64()},
        {8257, "Ctrl_Master", "Other", "microphone driver", speaker_x16(), speaker_x64()},
        {8258, "Ctrl_Master", "Other", "microphone driver", microphone_x16(), microphone_x64()},
        {61442, "Ctrl_Storage", "Actuator", "Tasmota light & switching network", tasmota_x16(), tasmota_x64()},
        {61443, "Ctrl_Master", "Network", "Quorvel cloud network. Needed for mobile app", qvcloud_x16(),
         qvcloud_x64()},
        {61444, "Ctrl_Master", "Actuator", "Shelly Bulb light & switching network", tasmota_x16(), tasmota_x64()},
        {61448, "Ctrl_Master", "Actuator", "Web Gateway to Nuki Lock", nuki_x16(), nuki_x64()},
        {61453, "Ctrl_Master", "System", "Gateway to the UDP network", network_x16(), network_x64()},
        {61458, "Ctrl_Storage", "System", "Filesystem for storage", kernel_x16(), kernel_x64()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.id);
        auto const& row = Globals::dictDriverStruct->at(c.id);
        EXPECT_EQ(row->paneClass, c.pane);
        EXPECT_EQ(Globals::Driver_GetGroup(c.id), c.group);
        EXPECT_EQ(Globals::Driver_GetDescription(c.id), c.description);
        ASSERT_NE(c.icon16, nullptr);
        EXPECT_EQ(Globals::Driver_GetIcon(c.id, 16), c.icon16);
        EXPECT_EQ(Globals::Driver_GetIcon(c.id, 64), c.icon64);
    }
    // Rows of several ids are separate rows with equal fields.
    EXPECT_NE(Globals::dictDriverStruct->at(8201), Globals::dictDriverStruct->at(8245));
    EXPECT_EQ(Globals::dictDriverStruct->at(8245)->driverID, 8245);
}

TEST_F(DriverCatalogueTest, EveryCatalogueIconIsAPictureOfItsSize)
{
    for (auto const& [id, row] : *Globals::dictDriverStruct) {
        SCOPED_TRACE(id);
        int const sizes[] = {16, 32, 64};
        std::shared_ptr<ravik::Picture> const icons[] = {row->icon16, row->icon32, row->icon64};
        for (int i = 0; i < 3; ++i) {
            ASSERT_NE(icons[i], nullptr) << sizes[i];
            EXPECT_EQ(icons[i]->Width(), sizes[i]);
        }
    }
}

TEST_F(DriverCatalogueTest, IdsWithoutARowGetThePlaceholders)
{
    EXPECT_EQ(Globals::Driver_GetDescription(9999), "No description yet (9999)");
    EXPECT_EQ(Globals::Driver_GetDescription(-5), "No description yet (-5)");
    EXPECT_EQ(Globals::Driver_GetDescription(61449), "No description yet (61449)");
    EXPECT_EQ(Globals::Driver_GetGroup(61449), "No group yet");
    EXPECT_EQ(Globals::Driver_GetIcon(9999, 32), cap_x32());
    EXPECT_EQ(Globals::Driver_GetIcon(61440, 64), cap_x64());
    EXPECT_NE(cap_x64(), nullptr);
    EXPECT_EQ(Globals::Driver_GetIcon(4097, 48), nullptr);
    EXPECT_EQ(Globals::Driver_GetIcon(9999, 48), nullptr);
}

TEST_F(DriverCatalogueTest, ABuilderCalledAgainReplacesTheRow)
{
    auto const before = Globals::dictDriverStruct->at(8224);
    Globals::Init_StructESP(8224);
    EXPECT_NE(Globals::dictDriverStruct->at(8224), before);
    EXPECT_EQ(Globals::dictDriverStruct->size(), 83u);
    EXPECT_EQ(Globals::dictDriverStruct->at(8225)->description, before->description);
    Globals::Init_StructAll(8224);
    Globals::Init_StructDesktop(61441);
    EXPECT_EQ(Globals::dictDriverStruct->size(), 83u);
}

} // namespace

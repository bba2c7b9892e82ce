#include "designer/app/MessageRead.h"

#include "engine/host/RI20Classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

// A party's key is "<project>_<device>" where both are texts, short or long,
// and nothing where either is missing or no text.
TEST(MessageRead, APlainPartyIsItsProjectAndDeviceJoinedWhereBothAreTexts)
{
    std::string const longName(40, 'p');
    struct Case {
        char const* what;
        std::optional<rvk::Variant> project;
        std::optional<rvk::Variant> device;
        std::optional<std::string> key;
    };
    Case const cases[] = {
        {"short texts", rvk::Variant("lab"), rvk::Variant("esp"), "lab_esp"},
        {"long texts", rvk::Variant(longName), rvk::Variant(longName + "-d"), longName + "_" + longName + "-d"},
        {"empty texts", rvk::Variant(""), rvk::Variant(""), "_"},
        {"a device number", rvk::Variant("lab"), rvk::Variant(7.0), std::nullopt},
        {"no device", rvk::Variant("lab"), std::nullopt, std::nullopt},
        {"no project", std::nullopt, rvk::Variant("esp"), std::nullopt},
        {"no party", std::nullopt, std::nullopt, std::nullopt},
    };
    for (Case const& each : cases) {
        SCOPED_TRACE(each.what);
        auto message = std::make_shared<RI20::Message>();
        if (each.project)
            message->Subscript(rvk::Variant(":sender.project"), std::make_shared<RI20::Value>(*each.project));
        if (each.device)
            message->Subscript(rvk::Variant(":sender.device"), std::make_shared<RI20::Value>(*each.device));
        EXPECT_EQ(MessageRead::PlainParty(*message, "sender"), each.key);
    }
}

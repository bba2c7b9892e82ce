/*
 * Checks how MessageRead::PlainParty builds a party's key from a message, first over plain values
 * and then over registers rewired by hand. The second part reaches below RI20::Message into the
 * engine's map registers, because setting a value through Subscript would not give a text held by
 * reference or by share. An empty optional means that no key could be read this way, which differs
 * from the key "_" of two empty texts.
 */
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
    // Forty characters each side make the long key 40 + 1 + 42 = 83 characters, against 7 for
    // "lab_esp".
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
        // A missing part is left unset rather than set to an empty text; with both missing the
        // message has no sender at all.
        if (each.project)
            message->Subscript(rvk::Variant(":sender.project"), std::make_shared<RI20::Value>(*each.project));
        if (each.device)
            message->Subscript(rvk::Variant(":sender.device"), std::make_shared<RI20::Value>(*each.device));
        EXPECT_EQ(MessageRead::PlainParty(*message, "sender"), each.key);
    }
}

TEST(MessageRead, APlainPartyReadsTextsHeldOtherwiseAsTheirValuesGiveThem)
{
    // A party that is no map has no key.
    auto asText = std::make_shared<RI20::Message>();
    asText->Subscript(rvk::Variant("sender"), std::make_shared<RI20::Value>(rvk::Variant("lab_esp")));
    EXPECT_EQ(MessageRead::PlainParty(*asText, "sender"), std::nullopt);

    // A project held by reference to a text elsewhere: the text at the time
    // of the read. Held as a share of one: none, the slower reads give it.
    qv2core::PNewValue outside(std::string("lab"));
    // Both sources are declared outside the loop so that they outlive the messages pointing at
    // them; the reference case stores the bare address of outside.
    auto shared = std::make_shared<qv2core::PNewValue>(std::string("lab"));
    for (bool byReference : {true, false}) {
        SCOPED_TRACE(byReference ? "reference" : "share");
        auto message = std::make_shared<RI20::Message>();
        message->Subscript(rvk::Variant(":sender.project"), std::make_shared<RI20::Value>(rvk::Variant("")));
        message->Subscript(rvk::Variant(":sender.device"), std::make_shared<RI20::Value>(rvk::Variant("esp")));
        // Each level is resolved to the register that really holds the map before data.map is
        // touched, and the kind is asserted because data.map is only meaningful for K_MAP.
        qv2core::Register& root = qv2core::resolveRegister(message->value(), true);
        ASSERT_EQ(root.kind(), qv2core::K_MAP);
        qv2core::Register& sender = qv2core::resolveRegister(root.data.map->find("sender")->second, true);
        ASSERT_EQ(sender.kind(), qv2core::K_MAP);
        // The lookup is used without an end check, so it relies on the Subscript calls above
        // having created both entries.
        qv2core::Register& project = sender.data.map->find("project")->second;
        // The old text is released before the register is overwritten with a blank one, which then
        // takes the new kind.
        qv2core::CleanReg(project);
        project = qv2core::Register();
        if (byReference) {
            project.data.ref = &outside;
            project.setKind(qv2core::K_REF);
        } else {
            // The share is built in a temporary value, whose invalidate hands its register over to
            // the map entry.
            qv2core::PNewValue share;
            share = shared;
            project = share.invalidate();
        }
        // Sets both texts back, since the first pass through the loop leaves them at "lab2".
        outside = std::string("lab");
        *shared = std::string("lab");
        EXPECT_EQ(MessageRead::PlainParty(*message, "sender"),
                  byReference ? std::optional<std::string>("lab_esp") : std::nullopt);
        // The message itself is untouched between the two reads, so "lab2_esp" can only come from
        // following the reference again.
        outside = std::string("lab2");
        *shared = std::string("lab2");
        EXPECT_EQ(MessageRead::PlainParty(*message, "sender"),
                  byReference ? std::optional<std::string>("lab2_esp") : std::nullopt);
    }
}

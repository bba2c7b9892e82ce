// The pane protocol every device pane calls: the driver's node read by
// plain keys, calls whose names must be plain and whose texts are literals,
// the message for a remote device and the run on the local engine.

#include "designer/panes/PaneProtocol.h"

#include "ravik/core/Dictionary.h"
#include "tests/designer/panes/PaneSideFixture.h"

class PaneProtocolTest : public PaneSideTest {};

TEST_F(PaneProtocolTest, CallsTakePlainNamesOnlyAndTextsAsLiterals)
{
    struct Case {
        char const* driver;
        char const* method;
        QStringList arguments;
        char const* call;
    };
    // TextArgument puts a backslash before each quote and backslash, so the text cannot end its
    // literal early. A driver or method name that is empty or holds other characters, such as ";"
    // or "()", yields no call at all rather than a corrected one.
    Case const cases[] = {
        {"led", "setPin", {PaneProtocol::NumberArgument(-5), PaneProtocol::BooleanArgument(true)}, "drv.led.setPin(-5,true)"},
        {"led", "say", {PaneProtocol::TextArgument("a \"b\" \\c")}, "drv.led.say(\"a \\\"b\\\" \\\\c\")"},
        {"led", "ping", {}, "drv.led.ping()"},
        {"led;lib.x", "ping", {}, ""},
        {"led", "ping()", {}, ""},
        {"", "ping", {}, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.driver + std::string(".") + c.method);
        EXPECT_EQ(PaneProtocol::Call(c.driver, c.method, c.arguments), QString::fromLatin1(c.call));
    }
    // The literal reads back as the text itself.
    for (QString const& text : {QStringLiteral("a \"b\" \\c"), QStringLiteral("\");lib.log(1);(\"")}) {
        // The literal is run as a script by itself and its value compared. The second text would
        // close the literal and call lib.log if its quotes went in unescaped.
        auto const said = PaneProtocol::RunLocal(PaneProtocol::TextArgument(text));
        ASSERT_TRUE(said);
        EXPECT_EQ(QString::fromStdString(said->toText()), text);
    }
}

TEST_F(PaneProtocolTest, ADriversNodeIsReadByPlainKeysWithoutAddingToTheTree)
{
    EXPECT_EQ(static_cast<long long>(PaneProtocol::DriverNode("lab_esp", "led", {"var", "level"})), 3);
    EXPECT_EQ(PaneProtocol::DictionaryOf(PaneProtocol::DriverNode("lab_esp", "led"))->KeyCount(), 3);
    engine.addDriver("lamp");
    // The local device is found although its key is written in other case than "home_desktop".
    EXPECT_NE(PaneProtocol::DictionaryOf(PaneProtocol::DriverNode("HOME_desktop", "lamp")), nullptr);
    EXPECT_EQ(PaneProtocol::DriverNode("HOME_desktop", "lamp", {"var", "enabled"}).Type(), qv2core::V_BOOLEAN);
    EXPECT_EQ(PaneProtocol::DictionaryOf(PaneProtocol::DriverNode("lab_esp", "ghost")), nullptr);

    // A key holding "." names no other device's entry.
    mirror("lab", {"x", "drv", "led", "var", "level"}, 1LL);
    EXPECT_EQ(PaneProtocol::DriverNode("lab.x", "led").Type(), qv2core::V_NONE);
    // Asked after the lookups above, which must have left no entry for the keys they did not find.
    EXPECT_FALSE(qv2core::System::globalVals["dev"].contains(std::string("lab.x")));
    EXPECT_FALSE(qv2core::System::globalVals["dev"]["lab_esp"]["drv"].contains(std::string("ghost")));
}

TEST_F(PaneProtocolTest, ARemoteDeviceIsAskedByOneMessageAndTheLocalEngineRunsTheCallAtOnce)
{
    auto handler = std::make_shared<NotingHandler>();
    std::uint32_t const id = PaneProtocol::Send(handler, "lab_esp", "setPin", PaneProtocol::Call("led", "setPin", {"4"}),
                                                {{":driver", "led"}});
    ASSERT_EQ(root->sent.size(), 1u);
    EXPECT_EQ(root->sent[0].id, id);
    RI20::Value& sent = *root->sent[0].copy;
    EXPECT_EQ(sentText(sent, "cmd"), QStringLiteral("setPin"));
    EXPECT_EQ(sentText(sent, "driver"), QStringLiteral("led"));
    EXPECT_EQ(sentText(sent, ":receiver.device"), QStringLiteral("esp"));
    EXPECT_NE(sent.Subscript(rvk::Variant("onReceive"))->toText().find("me.result = drv.led.setPin(4)"), std::string::npos);
    // HandlerDict holds a weak pointer, so the caller has to keep the handler alive until the
    // answer comes.
    EXPECT_EQ(root->HandlerDict.at(id).lock(), handler);
    // An empty call, as Call returns for a refused name, sends nothing and gives 0 for the id.
    EXPECT_EQ(PaneProtocol::Send(handler, "lab_esp", "x", QString()), 0u);
    EXPECT_EQ(root->sent.size(), 1u);

    auto lamp = engine.addDriver("lamp");
    // Enabled first, so that false afterwards shows that the call ran before RunLocal returned.
    lamp->enable();
    auto const result = PaneProtocol::RunLocal(PaneProtocol::Call("lamp", "enabled", {PaneProtocol::BooleanArgument(false)}));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->toText(), "OK");
    EXPECT_FALSE(static_cast<bool>(lamp->member("var")["enabled"]));
    EXPECT_EQ(PaneProtocol::RunLocal(QString()), nullptr);
    EXPECT_EQ(root->sent.size(), 1u);
}

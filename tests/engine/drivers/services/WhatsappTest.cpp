// The messaging-gateway driver end to end against a local HTTPS gateway.
#include "engine/drivers/services/Whatsapp.h"
#include "engine/io/HTTPClientT.h"
#include "engine/value/Error.h"
#include "tests/support/ServiceFake.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

using namespace qv2core;
using namespace qvtest;

namespace {

// A test engine with an HTTP client "httpclient" and a gateway driver "wa"
// whose gateway is `port` on localhost.
struct GatewayWorld {
    GatewayWorld(unsigned port, std::string const& apiKey)
    {
        // The gateway driver finds its client by this name, which is the default of its
        // `httpClient` setting.
        http = engine.addDriver<HTTPClientT>("httpclient");
        gateway = engine.addDriver<Whatsapp>("wa");
        PNewValue cfg = gateway->member("cfg");
        cfg["apiKey"] = apiKey;
        cfg["phoneNumber"] = "+4366412345";
        cfg["gatewayHost"] = "localhost";
        cfg["gatewayPort"] = static_cast<int>(port);
    }
    // The gateway driver sends through the HTTP client, so it is disabled first.
    ~GatewayWorld()
    {
        gateway->disable();
        http->disable();
    }
    PNewValue send(std::string const& message) { return callMethod(*gateway, "sendMessage", {PNewValue(message)}); }

    TestEngine engine;
    std::shared_ptr<HTTPClientT> http;
    std::shared_ptr<Whatsapp> gateway;
};

TEST(GatewayDriver, SendsPhoneTextAndKeyFormEncodedOverHttps)
{
    TrustedTestCA trust;
    // `&`, `+`, `=` and `#` all have a meaning in a URL. Sent unencoded, the `&` would end the key
    // after its first letter.
    std::string const key = "k&y+1=#";
    ServiceFake gatewayFake(trust.ca, "http", true, {"--apikey", key});
    ASSERT_TRUE(gatewayFake.listening);
    GatewayWorld world(gatewayFake.port, key);
    ASSERT_EQ(world.gateway->enable(), Error::OK);

    // `%20` must arrive as these three characters and not as a space, so the percent sign needs
    // encoding as well. The two escaped bytes are one UTF-8 character.
    std::string const message = "hi & bye + #1 = ok \xC3\xBC%20";
    EXPECT_EQ(world.send(message), Error::OK);
    std::vector<std::string> requests = gatewayFake.entries();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(ServiceFake::field(requests[0], "path"), "/whatsapp.php");
    // The log keeps a list of values for each parameter, and `0` picks the first. An unencoded
    // plus sign would have been read as a space.
    EXPECT_EQ(ServiceFake::field(requests[0], "query/phone/0"), "+4366412345");
    EXPECT_EQ(ServiceFake::field(requests[0], "query/text/0"), message);
    EXPECT_EQ(ServiceFake::field(requests[0], "query/apikey/0"), key);
    // The key is a secret setting: scripts and peers see it hidden.
    EXPECT_EQ(text(world.gateway->member("cfg")["apiKey"]), "***");
}

TEST(GatewayDriver, ARefusingOrSilentGatewayIsAnError)
{
    TrustedTestCA trust;
    ServiceFake refusing(trust.ca, "http", true, {"--apikey", "other"});
    ServiceFake silent(trust.ca, "http", true, {"--silent"});
    ASSERT_TRUE(refusing.listening && silent.listening);
    // The key differs from the one the gateway accepts, so it answers with HTTP status 403, which
    // must show in the error text.
    GatewayWorld world(refusing.port, "mine");
    ASSERT_EQ(world.gateway->enable(), Error::OK);
    PNewValue refused = world.send("hello");
    EXPECT_EQ(refused.Type(), V_ERROR);
    EXPECT_NE(text(refused).find("403"), std::string::npos) << text(refused);

    world.gateway->member("cfg")["gatewayPort"] = static_cast<int>(silent.port);
    PNewValue timeout(V_MAP);
    // Shortens the wait for the silent gateway to one second.
    timeout["timeout(ms)"] = 1000;
    world.http->changeTimeout(timeout);
    // Enabling a driver that is already on returns OK as well.
    ASSERT_EQ(world.gateway->enable(), Error::OK);
    PNewValue unanswered = world.send("hello");
    EXPECT_EQ(unanswered.Type(), V_ERROR);
    EXPECT_NE(unanswered, Error::OK);
    // The silent gateway logs the request although it gives no answer. A count of one shows that
    // the message was not sent again after the time-out.
    EXPECT_EQ(silent.entries().size(), 1u);
}

TEST(GatewayDriver, SendsNothingWithoutClientKeyOrHost)
{
    TrustedTestCA trust;
    ServiceFake gatewayFake(trust.ca, "http", true, {});
    ASSERT_TRUE(gatewayFake.listening);
    GatewayWorld world(gatewayFake.port, "");
    // The client exists in the engine, but before `enable` the driver has not got hold of it.
    EXPECT_EQ(text(world.send("x")), "ErrorCode:2(HTTPClient not found)");
    ASSERT_EQ(world.gateway->enable(), Error::OK);
    EXPECT_EQ(text(world.send("x")), "ErrorCode:2(apiKey not set)");
    // With a key in place, the next send gets past the key check and fails on the empty host
    // instead.
    world.gateway->member("cfg")["apiKey"] = "k";
    world.gateway->member("cfg")["gatewayHost"] = "";
    // A missing host does not make `enable` fail; it is reported when a message is sent.
    ASSERT_EQ(world.gateway->enable(), Error::OK);
    EXPECT_EQ(text(world.send("x")), "ErrorCode:2(Gateway address not set)");
    // All three sends were refused locally, before any request went out.
    EXPECT_TRUE(gatewayFake.entries().empty());
}

} // namespace

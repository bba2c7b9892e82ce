// The cloud driver end to end against a local HTTPS cloud service.
#include "engine/drivers/services/QVCloud.h"
#include "engine/io/HTTPClientT.h"
#include "engine/value/Error.h"
#include "tests/support/ServiceFake.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueBuilders.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

using namespace qv2core;
using namespace qvtest;

namespace {

// A test engine of user "anna" with an HTTP client and a cloud driver
// "cloud" whose service is `port` on localhost; no MQTT gate.
struct CloudWorld {
    explicit CloudWorld(unsigned port)
    {
        // These three parts come back joined with dots as the `device` of an upload,
        // "anna.home.panel".
        engine.setIdentity("anna", "home", "panel");
        // The name has to match the cloud driver's `httpClient` setting, which is left at its
        // default, "httpclient".
        http = engine.addDriver<HTTPClientT>("httpclient");
        cloud = engine.addDriver<QVCloud>("cloud");
        PNewValue cfg = cloud->member("cfg");
        cfg["cloudHost"] = "localhost";
        cfg["cloudPort"] = static_cast<int>(port);
        // The upload reports on the drivers listed here. "nope" names no driver, so its entry
        // shows how an unknown name is reported.
        cfg["drivers"] = arrayOf({PNewValue("httpclient"), PNewValue("nope")});
    }
    // An upload may still be running when a test ends, so it is waited for first. The client is
    // disabled last because the cloud driver sends through it.
    ~CloudWorld()
    {
        cloud->waitForUpload();
        cloud->disable();
        http->disable();
    }
    PNewValue login(std::string const& password)
    {
        return callMethod(*cloud, "requestToken", {PNewValue(password)});
    }
    // Returns what the driver's own `update` answered, not what came of the upload: a service that
    // refuses the token still leaves OK here. Waiting before the return means the service's log
    // can be read straight afterwards.
    PNewValue update()
    {
        PNewValue none;
        PNewValue result = cloud->update(none);
        cloud->waitForUpload();
        return result;
    }
    // Stores the password with the system driver instead of the cloud driver's settings. The first
    // three arguments repeat the identity from the constructor.
    void setSystemPassword(std::string const& password)
    {
        callMethod(*engine.system, "setUserData",
                   {PNewValue("anna"), PNewValue("home"), PNewValue("panel"), PNewValue(""), PNewValue(password)});
    }

    // Declared first and so destroyed last, after both driver pointers have been released.
    TestEngine engine;
    std::shared_ptr<HTTPClientT> http;
    std::shared_ptr<QVCloud> cloud;
};

TEST(CloudDriver, LoginStoresTheTokenAndTheUploadCarriesIt)
{
    // The authority comes before the service, which takes its certificate from it, and before the
    // world. It therefore outlives both, and the earlier trust file returns only after the drivers
    // are disabled.
    TrustedTestCA trust;
    ServiceFake service(trust.ca, "http", true, {"--password", "pw", "--token", "tok-1"});
    ASSERT_TRUE(service.listening);
    CloudWorld world(service.port);
    ASSERT_EQ(world.cloud->enable(), Error::OK);
    EXPECT_FALSE(static_cast<bool>(world.cloud->member("var")["hasToken"]));

    EXPECT_EQ(world.login("pw"), Error::OK);
    EXPECT_TRUE(static_cast<bool>(world.cloud->member("var")["hasToken"]));
    // Reading the setting gives a mask; only `secretSetting` returns the stored token.
    EXPECT_EQ(text(world.cloud->member("cfg")["token"]), "***");
    EXPECT_EQ(world.cloud->secretSetting("token"), "tok-1");
    EXPECT_EQ(world.update(), Error::OK);

    std::vector<std::string> requests = service.entries();
    // One login and one upload: with a token in store, `update` does not log in again.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(ServiceFake::field(requests[0], "path"), "/login.php");
    std::string login = ServiceFake::field(requests[0], "body");
    EXPECT_EQ(ServiceFake::field(login, "UserName"), "anna");
    EXPECT_EQ(ServiceFake::field(login, "UserPassword"), "pw");

    EXPECT_EQ(ServiceFake::field(requests[1], "path"), "/set_data.php");
    EXPECT_EQ(ServiceFake::field(requests[1], "headers/Authorization"), "Bearer tok-1");
    EXPECT_EQ(ServiceFake::field(requests[1], "headers/Content-Type"), "application/json");
    std::string upload = ServiceFake::field(requests[1], "body");
    EXPECT_EQ(ServiceFake::field(upload, "device"), "anna.home.panel") << upload;
    EXPECT_EQ(ServiceFake::field(upload, "drv/httpclient/var/enabled"), "true") << upload;
    // Searched in the raw text because `field` returns only strings and booleans, and would give
    // an empty string for a number.
    EXPECT_NE(upload.find("\"driverID\":61450"), std::string::npos) << upload;
    // An unknown driver does not stop the upload; its entry carries the error text instead.
    EXPECT_NE(ServiceFake::field(upload, "drv/nope").find("Driver not found"), std::string::npos) << upload;
}

TEST(CloudDriver, ARefusedTokenIsDroppedAndTheNextUpdateLogsInAgain)
{
    TrustedTestCA trust;
    ServiceFake service(trust.ca, "http", true, {"--password", "pw", "--token", "fresh"});
    ASSERT_TRUE(service.listening);
    CloudWorld world(service.port);
    // Without this password the second update could not log in once the stale token is gone.
    world.setSystemPassword("pw");
    world.cloud->member("cfg")["token"] = "stale";
    ASSERT_EQ(world.cloud->enable(), Error::OK);
    // The first update sends "stale" and is refused, which drops the token. The second finds none,
    // logs in and uploads with "fresh", so the log holds 1 + 2 = 3 requests.
    EXPECT_EQ(world.update(), Error::OK);
    EXPECT_EQ(world.update(), Error::OK);

    std::vector<std::string> requests = service.entries();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(ServiceFake::field(requests[0], "headers/Authorization"), "Bearer stale");
    EXPECT_EQ(ServiceFake::field(requests[1], "path"), "/login.php");
    EXPECT_EQ(ServiceFake::field(requests[2], "headers/Authorization"), "Bearer fresh");
    EXPECT_EQ(world.cloud->secretSetting("token"), "fresh");
}

TEST(CloudDriver, RefusedLoginAndSilentServiceAreAnswersNotTokens)
{
    TrustedTestCA trust;
    ServiceFake service(trust.ca, "http", true, {"--password", "pw", "--token", "tok"});
    ServiceFake silent(trust.ca, "http", true, {"--silent"});
    ASSERT_TRUE(service.listening && silent.listening);
    CloudWorld world(service.port);
    ASSERT_EQ(world.cloud->enable(), Error::OK);
    PNewValue refused = world.login("wrong");
    // The service's own error text reaches the caller, and no token is stored.
    EXPECT_EQ(text(refused["error"]), "wrong password");
    EXPECT_FALSE(static_cast<bool>(world.cloud->member("var")["hasToken"]));
    EXPECT_EQ(world.cloud->secretSetting("token"), "");

    // The new port applies without enabling the driver again: the right password would have
    // succeeded at the first service.
    world.cloud->member("cfg")["cloudPort"] = static_cast<int>(silent.port);
    PNewValue timeout(V_MAP);
    // One second, set on the HTTP client, keeps the wait for the silent service short.
    timeout["timeout(ms)"] = 1000;
    world.http->changeTimeout(timeout);
    PNewValue unanswered = world.login("pw");
    EXPECT_EQ(unanswered.Type(), V_ERROR);
    EXPECT_NE(unanswered, Error::OK);
    EXPECT_EQ(world.cloud->secretSetting("token"), "");
}

TEST(CloudDriver, SendsNothingWithoutHostTokenOrPassword)
{
    TrustedTestCA trust;
    ServiceFake service(trust.ca, "http", true, {"--password", "pw", "--token", "tok"});
    ASSERT_TRUE(service.listening);
    CloudWorld world(service.port);
    // The host and port are already set, but before `enable` the driver has no HTTP client to send
    // with.
    EXPECT_EQ(text(world.login("pw")), "ErrorCode:2(No HTTP client)");
    ASSERT_EQ(world.cloud->enable(), Error::OK);
    // Neither a token nor a system password has been set, so there is nothing to log in with.
    EXPECT_EQ(text(world.update()), "ErrorCode:2(no token and no pwd)");
    world.cloud->member("cfg")["cloudHost"] = "";
    EXPECT_EQ(text(world.login("pw")), "ErrorCode:2(Cloud address not set)");
    EXPECT_TRUE(service.entries().empty());
}

} // namespace

#include "engine/io/HTTPDriver.h"
#include "engine/system/Storage.h"
#include "engine/value/Error.h"
#include "tests/support/ResultText.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using namespace qv2core;
using namespace qvtest;

namespace {

class WebServiceTestDriver : public HTTPDriver {
public:
    std::string Idf() const override { return "webservicetest"; }
    std::shared_ptr<HTTPClientT> currentClient() { return client.lock(); }
};

} // namespace

TEST(HTTPDriver, EnableFindsAndEnablesTheNamedClient)
{
    TestEngine engine;
    auto client = engine.addDriver<HTTPClientT>("httpclient");
    auto user = engine.addDriver<WebServiceTestDriver>("svc");
    PNewValue& me = *user;
    EXPECT_EQ(static_cast<std::string>(me["cfg"]["httpClient"]), "httpclient");
    ASSERT_FALSE(client->getEnabled());
    EXPECT_EQ(resultText(user->enable()), "OK");
    EXPECT_TRUE(client->getEnabled());
    EXPECT_EQ(user->currentClient(), client);
    EXPECT_EQ(resultText(user->disable()), "OK");
    EXPECT_TRUE(client->getEnabled());
}

TEST(HTTPDriver, EnableWithoutAClientFails)
{
    TestEngine engine;
    engine.addDriver<Storage>("files");
    auto user = engine.addDriver<WebServiceTestDriver>("svc");
    PNewValue& me = *user;
    struct Case {
        char const* name;
    } cases[] = {{"missing"}, {"files"}}; // no such driver; a driver of another class
    for (auto const& c : cases) {
        me["cfg"]["httpClient"] = c.name;
        EXPECT_EQ(resultText(user->enable()), "E:No HTTP Client found") << c.name;
        EXPECT_FALSE(user->getEnabled());
    }
}

TEST(HTTPDriver, EnableAfterTheClientWasRemovedFails)
{
    TestEngine engine;
    auto user = engine.addDriver<WebServiceTestDriver>("svc");
    {
        auto client = engine.addDriver<HTTPClientT>("httpclient");
        ASSERT_EQ(resultText(user->enable()), "OK");
        user->disable();
        client->setName(nullptr);
        System::globalVals["drv"].erase(std::string("httpclient"));
    }
    EXPECT_EQ(user->currentClient(), nullptr);
    EXPECT_EQ(resultText(user->enable()), "E:No HTTP Client found");
}

// Secret settings of every driver: scripts write them, but read, print and
// send only "***"; engine code and the driver's file keep the value.
#include "engine/script/Error.h"
#include "engine/system/Driver.h"
#include "engine/system/IOCon.h"
#include "engine/system/SecretRedaction.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

using namespace qv2core;
using namespace qvtest;

namespace {

TEST(DriverSecrets, ScriptsWriteSecretSettingsButReadThemHidden)
{
    TestEngine engine;
    auto driver = engine.addDriver("svc");
    runScript(":{drv.svc.cfg.password = \"hunter2\"; drv.svc.cfg.apiKey = \"k-1\"; drv.svc.cfg.keyFile = \"/k.pem\"; "
              "drv.svc.cfg.host = \"h\"}");
    engine.system->mainTask();

    EXPECT_EQ(text(runScript(":out = drv.svc.cfg.password")), HiddenSecret);
    EXPECT_EQ(text(runScript(":out = drv.svc.cfg.apiKey")), HiddenSecret);
    EXPECT_EQ(text(runScript(":out = drv.svc.cfg.keyFile")), "/k.pem");
    EXPECT_EQ(text(runScript(":out = drv.svc.cfg.host")), "h");
    std::string whole = printed(runScript(":out = drv.svc.cfg"));
    EXPECT_EQ(whole.find("hunter2"), std::string::npos) << whole;
    EXPECT_EQ(whole.find("k-1"), std::string::npos) << whole;
    EXPECT_EQ(driver->secretSetting("password"), "hunter2");
    EXPECT_EQ(driver->secretSetting("apiKey"), "k-1");

    // Settings written back as they were read keep the secrets; a new value
    // replaces one; an empty one clears it.
    runScript(":{c = drv.svc.cfg; c.apiKey = \"k-2\"; out = drv.svc.setConfig(c)}");
    EXPECT_EQ(driver->secretSetting("password"), "hunter2");
    EXPECT_EQ(driver->secretSetting("apiKey"), "k-2");
    runScript(":drv.svc.cfg.apiKey = \"\"");
    engine.system->mainTask();
    EXPECT_EQ(driver->secretSetting("apiKey"), "");
    EXPECT_EQ(text(runScript(":out = drv.svc.cfg.apiKey")), "");
}

TEST(DriverSecrets, TheDriverFileKeepsTheSecretAndLoadingHidesItAgain)
{
    TestEngine engine;
    auto driver = engine.addDriver("svc");
    driver->member("cfg")["token"] = "t-9";
    ASSERT_EQ(callMethod(*driver, "saveConfig").Type(), V_OK);
    EXPECT_EQ(text(driver->member("cfg")["token"]), HiddenSecret);

    std::ifstream file(engine.saveFolder.file("svc.drv/cfg.dat"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("t-9"), std::string::npos);

    std::istringstream stored(bytes.substr(4), std::ios::binary);
    IOCon connection(stored);
    auto loaded = std::make_shared<TestDriver>();
    loaded->init(&connection);
    EXPECT_EQ(text(loaded->member("cfg")["token"]), HiddenSecret);
    EXPECT_EQ(loaded->secretSetting("token"), "t-9");
}

TEST(DriverSecrets, WriteOnlySettingsAreTheSecretValues)
{
    for (char const* key : {"password", "keyPassword", "apiKey", "token", "accessToken", "pwd", "clientSecret", "key"})
        EXPECT_TRUE(isWriteOnlySetting(key)) << key;
    for (char const* key : {"keyFile", "userName", "host", "keys", "mailServer"})
        EXPECT_FALSE(isWriteOnlySetting(key)) << key;
}

} // namespace

// The credentials of the device drivers are settings whose keys name them
// as secrets, so every printed or sent configuration hides them.
#include "engine/drivers/devices/NukiWifi.h"
#include "engine/drivers/devices/Onvif.h"
#include "engine/system/SecretRedaction.h"
#include "tests/engine/drivers/devices/DeviceFakes.h"
#include "tests/support/ResultText.h"

#include <gtest/gtest.h>

using namespace qv2core;
using namespace qvtest;

// Puts a password and a token into the cfg of two device drivers, runs each cfg through
// redactSecrets and compares the text of chosen entries with HiddenSecret. Keys on both sides of
// the rule are checked, so hiding everything fails just as hiding nothing does.
TEST(DeviceSecrets, CredentialSettingsAreHiddenAndOtherSettingsShown)
{
    DeviceWorld world;
    std::shared_ptr<Driver> drivers[] = {world.engine.addDriver<Onvif>("camera"),
                                         world.engine.addDriver<NukiWifi>("lock")};
    struct Case {
        int driver;
        char const* key;
        bool hidden;
    };
    // Both credentials get real values first, so a hidden entry stands for an actual text.
    drivers[0]->member("cfg")["password"] = "cam-pass";
    drivers[1]->member("cfg")["token"] = "lock-token";
    for (Case const& c : {Case{0, "password", true}, Case{0, "userName", false}, Case{0, "ipAddress", false},
                          Case{1, "token", true}, Case{1, "host", false}}) {
        SCOPED_TRACE(c.key);
        PNewValue shown = redactSecrets(drivers[c.driver]->member("cfg"));
        std::string text = resultText(shown[c.key]);
        EXPECT_EQ(text == HiddenSecret, c.hidden) << text;
    }
}

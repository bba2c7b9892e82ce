// What the three service drivers share: registered under their class UIDs,
// and new ones hold the settings their services need, endpoints included,
// with no built-in credentials.
#include "engine/assembly/RegisterLib.h"
#include "engine/drivers/services/QVCloud.h"
#include "engine/drivers/services/SMTPClient.h"
#include "engine/drivers/services/Whatsapp.h"
#include "tests/support/TestEngine.h"
#include "tests/support/ValueInspect.h"

#include <gtest/gtest.h>

using namespace qv2core;
using namespace qvtest;

namespace {

// One expected setting of a new driver. `value` is compared with the printed form, where the
// number 443 and the text "443" look alike, so `isText` checks the stored type separately.
struct ServiceDefault {
    unsigned uid;
    char const* idf;
    char const* key;
    char const* value;
    bool isText;
};

TEST(ServiceDrivers, NewDriversAreMadeByUIDAndHoldTheirDefaults)
{
    registerLib();
    // `portNum` is text while `gatewayPort` and `cloudPort` are numbers. The empty `token` and
    // `apiKey` rows also show that an unset secret prints as empty, not as the mask "***".
    ServiceDefault const cases[] = {
        {61451, "smtpclient", "portNum", "587", true},
        {61451, "smtpclient", "userName", "", true},
        {61451, "smtpclient", "password", "", true},
        {61451, "smtpclient", "mailServer", "", true},
        {61446, "whatsapp", "apiKey", "", true},
        {61446, "whatsapp", "phoneNumber", "+43", true},
        {61446, "whatsapp", "httpClient", "httpclient", true},
        {61446, "whatsapp", "gatewayPort", "443", false},
        {61446, "whatsapp", "gatewayPath", "/whatsapp.php", true},
        {61443, "cloud", "token", "", true},
        {61443, "cloud", "updTimer", "60000", false},
        {61443, "cloud", "httpClient", "httpclient", true},
        {61443, "cloud", "cloudPort", "443", false},
        {61443, "cloud", "loginPath", "/login.php", true},
        {61443, "cloud", "dataPath", "/set_data.php", true},
    };
    TestEngine engine;
    for (ServiceDefault const& c : cases) {
        // Each row makes its own driver, so rows sharing a UID stay independent. The cast gives
        // null if the UID yields no driver, and the assertion then ends the test.
        auto driver = std::dynamic_pointer_cast<Driver>(IOObject::sharedByUID(c.uid));
        ASSERT_TRUE(driver) << c.uid;
        EXPECT_EQ(driver->Idf(), c.idf);
        driver->init(nullptr);
        PNewValue cfg = driver->member("cfg");
        // Checked first so that a missing key is not mistaken for an empty default.
        ASSERT_TRUE(cfg.contains(c.key)) << c.idf << " " << c.key;
        EXPECT_EQ(printed(cfg[c.key]), c.value) << c.idf << " " << c.key;
        EXPECT_EQ(cfg[c.key].Type() == V_STRING, c.isText) << c.idf << " " << c.key;
    }
}

} // namespace

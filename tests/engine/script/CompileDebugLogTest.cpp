/*
 * Parses short scripts while a capture collects the log, then searches the captured text for
 * argument lists. The capture has to exist before the script is parsed, because the parse is what
 * logs them.
 */
#include "engine/value/PNewValue.h"
#include "tests/engine/value/LogCapture.h"

#include <gtest/gtest.h>

using namespace qv2core;

TEST(CompileDebugLog, ArgumentListsAreLoggedWithTheUserDataPasswordsMasked)
{
    qvtest::LogCapture log(true);
    PNewValue const code(std::string(
        ":{drv.sys.setUserData(\"u\",\"p\",\"d\",\"oldSecret\",\"new\\\"Secret\"); x.SETUSERDATA(1,2,3,a + b,f(c)); "
        "other(\"u\",\"p\",\"d\",\"plain4\",\"plain5\"); setUserData(1,2)}"));
    // A script that failed to parse could log nothing, and the check that a secret is absent would
    // then pass for no reason.
    ASSERT_NE(code.Type(), V_ERROR);
    std::string const text = log.text();
    EXPECT_NE(text.find("(\"u\",\"p\",\"d\",\"****\",\"****\")"), std::string::npos) << text;
    EXPECT_NE(text.find("(1,2,3,\"****\",\"****\")"), std::string::npos) << text;
    // The fifth argument holds an escaped quote, so masking that ended at the first quote would
    // leave its tail here.
    EXPECT_EQ(text.find("Secret"), std::string::npos) << text;
    // Other calls, and a user data call too short to carry passwords, are
    // logged as they are.
    EXPECT_NE(text.find("(\"u\",\"p\",\"d\",\"plain4\",\"plain5\")"), std::string::npos) << text;
    // The list starting (1,2,3 cannot match this, as a comma follows its 2.
    EXPECT_NE(text.find("(1,2)"), std::string::npos) << text;
}

TEST(CompileDebugLog, AConnectCallIsLoggedWithItsSecondArgumentMaskedAndAPortsArgumentKept)
{
    qvtest::LogCapture log(true);
    PNewValue const code(std::string(
        ":{me.result = drv.wifi.connect(\"home\",\"wifiSecret\"); drv.usb.connect(\"/dev/ttyACM0\");}"));
    ASSERT_NE(code.Type(), V_ERROR);
    std::string const text = log.text();
    EXPECT_NE(text.find("(\"home\",\"****\")"), std::string::npos) << text;
    EXPECT_EQ(text.find("wifiSecret"), std::string::npos) << text;
    EXPECT_NE(text.find("/dev/ttyACM0"), std::string::npos) << text;
}

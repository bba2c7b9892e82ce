#include "designer/core/PasswordMask.h"

#include <gtest/gtest.h>

TEST(PasswordMaskTest, TheFourthAndFifthArgumentsOfUserDataCallsAreMasked)
{
    struct Case {
        char const* text;
        char const* masked;
    };
    Case const cases[] = {
        {R"x(:{drv.sys.setUserData("u","p","d","old","new"); drv.sys.reset();})x",
         R"x(:{drv.sys.setUserData("u","p","d","****","****"); drv.sys.reset();})x"},
        {R"x(SETUSERDATA ("u", "p", "d", "o,\"ld)", f(a,b)))x", R"x(SETUSERDATA ("u", "p", "d","****","****"))x"},
        {R"x(setUserData("u","p","d",pw,"n") then setUserData("v","q","e","x","y"))x",
         R"x(setUserData("u","p","d","****","****") then setUserData("v","q","e","****","****"))x"},
        {R"x(setUserData("u","p","d","unclosed)x", R"x(setUserData("u","p","d","****")x"},
        {R"x(setUserData("u","p","d","o","n)x", R"x(setUserData("u","p","d","****","****")x"},
        {R"x(setUserData("u","p"))x", R"x(setUserData("u","p"))x"},
        {"no call here: setUserData is named", "no call here: setUserData is named"},
        {"", ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(MaskUserDataPasswords(QString::fromUtf8(c.text)).toStdString(), c.masked) << c.text;
}

TEST(PasswordMaskTest, TheSecondArgumentOfAConnectCallIsMaskedAndAPortsOnlyArgumentStays)
{
    struct Case {
        char const* text;
        char const* masked;
    };
    Case const cases[] = {
        {R"x(:{me.result = drv.wifi.connect("a\"b\\c","p\"w\\");})x", R"x(:{me.result = drv.wifi.connect("a\"b\\c","****");})x"},
        {R"x(drv.wifi.CONNECT ("home", pw, 3))x", R"x(drv.wifi.CONNECT ("home","****", 3))x"},
        {R"x(drv.usb.connect("/dev/ttyUSB0"))x", R"x(drv.usb.connect("/dev/ttyUSB0"))x"},
        {R"x(drv.wifi.connect("home","unclosed)x", R"x(drv.wifi.connect("home","****")x"},
        {R"x(reconnect("a","b"); connected("a","b"))x", R"x(reconnect("a","b"); connected("a","b"))x"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(MaskUserDataPasswords(QString::fromUtf8(c.text)).toStdString(), c.masked) << c.text;
}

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

#include "ravik/core/TextCompare.h"

#include "tests/support/qt/QtPrinters.h"

#include <gtest/gtest.h>

// Texts that are equal as they stand, equal but for letter case, and unequal
// by a letter, a length or an accent: each pair compares the same either way
// round, and texts that compare the same have one case key.
TEST(TextCompare, TextsCompareTheSameIgnoringOnlyLetterCase)
{
    struct Case {
        char const* a;
        char const* b;
        bool same;
    };
    Case const cases[] = {
        {"", "", true},
        {"", "a", false},
        {"user_project_dev", "user_project_dev", true},
        {"user_project_dev", "User_Project_DEV", true},
        {"BackUp", "backup", true},
        {"BackUp", "BackUps", false},
        {"BackUp", "BackUq", false},
        {"ab", "ba", false},
        {"\xc3\x84pfel", "\xc3\xa4PFEL", true}, // an umlaut in either case
        {"\xc3\x84pfel", "Apfel", false},
        {"\xce\xa3\xce\xbf", "\xcf\x83\xce\xbf", true}, // Greek sigma
    };
    for (Case const& each : cases) {
        QString const a = QString::fromUtf8(each.a);
        QString const b = QString::fromUtf8(each.b);
        EXPECT_EQ(ravik::same(a, b), each.same) << each.a << " / " << each.b;
        EXPECT_EQ(ravik::same(b, a), each.same) << each.b << " / " << each.a;
        EXPECT_EQ(ravik::caseKey(a) == ravik::caseKey(b), each.same) << each.a << " / " << each.b;
    }
}

/*
 * Builds, parses and converts colours, checking that the high byte counts transparency while Qt
 * counts opacity.
 */
#include "ravik/core/Color.h"
#include "ravik/core/Exceptions.h"

#include "tests/support/qt/QtPrinters.h"

#include <gtest/gtest.h>

using ravik::Color;

TEST(Color, HoldsTransparencyInTheHighByte)
{
    // A transparency of 64 is 0x40 in the high byte and becomes alpha 255 - 64 = 191 in Qt, the
    // number used on the way back.
    Color const c = Color::RGB(255, 128, 1, 64);
    EXPECT_EQ(c.Value(), 0x40FF8001u);
    EXPECT_EQ(c.ToString(), QStringLiteral("&h40FF8001"));
    EXPECT_EQ(c.toQColor().alpha(), 255 - 64);
    EXPECT_EQ(Color::fromQColor(QColor(255, 128, 1, 191)), c);
    EXPECT_EQ(Color::RGB(0, 0, 0).toQColor().alpha(), 255); // 0 is opaque

    EXPECT_EQ(Color::FromString(QStringLiteral("&h40ff8001")), c);
    EXPECT_EQ(Color::FromString(QStringLiteral("&HFF")), Color(0xFF));
    for (char const* bad : {"", "&h", "FF0000", "&h123456789", "&hXYZ"})
        EXPECT_THROW(Color::FromString(QString::fromUtf8(bad)), ravik::TypeMismatchException) << bad;
}

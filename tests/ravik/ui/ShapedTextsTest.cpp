/*
 * Checks a store of laid-out texts kept by text, font and room: what it hands out must match Qt's
 * own eliding and be the same object when asked for again. A separate check covers which strings
 * suit this way of drawing.
 */
#include "ravik/ui/ShapedTexts.h"

#include "tests/support/qt/QtTest.h"

#include <QFontMetrics>

using namespace ravik;

namespace {

class ShapedTextsTest : public qvtest::QtTest {};

TEST_F(ShapedTextsTest, ATextIsElidedToItsRoomInItsFontAndKeptPerTextFontAndRoom)
{
    ShapedTexts texts;
    QFont const plain;
    QFont bold = plain;
    bold.setBold(true);
    QString const longText = QStringLiteral("a text much longer than the room it is given");
    QFontMetrics const metrics(plain);
    int const room = metrics.horizontalAdvance(longText) / 2;

    struct Case {
        QString text;
        QFont font;
        int room;
    };
    // The long text comes with two fonts and two rooms, so an entry found by the text alone would
    // show the wrong cut.
    for (Case const& each : {Case{longText, plain, room}, Case{longText, bold, room}, Case{longText, plain, 10000},
                             Case{QStringLiteral("short"), plain, room}, Case{QString(), plain, room}}) {
        QStaticText const& shaped = texts.get(each.text, each.font, each.room);
        EXPECT_EQ(shaped.text(), QFontMetrics(each.font).elidedText(each.text, Qt::ElideRight, each.room));
        EXPECT_EQ(shaped.textFormat(), Qt::PlainText);
        // Asked again, the same laid-out text.
        EXPECT_EQ(&texts.get(each.text, each.font, each.room), &shaped);
    }
    EXPECT_NE(texts.get(longText, plain, room).text(), longText);
    EXPECT_EQ(texts.get(longText, plain, 10000).text(), longText);
    // Markup stays text.
    EXPECT_EQ(texts.get(QStringLiteral("<b>x</b>"), plain, 10000).text(), QStringLiteral("<b>x</b>"));

    // Past its bound the store starts afresh and still answers right.
    for (int i = 0; i < 5000; ++i)
        texts.get(QString::number(i), plain, 100);
    // Asked for again instead of read through an earlier reference, because a store that starts
    // afresh need not keep the entries it handed out before.
    EXPECT_EQ(texts.get(longText, bold, room).text(),
              QFontMetrics(bold).elidedText(longText, Qt::ElideRight, room));
}

TEST(ShapedTexts, OnlySingleLinesWithoutTabsDrawAsLaidOutTexts)
{
    EXPECT_TRUE(ShapedTexts::suits(QStringLiteral("one line, spaces and <markup>")));
    EXPECT_TRUE(ShapedTexts::suits(QString()));
    // Line feed, carriage return and the two Unicode separators can end a line, and a tab needs
    // tab stops.
    for (QString const& text : {QStringLiteral("two\nlines"), QStringLiteral("cr\r"), QStringLiteral("tab\there"),
                               QString(QChar::LineSeparator), QString(QChar::ParagraphSeparator)})
        EXPECT_FALSE(ShapedTexts::suits(text));
}

} // namespace

/*
 * Checks that every icon name has a picture of the right size and that the accessors load each
 * picture once. The accessors keep what they loaded for the whole process, so the two caching
 * tests use names that no other test here fetches: numberIcon, gps_x16 and usb_x32. The loader is
 * shared state as well, and each test's end puts the standard one back.
 */
#include "designer/ui/IconSet.h"
#include "ravik/core/Exceptions.h"
#include "ravik/ui/Picture.h"

#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/Screenshot.h"

#include <QLabel>
#include <QPainter>

#include <QRegularExpression>

using namespace ravik;

namespace {

// The accessors' names; each loads the resource of its own name. The
// resources are opened directly here, so that this test leaves the
// accessors' slots to the others (when all run in one process).
QStringList const& allNames()
{
    // The included list is expanded with QV_ICON turning each entry into a string. A new icon is
    // thus tested without an edit here, but the totals in the first test have to follow.
    static QStringList const names = {
#define QV_ICON(name) QStringLiteral(#name),
#include "designer/ui/IconNames.h"
#undef QV_ICON
    };
    return names;
}

} // namespace

class IconSetTest : public qvtest::QtTest {
protected:
    // The loaders set by the tests capture local variables by reference, so they must not stay in
    // place once the test body has ended.
    ~IconSetTest() override { IconSet::SetLoader(&Picture::_OpenFromApp); }
};

TEST_F(IconSetTest, EveryNameHasArtworkOfTheSizeItsNameStates)
{
    QRegularExpression const suffix(QStringLiteral("_(x10|x16|x32|X32|x64)$"));
    std::map<QString, int> bySuffix;
    for (QString const& name : allNames()) {
        std::shared_ptr<Picture> const picture = Picture::_OpenFromApp(name);
        ASSERT_TRUE(picture) << name.toStdString();
        QRegularExpressionMatch const m = suffix.match(name);
        QString const tag = m.hasMatch() ? m.captured(1) : QStringLiteral("none");
        ++bySuffix[tag];
        if (m.hasMatch()) {
            // The side comes from the digits after the letter: "cross_X32" captures "X32", and
            // mid(1) leaves 32.
            int const side = m.captured(1).mid(1).toInt();
            EXPECT_EQ(QSize(picture->Width(), picture->Height()), QSize(side, side)) << name.toStdString();
        }
    }
    // The groups add up to the total: 76 + 48 + 48 + 2 + 9 = 183. An added icon changes the total
    // and one group.
    EXPECT_EQ(allNames().size(), 183);
    EXPECT_EQ(bySuffix["x16"], 76);
    EXPECT_EQ(bySuffix["x32"] + bySuffix["X32"], 48);
    EXPECT_EQ(bySuffix["x64"], 48);
    EXPECT_EQ(bySuffix["x10"], 2);
    EXPECT_EQ(bySuffix["none"], 9);

    // Names that are easy to get wrong, spelled as the accessors spell them.
    for (auto accessor : {&cross_X32, &roundRectangle_x16, &whatsUp_x16, &temperatur_x16, &anmeter_x16,
                          &ambiente_x16, &navmacros1_x16, &qvcloud_x64, &check_x64, &led_red_x10})
        EXPECT_TRUE(accessor());
    EXPECT_EQ(Picture::_OpenFromApp("cross_x32"), nullptr); // exact letter case only
    EXPECT_EQ(logo_transparent()->Width(), 290);

    // One sheet of all the artwork, for a reviewer to look at.
    QImage sheet(16 * 70, 12 * 70 + 140, QImage::Format_ARGB32_Premultiplied);
    // Cells are 70 pixels wide and high, 16 to a row, so cell 17 is drawn at (73, 73). Twelve rows
    // hold 192 pictures, and the strip of 140 below takes those wider than 64.
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int cell = 0;
    for (QString const& name : allNames()) {
        QImage const image = Picture::_OpenFromApp(name)->image();
        if (image.width() > 64) {
            // Starts at 300 to clear logo_transparent, which is 290 wide and drawn at 0.
            painter.drawImage(name == "pianoKeys" ? 300 : 0, 12 * 70, image);
            continue;
        }
        painter.drawImage((cell % 16) * 70 + 3, (cell / 16) * 70 + 3, image);
        ++cell;
    }
    // Painting has to be finished before the sheet is turned into a pixmap.
    painter.end();
    QLabel view;
    view.setPixmap(QPixmap::fromImage(sheet));
    view.resize(sheet.size());
    qvtest::screenshot(&view, "IconSet");
    EXPECT_EQ(QSize(pianoKeys()->Width(), pianoKeys()->Height()), QSize(650, 126));
}

TEST_F(IconSetTest, LoadsEachNameOnceAndHandsOutTheSamePicture)
{
    QStringList asked;
    IconSet::SetLoader([&](QString const& name) {
        asked << name;
        return Picture::_OpenFromApp(name);
    });
    // The first call fills the slot, so the second must not reach the loader; `asked` then holds
    // the name once.
    std::shared_ptr<Picture> const first = numberIcon();
    EXPECT_EQ(numberIcon(), first);
    EXPECT_EQ(asked, QStringList({"numberIcon"}));
}

TEST_F(IconSetTest, MissingPicturesAndLoaderErrorsAreNotCached)
{
    int calls = 0;
    IconSet::SetLoader([&](QString const&) -> std::shared_ptr<Picture> {
        ++calls;
        return nullptr;
    });
    EXPECT_EQ(gps_x16(), nullptr);
    EXPECT_EQ(gps_x16(), nullptr);
    // A null result leaves the slot empty, so each of the two calls asked the loader.
    EXPECT_EQ(calls, 2);

    IconSet::SetLoader([](QString const&) -> std::shared_ptr<Picture> { throw IOException("resources unreadable"); });
    EXPECT_THROW(usb_x32(), IOException);
    IconSet::SetLoader(&Picture::_OpenFromApp);
    // The exception left the slot empty too, so this call loads normally. The loader set next
    // throws, which proves that the last call is answered from the slot.
    std::shared_ptr<Picture> const loaded = usb_x32();
    ASSERT_TRUE(loaded);
    IconSet::SetLoader([](QString const&) -> std::shared_ptr<Picture> { throw IOException("not asked again"); });
    EXPECT_EQ(usb_x32(), loaded);
}

/*
 * Pictures and class names are sent through the design converter and checked in the JSON and in
 * the objects read back. toJSONItem writes an object as a record with "value" and "type"; a
 * picture's record holds base64 PNG data under "custom", and a second use of the same picture
 * becomes a "ref" number. fromJSON reverses this and throws on picture data it cannot accept. The
 * fixture registers the models before a test starts, and its helpers build pictures, step into
 * records and read documents.
 */
#include "designer/json/myJasonConverter.h"

#include "tests/designer/json/TestModels.h"
#include "tests/support/qt/QtTest.h"

#include <QBuffer>
#include <QImage>

using namespace ravik;
using namespace testmodel;

namespace {

class DesignConverterTest : public qvtest::QtTest {
protected:
    void SetUp() override { registerModels(); }

    // The colours differ from pixel to pixel, so swapped or shifted pixels show up; pixel (3, 2)
    // is 120, 120, 50. The first pixel alone has alpha 255, which checks that transparency
    // survives. The channels stay within 255 for up to 7 columns and 5 rows.
    static std::shared_ptr<Picture> picture(int width, int height)
    {
        auto p = std::make_shared<Picture>(width, height);
        RGBSurface* s = p->RGBSurface();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                s->Pixel(x, y, Color::RGB(x * 40, y * 60, (x + y) * 10, (x == 0 && y == 0) ? 255 : 0));
        }
        return p;
    }
    static std::shared_ptr<JSONItem> member(std::shared_ptr<JSONItem> const& item, char const* name)
    {
        return item->Value(QString::fromUtf8(name)).ObjectValue<JSONItem>();
    }
    // A new converter is used for each call, so no references or limits carry over from an earlier
    // read. The result is null when the converter returns null or an object of another class.
    static std::shared_ptr<TElement> read(QString const& text)
    {
        return std::dynamic_pointer_cast<TElement>(myJasonConverter().fromJSON(std::make_shared<JSONItem>(text)));
    }
    // The width and height are written as given, even where they disagree with the data. Filling
    // in the base64 text first is harmless to the later arguments, as it contains no percent sign.
    static QString pictureRecord(QByteArray const& data, int width, int height)
    {
        return QStringLiteral(R"({"value":{"backImage":{"custom":{"rgb":"%1","width":%2,"height":%3},"type":"Picture"}},"type":"TElement"})")
            .arg(QString::fromLatin1(data.toBase64()))
            .arg(width)
            .arg(height);
    }
};

TEST_F(DesignConverterTest, PicturesTravelAsPngAndComeBackWithTheirPixels)
{
    auto const original = picture(4, 3);
    auto holder = std::make_shared<TElement>();
    holder->backImage = original;
    holder->link = std::make_shared<TElement>();
    // Both holders point at one picture, so the document has to write it once and refer to it
    // once.
    holder->link->backImage = original;

    std::shared_ptr<JSONItem> const document = myJasonConverter().toJSONItem(holder, {});
    auto const record = member(member(document, "value"), "backImage");
    EXPECT_EQ(record->Keys(), (QStringList{"custom", "type"}));
    EXPECT_EQ(record->Value(QStringLiteral("type")).StringValue(), QStringLiteral("Picture"));
    auto const custom = member(record, "custom");
    EXPECT_EQ(custom->Keys(), (QStringList{"rgb", "width", "height"}));
    EXPECT_EQ(custom->Value(QStringLiteral("width")).Int64Value(), 4);
    EXPECT_EQ(custom->Value(QStringLiteral("height")).Int64Value(), 3);
    QString const rgb = custom->Value(QStringLiteral("rgb")).StringValue();
    // PNG data begins with the byte 0x89 and the letters PNG, which proves the format without
    // decoding the image.
    EXPECT_TRUE(QByteArray::fromBase64(rgb.toLatin1()).startsWith("\x89PNG"));
    EXPECT_FALSE(rgb.contains(QLatin1Char('\n')));
    // The second holder of the picture refers to it: picture 2 after holder 1.
    EXPECT_EQ(member(member(member(document, "value"), "link"), "value")->Value(QStringLiteral("backImage")).ObjectValue<JSONItem>()->ToString(),
              QStringLiteral(R"({"ref":2})"));

    auto const back = read(document->ToString());
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->backImage, nullptr);
    // Pointer equality shows that the reference leads to the one picture already read, not to a
    // second equal picture.
    EXPECT_EQ(back->link->backImage, back->backImage);
    ASSERT_EQ(back->backImage->Width(), 4);
    ASSERT_EQ(back->backImage->Height(), 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(back->backImage->RGBSurface()->Pixel(x, y), original->RGBSurface()->Pixel(x, y)) << x << "," << y;
    }
}

TEST_F(DesignConverterTest, WithoutImagesPicturesAreEmptyRecordsThatReadAsNone)
{
    auto holder = std::make_shared<TElement>();
    holder->backImage = picture(2, 2);
    myJasonConverter upload;
    upload.allowImages = false;
    QString const text = upload.toJSONItem(holder, {})->ToString();
    EXPECT_TRUE(text.contains(QStringLiteral(R"("backImage":{"custom":{},"type":"Picture"})"))) << text.toStdString();
    auto const back = read(text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->backImage, nullptr);
    // The switch belongs to the single converter: a new one still allows images after another has
    // turned them off.
    EXPECT_TRUE(myJasonConverter().allowImages);

    // No picture at all: null both ways.
    holder->backImage = nullptr;
    EXPECT_EQ(read(myJasonConverter().toJSONItem(holder, {})->ToString())->backImage, nullptr);
}

TEST_F(DesignConverterTest, PictureTakesTheSizeOfItsData)
{
    // The record claims 320 by 240 while its data holds 3 by 2 pixels; the data decides.
    auto const back = read(pictureRecord(picture(3, 2)->GetData(QStringLiteral("PNG")), 320, 240));
    ASSERT_NE(back->backImage, nullptr);
    EXPECT_EQ(back->backImage->Width(), 3);
    EXPECT_EQ(back->backImage->Height(), 2);
}

// QImage writes the file directly, so the size is not bound by the limits of Picture. One bit per
// pixel keeps large images small: 4096 by 4096 takes 2 MiB in memory.
QByteArray blankPng(int width, int height)
{
    QImage image(QSize(width, height), QImage::Format_Mono);
    // A new QImage has undefined contents until it is filled.
    image.fill(0);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

TEST_F(DesignConverterTest, PictureDataThatCannotBeReadFailsTheRead)
{
    // The width is one pixel past the limit and the height is tiny, so the side length is what
    // makes this fail.
    QByteArray const hugePng = blankPng(Picture::MaxDecodedSide + 1, 2);

    // The cases are an oversized image, valid base64 that holds no image, and text without a
    // single base64 character. All three throw instead of giving an element without its picture.
    for (QString const& document :
         {pictureRecord(hugePng, 1, 1), pictureRecord("not an image", 1, 1),
          QStringLiteral(R"({"value":{"backImage":{"custom":{"rgb":"###"},"type":"Picture"}},"type":"TElement"})")})
        EXPECT_THROW(read(document), UnsupportedFormatException);
}

TEST_F(DesignConverterTest, PicturesOfOneDocumentHaveAPixelBudget)
{
    // Four of the largest pictures fill the budget; one more pixel is too many.
    QString const large = QStringLiteral(R"({"custom":{"rgb":"%1"},"type":"Picture"})")
                              .arg(QString::fromLatin1(blankPng(4096, 4096).toBase64()));
    // These records have no width or height, and reading them still succeeds, as the document with
    // four pictures shows.
    QString const tiny = QStringLiteral(R"({"custom":{"rgb":"%1"},"type":"Picture"})")
                             .arg(QString::fromLatin1(blankPng(1, 1).toBase64()));
    QString const four = QStringList{large, large, large, large}.join(QLatin1Char(','));
    auto const document = [](QString const& elements) {
        return std::make_shared<JSONItem>(
            QStringLiteral(R"({"value":{"elements":[%1]},"type":"Pages.TPage"})").arg(elements));
    };
    // Four times 4096 by 4096 is 67,108,864 pixels, which is still accepted. The next line adds a
    // single pixel and fails, using a new converter so that the first document's pixels do not
    // count.
    EXPECT_NE(myJasonConverter().fromJSON(document(four)), nullptr);
    EXPECT_THROW(myJasonConverter().fromJSON(document(four + QLatin1Char(',') + tiny)), UnsupportedFormatException);
}

TEST_F(DesignConverterTest, MakesRegisteredClassesByNameIgnoringCase)
{
    auto const e = read(QStringLiteral(R"({"value":{"name":"n"},"type":"TELEMENT"})"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name, QStringLiteral("n"));
    EXPECT_NE(myJasonConverter().fromJSON(std::make_shared<JSONItem>(QStringLiteral(R"({"value":{},"type":"pages.tpage"})"))), nullptr);
    // The class is registered as "Pages.TPage", so the short name finds nothing. An unknown class
    // gives null, not an exception.
    EXPECT_EQ(myJasonConverter().fromJSON(std::make_shared<JSONItem>(QStringLiteral(R"({"value":{},"type":"TPage"})"))), nullptr);
}

} // namespace

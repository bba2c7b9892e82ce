#include "designer/core/PictureBlob.h"
#include "designer/core/FileHelpers.h"
#include "ravik/ui/Dialogs.h"

#include "tests/support/qt/QtTest.h"

using ravik::Color;
using ravik::Picture;

namespace {

std::shared_ptr<Picture> filled(int width, int height, Color color)
{
    auto picture = std::make_shared<Picture>(width, height, 32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture->RGBSurface()->Pixel(x, y, color);
    }
    return picture;
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int v : values)
        result.append(char(v));
    return result;
}

} // namespace

class PictureBlobTest : public qvtest::QtTest {};

TEST_F(PictureBlobTest, EncodesOnePixelByteExact)
{
    struct Case {
        Color color;
        int high;
        int low;
    } const cases[] = {
        {Color::RGB(255, 0, 0), 0x00, 0x1F}, {Color::RGB(0, 255, 0), 0x07, 0xE0},   {Color::RGB(0, 0, 255), 0xF8, 0x00},
        {Color::RGB(255, 255, 255), 0xFF, 0xFF}, {Color::RGB(0, 0, 0), 0x00, 0x00}, {Color::RGB(7, 3, 7), 0x00, 0x00},
        {Color::RGB(8, 4, 8), 0x08, 0x21},   {Color::RGB(128, 128, 128), 0x84, 0x10},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(Globals::Image_ToRGB565(filled(1, 1, c.color), 320, 240, false),
                  bytes({0x01, 0x00, 0x01, 0x00, 0x00, c.high, c.low}))
            << c.color.ToString().toStdString();
    }
    EXPECT_EQ(Globals::Image_ToRGB565(filled(1, 1, Color::RGB(255, 0, 0)), 320, 240, true),
              bytes({0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x1F}));
}

TEST_F(PictureBlobTest, LaysOutRowsFromTheTopLeft)
{
    auto picture = filled(3, 2, Color::RGB(0, 0, 0));
    picture->RGBSurface()->Pixel(1, 0, Color::RGB(255, 0, 0));
    picture->RGBSurface()->Pixel(0, 1, Color::RGB(0, 0, 255));
    picture->RGBSurface()->Pixel(2, 1, Color::RGB(0, 255, 0));
    EXPECT_EQ(Globals::Image_ToRGB565(picture, 320, 240, false),
              bytes({0x03, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0xF8, 0x00, 0x00, 0x00, 0x07,
                     0xE0}));

    QByteArray const header = Globals::Image_ToRGB565(filled(320, 240, Color()), 320, 240, false);
    EXPECT_EQ(header.left(4), bytes({0x40, 0x01, 0xF0, 0x00}));
    EXPECT_EQ(header.size(), 153605);
}

TEST_F(PictureBlobTest, EveryPixelOfRowsOfAnyWidthIsItsBigEndianWord)
{
    // Rows of 1 to 9 pixels (the words are made four pixels at a time, then
    // one by one), every pixel of its own colour.
    for (int width = 1; width <= 9; ++width) {
        SCOPED_TRACE(width);
        int const height = 3;
        auto picture = std::make_shared<Picture>(width, height, 32);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                picture->RGBSurface()->Pixel(x, y, Color::RGB((x * 37 + y * 11) & 255, (x * 91 + 7 * y + 3) & 255, (255 - x * 53 - y) & 255));
        }
        QByteArray const blob = Globals::Image_ToRGB565(picture, 320, 240, false);
        ASSERT_EQ(blob.size(), 5 + 2 * width * height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                Color const c = picture->RGBSurface()->Pixel(x, y);
                int const word = ((c.Blue() >> 3) << 11) | ((c.Green() >> 2) << 5) | (c.Red() >> 3);
                qsizetype const at = 5 + 2 * (qsizetype(y) * width + x);
                EXPECT_EQ(quint8(blob[at]), word >> 8) << x << "," << y;
                EXPECT_EQ(quint8(blob[at + 1]), word & 0xFF) << x << "," << y;
            }
        }
    }
}

TEST_F(PictureBlobTest, ReducesToTheBoxKeepingProportions)
{
    struct Case {
        int width;
        int height;
        int expectedWidth;
        int expectedHeight;
    } const cases[] = {
        {1000, 600, 320, 192}, {600, 1000, 144, 240}, {320, 240, 320, 240}, {640, 480, 320, 240}, {100, 50, 100, 50},
    };
    for (Case const& c : cases) {
        QByteArray const blob = Globals::Image_ToRGB565(filled(c.width, c.height, Color::RGB(0, 255, 0)), 320, 240, false);
        ASSERT_GE(blob.size(), 5);
        int const width = quint8(blob[0]) | quint8(blob[1]) << 8;
        int const height = quint8(blob[2]) | quint8(blob[3]) << 8;
        EXPECT_EQ(width, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(height, c.expectedHeight) << c.width << "x" << c.height;
        EXPECT_EQ(blob.size(), 5 + 2 * width * height);
        EXPECT_EQ(blob.mid(5 + 2 * (width * height / 2), 2), bytes({0x07, 0xE0})); // scaled, not cropped
    }
}

TEST_F(PictureBlobTest, ReportsPicturesItCannotEncode)
{
    EXPECT_TRUE(Globals::Image_ToRGB565(nullptr, 320, 240, false).isEmpty());
    // Reduced to 320 x 0: a picture without pixels.
    EXPECT_TRUE(Globals::Image_ToRGB565(filled(1000, 1, Color()), 320, 240, false).isEmpty());
    EXPECT_TRUE(Globals::Image_ToRGB565(filled(4, 4, Color()), 0, 240, false).isEmpty());
    EXPECT_TRUE(Globals::Image_ToRGB565(filled(4, 4, Color()), 320, -1, false).isEmpty());

    std::vector<ravik::DialogRequest> const& shown = ravik::Dialogs::Requests();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Failed to open the image."));
    EXPECT_EQ(shown[1].text, QStringLiteral("RGBSurface is not available."));
}

TEST_F(PictureBlobTest, DecodesByExpandingEachComponent)
{
    struct Case {
        int high;
        int low;
        Color color;
    } const cases[] = {
        {0xFF, 0xFF, Color::RGB(255, 255, 255)}, {0x00, 0x1F, Color::RGB(255, 0, 0)}, {0x07, 0xE0, Color::RGB(0, 255, 0)},
        {0xF8, 0x00, Color::RGB(0, 0, 255)},     {0x84, 0x10, Color::RGB(131, 129, 131)},
        {0x00, 0x00, Color::RGB(0, 0, 0)},
    };
    for (Case const& c : cases) {
        for (int flag : {0, 1}) {
            std::shared_ptr<Picture> const picture =
                Globals::Image_FromRGB565(bytes({0x01, 0x00, 0x01, 0x00, flag, c.high, c.low}));
            ASSERT_NE(picture, nullptr);
            EXPECT_FALSE(picture->HasAlphaChannel());
            EXPECT_EQ(picture->RGBSurface()->Pixel(0, 0), c.color) << c.high << " " << c.low;
        }
    }

    // 128, 128, 128 comes back as 131, 129, 131, in every position.
    QByteArray const blob = Globals::Image_ToRGB565(filled(3, 2, Color::RGB(128, 128, 128)), 320, 240, true);
    std::shared_ptr<Picture> const picture = Globals::Image_FromRGB565(blob);
    ASSERT_EQ(picture->Width(), 3);
    ASSERT_EQ(picture->Height(), 2);
    EXPECT_EQ(picture->RGBSurface()->Pixel(2, 1), Color::RGB(131, 129, 131));
}

TEST_F(PictureBlobTest, DecoderRefusesShortOrHostileBlobs)
{
    EXPECT_EQ(Globals::Image_FromRGB565(QByteArray()), nullptr);
    for (QByteArray const& blob : {bytes({0x01}), bytes({0x01, 0x00, 0x01, 0x00}), bytes({0x01, 0x00, 0x01, 0x00, 0x00}),
                                   bytes({0x02, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF}),
                                   bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00}),
                                   bytes({0x00, 0x00, 0x05, 0x00, 0x00}), bytes({0x05, 0x00, 0x00, 0x00, 0x00})})
        EXPECT_THROW(Globals::Image_FromRGB565(blob), ravik::UnsupportedFormatException) << blob.toHex().toStdString();

    // Bytes after the pixels are not part of the picture.
    std::shared_ptr<Picture> const picture = Globals::Image_FromRGB565(bytes({0x01, 0x00, 0x01, 0x00, 0x00, 0xF8, 0x00, 0x12}));
    EXPECT_EQ(picture->RGBSurface()->Pixel(0, 0), Color::RGB(0, 0, 255));
}

TEST_F(PictureBlobTest, PixFileKeepsTheFlagThroughWriteAndRead)
{
    QByteArray const blob = Globals::Image_ToRGB565(filled(2, 2, Color::RGB(0, 0, 255)), 320, 240, true);
    ravik::Dialogs::QueueFileAnswer(std::make_shared<ravik::FolderItem>(home.file("photo.pix")));
    ASSERT_TRUE(Globals::Write_BS_SaveAsDLOG(QStringLiteral("image/pix"), QStringLiteral("photo.pix"), blob, nullptr));
    QByteArray const read = Globals::Read_BS(std::make_shared<ravik::FolderItem>(home.file("photo.pix")));
    EXPECT_EQ(read, blob);
    EXPECT_EQ(read[4], 1);
    EXPECT_EQ(Globals::Image_FromRGB565(read)->RGBSurface()->Pixel(1, 1), Color::RGB(0, 0, 255));
}

TEST_F(PictureBlobTest, TrimFitsTheSideWithTheLargerExcess)
{
    struct Case {
        int width;
        int height;
        int maxWidth;
        int maxHeight;
        int expectedWidth;
        int expectedHeight;
    } const cases[] = {
        {1000, 100, 500, 20, 500, 50}, {100, 200, 50, -1, 10, 20}, {40, 10, 100, 100, 40, 10},
        {300, 300, 100, 150, 100, 100}, {200, 100, 150, 50, 100, 50},
    };
    for (Case const& c : cases) {
        std::shared_ptr<Picture> const trimmed = Globals::Trim(filled(c.width, c.height, Color()), c.maxWidth, c.maxHeight);
        ASSERT_NE(trimmed, nullptr);
        EXPECT_EQ(trimmed->Width(), c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(trimmed->Height(), c.expectedHeight) << c.width << "x" << c.height;
        EXPECT_TRUE(trimmed->HasAlphaChannel());
    }
    EXPECT_EQ(Globals::Trim(filled(10, 10, Color()), 0, 5), nullptr);
    EXPECT_EQ(Globals::Trim(filled(10, 10, Color()), 5, 0), nullptr);
    EXPECT_EQ(Globals::Trim(nullptr, 5, 5), nullptr);
    EXPECT_EQ(Globals::Trim(filled(1000, 1, Color()), 10, 10), nullptr); // no height left
    EXPECT_TRUE(ravik::Dialogs::Requests().empty());
}

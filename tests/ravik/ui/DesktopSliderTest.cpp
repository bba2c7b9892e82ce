// A slider drawn into a picture shows its present look there, whether or
// not it is placed in a window, at its size and in its orientation.
#include "ravik/ui/DesktopSlider.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

#include "tests/support/qt/QtTest.h"

#include <QColor>
#include <QImage>
#include <QRect>

using namespace ravik;

namespace {

// The box of the pixels that differ from the white the picture began with.
QRect drawnBox(Picture& picture)
{
    QImage const image = picture.image();
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

class DesktopSliderTest : public qvtest::QtTest {};

TEST_F(DesktopSliderTest, DrawIntoShowsTheSliderAtItsPlaceSizeAndValue)
{
    struct Case {
        int width;
        int height;
    };
    for (Case const c : {Case{120, 20}, Case{20, 120}}) {
        SCOPED_TRACE(c.width);
        DesktopSlider slider;
        slider.Width(c.width);
        slider.Height(c.height);
        std::vector<QImage> looks;
        for (int value : {0, 100}) {
            slider.Value(value);
            Picture picture(200, 200);
            picture.Graphics().DrawingColor(Color::RGB(255, 255, 255));
            picture.Graphics().FillRectangle(0, 0, 200, 200);
            slider.DrawInto(picture.Graphics(), 30, 40);
            QRect const box = drawnBox(picture);
            ASSERT_FALSE(box.isEmpty());
            EXPECT_TRUE(QRect(30, 40, c.width, c.height).contains(box)) << box.x() << "," << box.y() << " "
                                                                         << box.width() << "x" << box.height();
            // The groove runs along the longer side.
            if (c.width > c.height)
                EXPECT_GT(box.width(), c.width / 2);
            else
                EXPECT_GT(box.height(), c.height / 2);
            looks.push_back(picture.image().copy(30, 40, c.width, c.height));
        }
        EXPECT_NE(looks[0], looks[1]) << "the thumb moves with the value";
    }
}

// The display and LED strip panes beside plain Qt, offscreen, in one run:
// - 1,000 LEDs: the strip pane takes its colours from the driver's values
//   (Update_Colors) and paints its grid on a 400 x 400 canvas, beside
//   QPainter filling the same 1,000 squares into a QImage of that size;
// - the display pane's font menu for 200 font faces (the samples of each
//   family and face, then the platform menu), beside drawing the same
//   samples with QPainter into a plain QMenu.
// Prints the medians, the ratio and its goal; fails when the two sides of
// a comparison do not end with the same pixels or the same number of
// entries.

#include "designer/catalogue/BackgroundYield.h"
#include "designer/panes/Ctrl_WS2812.h"
#include "designer/panes/FontMenu.h"
#include "ravik/core/Array.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"
#include "bench/SideBySide.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int Leds = 1000;
constexpr int Canvas = 400;
constexpr int LedTurns = 200;
constexpr int Faces = 200;
constexpr int MenuTurns = 21;

using qvbench::median;
using qvbench::millis;
using qvbench::report;

std::shared_ptr<ravik::Dictionary> stripValues()
{
    auto values = std::make_shared<ravik::Dictionary>();
    int factor = 3;
    for (char const* component : {"red", "green", "blue"}) {
        auto array = std::make_shared<ravik::Array>(ravik::Variant::TypeNil);
        for (int n = 0; n < Leds; ++n)
            array->Add(ravik::Variant(std::int64_t((n * factor) % 256)));
        values->Value(ravik::Variant(QString::fromLatin1(component)), ravik::Variant(array));
        factor += 4;
    }
    return values;
}

bool compareLeds()
{
    auto const values = stripValues();
    Ctrl_WS2812 pane;
    std::vector<double> ours;
    std::vector<double> anchor;
    QImage oursImage;
    QImage anchorImage;
    for (int turn = 0; turn < LedTurns; ++turn) {
        QElapsedTimer timer;
        timer.start();
        pane.Update_Colors(values);
        ravik::Picture picture(Canvas, Canvas);
        pane.DrawGrid(picture.Graphics(), Canvas, Canvas);
        ours.push_back(millis(timer));
        oursImage = picture.image();

        // The same squares from colours already at hand.
        timer.start();
        QImage image(Canvas, Canvas, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            int const cols = int(std::ceil(std::sqrt(double(Leds))));
            int const rows = (Leds + cols - 1) / cols;
            int const size = std::min((Canvas - (cols - 1) * 2) / cols, (Canvas - (rows - 1) * 2) / rows);
            for (int n = 0; n < Leds; ++n) {
                int const factor = 3;
                QColor const colour((n * factor) % 256, (n * (factor + 4)) % 256, (n * (factor + 8)) % 256);
                painter.fillRect((n % cols) * (size + 2), (n / cols) * (size + 2), size, size, colour);
            }
        }
        anchor.push_back(millis(timer));
        anchorImage = image;
    }
    bool const same = oursImage.convertToFormat(QImage::Format_ARGB32) == anchorImage.convertToFormat(QImage::Format_ARGB32);
    report("1,000 LEDs: colours from the values and a paint", median(ours), median(anchor), 1.5);
    if (!same)
        std::printf("  the strip's grid and the plain squares differ\n");
    return same;
}

QStringList faceNames()
{
    QStringList installed = FontMenu::InstalledFontNames();
    QStringList names;
    for (int i = 0; !installed.isEmpty() && names.size() < Faces; ++i)
        names << installed[i % installed.size()];
    return names;
}

QPixmap sample(QString const& font, int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont face(font);
    face.setPixelSize(12);
    painter.setFont(face);
    painter.drawText(10, height - 5, font);
    return pixmap;
}

bool compareFontMenu()
{
    QStringList const names = faceNames();
    if (names.size() < Faces) {
        std::printf("  fewer than %d font faces installed\n", Faces);
        return false;
    }
    std::vector<double> ours;
    std::vector<double> anchor;
    int oursEntries = 0;
    int anchorEntries = 0;
    for (int turn = 0; turn < MenuTurns; ++turn) {
        QElapsedTimer timer;
        timer.start();
        {
            ravik::DesktopMenuItem fonts(QStringLiteral("Upload Font"));
            FontMenu::AddFonts(fonts, names);
            QMenu view;
            fonts.FillView(view);
            oursEntries = 0;
            for (QAction* family : view.actions())
                oursEntries += 1 + (family->menu() ? int(family->menu()->actions().size()) : 0);
        }
        ours.push_back(millis(timer));

        timer.start();
        {
            QMenu view;
            anchorEntries = 0;
            for (FontMenu::Family const& family : FontMenu::Families(names)) {
                QMenu* sub = view.addMenu(QIcon(sample(family.family, 80, 20)), family.family);
                ++anchorEntries;
                for (QString const& face : family.faces) {
                    sub->addAction(QIcon(sample(face, 150, 20)), QString());
                    ++anchorEntries;
                }
            }
        }
        anchor.push_back(millis(timer));
    }
    report("font menu of 200 faces", median(ours), median(anchor), 1.5);
    if (oursEntries != anchorEntries)
        std::printf("  the menus differ: %d entries beside %d\n", oursEntries, anchorEntries);
    return oursEntries == anchorEntries;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ravik::DesktopApplication application(argc, argv);
    qvbench::addDejaVuFonts();
    qvbench::printHead("panes", "plain Qt");
    bool const leds = compareLeds();
    bool const menu = compareFontMenu();
    return leds && menu ? 0 : 1;
}

// The LED canvas's views beside plain Qt, offscreen, in one run: a 32 × 32
// design (1,024 LEDs) with three visible frames of three layers, every cell
// of every layer painted, and a sequence frame of their merge. Each view
// ("LayoutIDs", "ViewFrame", "ViewLayer", "ViewSequence") is painted
// through the canvas's paint handler onto a cleared picture of the
// canvas's size, as the canvas paints on screen, beside a plain QPainter
// loop that makes a page of the same size and fills the same 1,024 squares
// in the colours shown (with the same LED numbers for "LayoutIDs").
// Prints frames per second, the ratio and its goal; fails when a view's
// page and the plain page differ in their squares.

#include "designer/core/ColorHSB.h"
#include "designer/leddesign/CCell.h"
#include "designer/leddesign/CFrame.h"
#include "designer/leddesign/CGrid.h"
#include "designer/leddesign/CLayer.h"
#include "designer/leddesign/CNeoProject.h"
#include "designer/leddesign/CPaneNeo.h"
#include "designer/leddesign/CSequence.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Side = 32;
constexpr int Paints = 300;
constexpr int Rounds = 5;
constexpr double Goal = 0.5;

// Three visible frames of three layers, each layer painting every cell in
// colours of its own; a sequence frame of the merge.
std::shared_ptr<CNeoProject> design()
{
    auto project = std::make_shared<CNeoProject>();
    project->Init(Side, Side);
    project->Frame_Add();
    project->Frame_Add();
    for (std::size_t f = 2; f < 5; ++f) {
        CFrame& frame = *project->arrayFrames[f];
        frame.visible = true;
        while (frame.arrayLayers.size() < 3)
            frame.Layer_Add();
        for (std::size_t l = 0; l < 3; ++l) {
            CGrid& grid = *frame.arrayLayers[l]->gridPixel;
            grid.brightness = 40 + 20 * std::int64_t(l);
            project->gridLayout->ForEachCell([&](CCell const& layout) {
                auto painted = layout.Clone();
                double const hue = double((layout.ledID * 7 + std::int64_t(f * 3 + l) * 40) % 360);
                painted->ledColor = Globals::Color_FromHSB(hue, 0.8, 1);
                grid.Cell(painted);
            });
        }
    }
    project->Sequence_AddFrame(QStringLiteral("Show"), QStringLiteral("one"));
    return project;
}

struct Square {
    int left;
    int top;
    QColor colour;
    QString label;
};

// What a view shows: the frontmost square of each LED in its colour.
std::vector<Square> shownSquares(CPaneNeo& pane, QString const& mode)
{
    CNeoProject& project = *pane.neoProject;
    CGrid const* top = nullptr;
    if (mode == QLatin1String("ViewFrame"))
        top = project.arrayFrames[4]->arrayLayers[2]->gridPixel.get();
    else if (mode == QLatin1String("ViewLayer"))
        top = project.arrayFrames[2]->arrayLayers[1]->gridPixel.get();
    else if (mode == QLatin1String("ViewSequence"))
        top = project.arraySequences[0]->arrayFrames[0]->gridPixel.get();
    std::vector<Square> squares;
    pane.gridView->ForEachCell([&](CCell const& cell) {
        ravik::Color colour = cell.ledColor;
        if (top) {
            CCell const& painted = *top->Cell(cell.row, cell.column);
            colour = Globals::Color_AdjustBrightness(painted.ledColor, int(top->brightness));
        }
        squares.push_back({int(cell.left), int(cell.top), colour.toQColor(),
                           mode == QLatin1String("LayoutIDs") ? QString::number(cell.ledID) : QString()});
    });
    return squares;
}

QImage plainPage(std::vector<Square> const& squares, int width, int height, int size)
{
    QImage page(width, height, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::transparent);
    QPainter painter(&page);
    QFont font;
    font.setPixelSize(12);
    painter.setFont(font);
    QFontMetricsF const metrics(font, &page);
    for (Square const& square : squares) {
        painter.fillRect(QRect(square.left, square.top, size, size), square.colour);
        if (!square.label.isEmpty()) {
            painter.setPen(Qt::white);
            double const x = square.left + (size - metrics.horizontalAdvance(square.label)) / 2;
            double const y = square.top + size - (size - metrics.height()) / 2;
            painter.drawText(QPointF(x, y), square.label);
        }
    }
    return page;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Whether the two pages show the same colour at the middle and the corners
// of every square.
bool sameSquares(QImage const& ours, QImage const& plain, std::vector<Square> const& squares, int size)
{
    for (Square const& square : squares) {
        for (QPoint const at : {QPoint(square.left, square.top), QPoint(square.left + size - 1, square.top + size - 1),
                                QPoint(square.left + size / 2 - 4, square.top + 2)}) {
            if (ours.pixel(at) != plain.pixel(at))
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ravik::DesktopApplication application(argc, argv);
    QDir const dejavu(QStringLiteral("/usr/share/fonts/truetype/dejavu"));
    for (QString const& file : dejavu.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name))
        QFontDatabase::addApplicationFont(dejavu.filePath(file));

    CPaneNeo pane;
    pane.Init(0, 0, design());
    pane.SetBounds(0, 0, int(pane.neoProject->width), int(pane.neoProject->height));
    pane.SelectFrame(2);
    pane.selectedLayerIndex = 1;
    pane.selectedSequenceIndex = 0;
    pane.selectedSequenceFrameIndex = 0;
    int const width = int(pane.neoProject->width);
    int const height = int(pane.neoProject->height);
    int const size = int(pane.neoProject->pixSize);
    QImage canvas(pane.Width(), pane.Height(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);

    std::printf("%-26s %12s %12s %7s\n", "view (32 x 32, 9 layers)", "canvas fps", "plain fps", "ratio");
    bool allSame = true;
    for (char const* name : {"LayoutIDs", "ViewFrame", "ViewLayer", "ViewSequence"}) {
        QString const mode = QString::fromLatin1(name);
        pane.designMode = mode;
        std::vector<Square> const squares = shownSquares(pane, mode);
        std::vector<double> ours;
        std::vector<double> plain;
        QImage plainImage;
        for (int round = 0; round < Rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            for (int n = 0; n < Paints; ++n) {
                ravik::Graphics g(canvas);
                pane.Event_Paint(g);
            }
            ours.push_back(Paints * 1e9 / double(timer.nsecsElapsed()));

            timer.start();
            for (int n = 0; n < Paints; ++n)
                plainImage = plainPage(squares, width, height, size);
            plain.push_back(Paints * 1e9 / double(timer.nsecsElapsed()));
        }
        double const ratio = median(ours) / median(plain);
        std::printf("%-26s %12.0f %12.0f %7.2f  (goal >= %.1f%s)\n", name, median(ours), median(plain), ratio, Goal,
                    ratio >= Goal ? "" : ", UNDER");
        std::shared_ptr<ravik::Picture> const stored = mode == QLatin1String("ViewLayer")
            ? pane.neoProject->arrayFrames[2]->arrayLayers[1]->pictureLayer
            : mode == QLatin1String("ViewSequence") ? pane.neoProject->arraySequences[0]->arrayFrames[0]->pictureSequenceFrame
                                                    : pane.neoProject->arrayFrames[2]->pictureFrame;
        if (!stored || !sameSquares(stored->image(), plainImage, squares, size)) {
            std::printf("  the view's page and the plain page differ\n");
            allSame = false;
        }
    }
    return allSame ? 0 : 1;
}

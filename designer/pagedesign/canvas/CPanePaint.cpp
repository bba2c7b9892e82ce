// The page canvas's paint: the page picture with its background, picture,
// frame and touch strip; then the grid, every element, the selection marks
// and the coordinate display; then the picture on the canvas.
#include "designer/pagedesign/canvas/CPane.h"

#include "designer/core/PictureBlob.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "ravik/core/Exceptions.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

#include <QStringList>

#include <utility>

namespace {

using namespace PageGeometry;

// The page picture's sides stop here: what lies beyond is cut off, so a
// document's huge page size or a high zoom never asks for gigabytes.
constexpr std::int64_t MaxPageSide = 8192;

std::int64_t pageSide(std::int64_t designSide, double magnify)
{
    return std::clamp<std::int64_t>(scaled(designSide, magnify), 0, MaxPageSide);
}

// Where on one axis the touch panel and the screen differ: the start and
// length of the strip, or the whole side when they are the same.
std::pair<std::int64_t, std::int64_t> touchSpan(std::int64_t screen, std::int64_t touch, std::int64_t whole,
                                                double magnify)
{
    if (screen < touch)
        return {scaled(screen, magnify), scaled(subtract(touch, screen), magnify)};
    if (touch < screen)
        return {scaled(touch, magnify), scaled(subtract(screen, touch), magnify)};
    return {0, whole};
}

} // namespace

std::int64_t CPane::pageWidth() const
{
    return pageSide(pageProject->width, magnify);
}

std::int64_t CPane::pageHeight() const
{
    return pageSide(pageProject->height, magnify);
}

void CPane::Event_Paint(ravik::Graphics& g)
{
    if (!presentPage)
        return;
    if (!pageProject)
        throw ravik::NilObjectException(QStringLiteral("The page canvas shows a page without a design"));
    pagePicture = Draw_Page();
    Draw_AllElements(pagePicture->Graphics());
    // Only a picture that shows on the canvas is drawn there.
    if (offsetLeft < g.Width() && offsetTop < g.Height() && offsetLeft > -pagePicture->Width()
        && offsetTop > -pagePicture->Height())
        g.DrawPicture(*pagePicture, double(offsetLeft), double(offsetTop));
}

std::shared_ptr<ravik::Picture> CPane::Draw_Page()
{
    std::int64_t const w = pageWidth();
    std::int64_t const h = pageHeight();
    auto picture = std::make_shared<ravik::Picture>(int(w), int(h));
    ravik::Graphics& p = picture->Graphics();
    CPage const& page = *presentPage;
    // The page's transparency holds for the rest of the page picture, the
    // grid and every element that does not set its own.
    p.Transparency(double(page.transparency));
    p.DrawingColor(page.backColor);
    p.FillRectangle(0, 0, double(w), double(h));
    if (page.backImage) {
        if (page.fitBgImage) {
            p.DrawPicture(*page.backImage, 0, 0, double(w), double(h), 0, 0, page.backImage->Width(),
                          page.backImage->Height());
        } else if (std::shared_ptr<ravik::Picture> const reduced = Globals::Trim(page.backImage, int(w), int(h))) {
            p.DrawPicture(*reduced, 0, 0, double(w), double(h), 0, 0, reduced->Width(), reduced->Height());
        }
    }
    if (page.borderWidth > 0) {
        p.DrawingColor(page.borderColor);
        p.PenSize(penSize(page.borderWidth));
        p.DrawRectangle(0, 0, double(w), double(h));
    }
    CPageProject const& project = *pageProject;
    if (!project.macroTouch.isEmpty()) {
        // In the pen the frame left, else the first one.
        auto const [x, sw] = touchSpan(project.widthScreen, project.widthTouch, w, magnify);
        auto const [y, sh] = touchSpan(project.heightScreen, project.heightTouch, h, magnify);
        DrawBox const strip = drawBox({x, y, sw, sh});
        p.DrawingColor(ravik::Color::RGB(0, 0, 255));
        p.DrawRectangle(strip.x, strip.y, strip.w, strip.h);
    }
    return picture;
}

void CPane::Draw_AllElements(ravik::Graphics& g)
{
    Draw_Grid(g);
    std::shared_ptr<CPage> const page = presentPage;
    for (size_t i = 0; i < page->arrayElements.size(); ++i) {
        std::shared_ptr<CPageElement> const element = page->arrayElements[i];
        if (element) {
            Draw_Element(g, element);
            // The marks follow their element at once, so later elements lie
            // over them.
            if (isEdit && std::int64_t(i) == selectedElementIndex)
                Draw_ElementSelected(g, *element);
        }
        Draw_Coordinates(g);
    }
}

void CPane::Draw_Grid(ravik::Graphics& g)
{
    if (gridSpacing < 5)
        return;
    std::int64_t const w = pageWidth();
    std::int64_t const h = pageHeight();
    // In the page's transparency, at every picture pixel whose coordinate
    // is 1 more than a multiple of the spacing.
    g.PenSize(1);
    g.DrawingColor(ravik::Color::RGB(128, 128, 128));
    g.LineDash({1, 1});
    for (std::int64_t x = 1; x <= w; x += gridSpacing) {
        g.DrawLine(double(x), 0, double(x), double(h));
        if (w - x < gridSpacing)
            break;
    }
    for (std::int64_t y = 1; y <= h; y += gridSpacing) {
        g.DrawLine(0, double(y), double(w), double(y));
        if (h - y < gridSpacing)
            break;
    }
}

void CPane::Draw_ElementSelected(ravik::Graphics& g, CPageElement const& element)
{
    Box const box = scaledBox(element.left, element.top, element.width, element.height, magnify);
    double const l = drawable(double(box.x));
    double const t = drawable(double(box.y));
    double const wd = drawable(double(box.w));
    double const ht = drawable(double(box.h));
    g.Transparency(0);
    g.LineDash({});
    g.Brush(nullptr);
    g.DrawingColor(ravik::Color::RGB(0, 168, 255));
    g.PenSize(2);
    g.DrawRectangle(l - 4, t - 4, wd + 8, ht + 8);
    std::pair<double, double> const handles[] = {
        {l - 8, t - 8},      {l - 8, t + ht / 2 - 4},      {l - 8, t + ht},
        {l + wd, t - 8},     {l + wd, t + ht / 2 - 4},     {l + wd, t + ht},
        {l + wd / 2 - 4, t - 8}, {l + wd / 2 - 4, t + ht},
    };
    for (auto const& [x, y] : handles)
        g.FillRoundRectangle(x, y, 8, 8, 8, 8);
}

void CPane::Draw_Coordinates(ravik::Graphics& g)
{
    if (!isEdit)
        return;
    std::shared_ptr<CPageElement> const selected = selectedElement();
    bool const tells = selected && UpdateCoordinates.IsHandled();
    if (!showCoordinates && !tells)
        return;
    QStringList lines = {QStringLiteral("x = %1").arg(xDrag), QStringLiteral("y = %1").arg(yDrag)};
    if (selected) {
        QString const l = QString::number(selected->left);
        QString const t = QString::number(selected->top);
        QString const w = QString::number(selected->width);
        QString const h = QString::number(selected->height);
        lines << QStringLiteral("i = %1").arg(selectedElementIndex) << QStringLiteral("l = ") + l
              << QStringLiteral("t = ") + t << QStringLiteral("w = ") + w << QStringLiteral("h = ") + h;
        UpdateCoordinates.Raise(*this, l, t, w, h);
    }
    if (!showCoordinates)
        return;
    g.DrawingColor(ravik::Color::RGB(0, 0, 0));
    double const lineHeight = g.TextHeight();
    for (qsizetype i = 0; i < lines.size(); ++i)
        g.DrawText(lines[i], 10, 10 + double(i) * lineHeight);
}

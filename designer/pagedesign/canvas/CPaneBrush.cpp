// The gradient fills of the shapes: a linear gradient along the box's
// diagonal, or a radial one from the middle of an edge or the centre out to
// the shorter side, through the element's low, middle and high colours.
#include "designer/pagedesign/canvas/CPane.h"

#include "designer/pagedesign/model/CPageElement.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Graphics.h"

std::shared_ptr<ravik::GraphicsBrush> CPane::Calculate_Brush(CPageElement const& element, std::int64_t left,
                                                             std::int64_t top, std::int64_t width,
                                                             std::int64_t height)
{
    double const x = double(left);
    double const y = double(top);
    double const w = double(width);
    double const h = double(height);
    double const radius = height < width ? h : w;
    QString const& kind = element.gradient;
    std::shared_ptr<ravik::GraphicsBrush> brush;
    if (ravik::same(kind, QStringLiteral("Linear")))
        brush = ravik::GraphicsBrush::Linear(x, y, x + w, y + h);
    else if (ravik::same(kind, QStringLiteral("Radial L")))
        brush = ravik::GraphicsBrush::Radial(x, y + h / 2.0, radius);
    else if (ravik::same(kind, QStringLiteral("Radial T")))
        brush = ravik::GraphicsBrush::Radial(x + w / 2.0, y, radius);
    else if (ravik::same(kind, QStringLiteral("Radial R")))
        brush = ravik::GraphicsBrush::Radial(x + w, y + h / 2.0, radius);
    else if (ravik::same(kind, QStringLiteral("Radial B")))
        brush = ravik::GraphicsBrush::Radial(x + w / 2.0, y + h, radius);
    else if (ravik::same(kind, QStringLiteral("Radial C")))
        brush = ravik::GraphicsBrush::Radial(x + w / 2.0, y + h / 2.0, radius);
    else
        return nullptr;
    brush->AddStop(0.0, element.colorLow);
    brush->AddStop(0.5, element.colorMid);
    brush->AddStop(1.0, element.colorHigh);
    return brush;
}

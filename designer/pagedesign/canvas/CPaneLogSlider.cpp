// Log and slider elements. A log shows the newest lines of its own text in
// a frame with nothing behind them; the lines that no longer fit leave the
// element's text at each paint, so a log that keeps receiving text stays
// the size of its box. A slider is the picture of a slider control set to
// the element's value and box.
#include "designer/pagedesign/canvas/CPane.h"

#include "designer/core/Function_Lib.h"
#include "designer/pagedesign/canvas/ElementPicture.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "ravik/ui/DesktopSlider.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

#include <QStringList>

#include <climits>

namespace {

using namespace PageGeometry;
using namespace ElementPicture;

// The platform's line end, which separates a log's lines.
QString const EndOfLine = QStringLiteral("\n");

} // namespace

void CPane::Draw_Log(ravik::Graphics& g, CPageElement& element)
{
    Box const box = beginElement(g, element);
    if (element.width <= 0 || element.height <= 0)
        return;
    // Measured as the log's own picture measures, whether or not any of it
    // shows on the page.
    ravik::Picture measure(1, 1);
    ravik::Graphics& m = measure.Graphics();
    useFont(m, element);
    std::int64_t const lineHeight = cut(m.TextHeight());
    std::int64_t const textHeight = cut(m.TextHeight(element.textValue, double(element.width)));
    if (element.height < textHeight && lineHeight > 0) {
        std::int64_t const excess = cut(double(subtract(textHeight, element.height)) / double(lineHeight));
        element.textValue = Function_Lib::DeleteFirstLine(element.textValue, fitsInt(excess), EndOfLine);
    }
    drawOwnPicture(g, element, box, pageWidth(), pageHeight(), [&](ravik::Graphics& o, double ox, double oy) {
        ownOutline(o, element, ox, oy, false);
        if (element.textAlignment < 0 || element.textAlignment > 2)
            return;
        o.DrawingColor(element.foreColor);
        useFont(o, element);
        std::int64_t const margin = add(element.borderWidth, 5);
        QStringList const lines = element.textValue.split(EndOfLine);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            std::int64_t const baseline = add(add(margin, lineHeight), cut(double(i) * double(lineHeight)));
            // Lines below the part end the drawing; those above it are left
            // out.
            if (double(baseline) + oy - double(lineHeight) > o.Height())
                break;
            QString line = lines[i];
            if (line.endsWith(u'\r'))
                line.chop(1);
            std::int64_t const tw = cut(o.TextWidth(line));
            std::int64_t x = margin;
            if (element.textAlignment == 1)
                x = subtract(subtract(element.width, tw), margin);
            else if (element.textAlignment == 2)
                x = cut(double(element.width) / 2.0 - double(tw) / 2.0);
            drawOwnText(o, line, x, baseline, tw, lineHeight, ox, oy);
        }
    });
}

void CPane::Draw_Slider(ravik::Graphics& g, CPageElement const& element)
{
    Box const box = beginElement(g, element);
    // A square box takes the vertical control.
    ravik::DesktopSlider& control = *slider(box.h < box.w);
    // The range first, so that the control keeps the element's value.
    control.MinimumValue(fitsInt(element.valueMin));
    control.MaximumValue(fitsInt(element.valueMax));
    control.Value(fitsInt(element.value));
    control.Width(int(std::clamp<std::int64_t>(box.w, 0, MaxPartSide)));
    control.Height(int(std::clamp<std::int64_t>(box.h, 0, MaxPartSide)));
    if (box.empty())
        return;
    control.DrawInto(g, drawable(double(box.x)), drawable(double(box.y)));
}

std::shared_ptr<ravik::DesktopSlider> const& CPane::slider(bool horizontal)
{
    size_t const slot = horizontal ? 1 : 0;
    if (ctrlSlider[slot])
        return ctrlSlider[slot];
    if (!ownSliders_[slot])
        ownSliders_[slot] = std::make_shared<ravik::DesktopSlider>();
    return ownSliders_[slot];
}

// Selection and pointer editing: a press selects the front-most element
// under the pointer or grabs a handle of the selected one, drags move or
// resize it from where the press found it, and in run mode a press carries
// out the element's action instead.
#include "designer/pagedesign/canvas/CPane.h"

#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "designer/pagedesign/model/ElementKind.h"
#include "ravik/core/TextCompare.h"

namespace {

using namespace PageGeometry;

bool within(double value, double from, double to)
{
    return from <= value && value <= to;
}

} // namespace

bool CPane::Element_WithIn(CPageElement const& element, double x, double y) const
{
    // The element's box at the zoom, not cut to whole pixels; its edges
    // count as inside.
    double const l = double(element.left) * magnify;
    double const t = double(element.top) * magnify;
    double const w = double(element.width) * magnify;
    double const h = double(element.height) * magnify;
    return within(x, l, l + w) && within(y, t, t + h);
}

bool CPane::Element_WithInSelected(CPageElement const& element, double x, double y, double size)
{
    double const l = double(element.left) * magnify;
    double const t = double(element.top) * magnify;
    double const w = double(element.width) * magnify;
    double const h = double(element.height) * magnify;
    double const s = size;
    // The column is chosen first; within it the rows are tried top to
    // bottom, and a point of the column's range that no row takes is no
    // hit, whatever the other columns hold.
    dragType = Handle::None;
    if (within(x, l - s, l)) {
        if (within(y, t - s, t))
            dragType = Handle::LeftTop;
        else if (within(y, t + h / 2 - s, t + h / 2 + s))
            dragType = Handle::LeftCentre;
        else if (within(y, t + h, t + h + s))
            dragType = Handle::LeftBottom;
    } else if (within(x, l + w / 2 - s, l + w / 2 + s)) {
        if (within(y, t - s, t))
            dragType = Handle::TopCentre;
        else if (within(y, t + h, t + h + s))
            dragType = Handle::BottomCentre;
    } else if (within(x, l + w, l + w + s)) {
        if (within(y, t - s, t))
            dragType = Handle::RightTop;
        else if (within(y, t + h / 2 - s, t + h / 2 + s))
            dragType = Handle::RightCentre;
        else if (within(y, t + h, t + h + s))
            dragType = Handle::RightBottom;
    }
    return dragType != Handle::None;
}

void CPane::Element_Select(int x, int y)
{
    dragType = Handle::None;
    double const px = double(x) - double(offsetLeft);
    double const py = double(y) - double(offsetTop);
    if (std::shared_ptr<CPageElement> const selected = selectedElement()) {
        // Only a handle keeps the selection; a press anywhere else, the
        // element's own body included, clears it and the next press selects.
        if (Element_WithInSelected(*selected, px, py, 8)) {
            SelectionChanged.Raise(*this, selected);
            if (!isEdit)
                Selection_Action(selected);
        } else {
            selectedElementIndex = -1;
            SelectionChanged.Raise(*this, nullptr);
        }
        return;
    }
    std::shared_ptr<CPage> const page = presentPage;
    for (std::int64_t i = std::int64_t(page->arrayElements.size()) - 1; i >= 0; --i) {
        std::shared_ptr<CPageElement> const element = page->arrayElements[size_t(i)];
        if (element && Element_WithIn(*element, px, py)) {
            selectedElementIndex = i;
            SelectionChanged.Raise(*this, element);
            if (!isEdit)
                Selection_Action(element);
            return;
        }
    }
    selectedElementIndex = -1;
    SelectionChanged.Raise(*this, nullptr);
}

bool CPane::Event_MouseDown(int x, int y)
{
    if (!presentPage)
        return true;
    xDrag = x;
    yDrag = y;
    Element_Select(x, y);
    if (std::shared_ptr<CPageElement> const selected = selectedElement()) {
        xOrig = x;
        yOrig = y;
        lOrig = selected->left;
        tOrig = selected->top;
        wOrig = selected->width;
        hOrig = selected->height;
    }
    return true;
}

void CPane::Event_MouseDrag(int x, int y)
{
    std::shared_ptr<CPageElement> const element = isEdit ? selectedElement() : nullptr;
    if (!element)
        return;
    xDrag = x;
    yDrag = y;
    // Every step from the state of the press, never from the step before.
    std::int64_t const dx = cut(double(std::int64_t(x) - xOrig) / magnify);
    std::int64_t const dy = cut(double(std::int64_t(y) - yOrig) / magnify);
    std::int64_t const left = add(lOrig, dx);
    std::int64_t const top = add(tOrig, dy);
    std::int64_t const widerRight = add(wOrig, dx);
    std::int64_t const widerLeft = subtract(wOrig, dx);
    std::int64_t const tallerDown = add(hOrig, dy);
    std::int64_t const tallerUp = subtract(hOrig, dy);
    // A step that would leave the element too small is not taken: it keeps
    // the size of the last step that was.
    switch (dragType) {
    case Handle::None:
        element->left = left;
        element->top = top;
        break;
    case Handle::BottomCentre:
        if (tallerDown > 0)
            element->height = tallerDown;
        break;
    case Handle::LeftCentre:
        if (widerLeft > 0) {
            element->left = left;
            element->width = widerLeft;
        }
        break;
    case Handle::LeftBottom:
        if (tallerDown > 1 && widerLeft > 1) {
            element->left = left;
            element->width = widerLeft;
            element->height = tallerDown;
        }
        break;
    case Handle::LeftTop:
        if (tallerUp > 0 && widerLeft > 0) {
            element->left = left;
            element->top = top;
            element->width = widerLeft;
            element->height = tallerUp;
        }
        break;
    case Handle::RightCentre:
        if (widerRight > 0)
            element->width = widerRight;
        break;
    case Handle::RightBottom:
        if (tallerDown > 0 && widerRight > 0) {
            element->width = widerRight;
            element->height = tallerDown;
        }
        break;
    case Handle::RightTop:
        if (tallerUp > 0 && widerRight > 0) {
            element->top = top;
            element->width = widerRight;
            element->height = tallerUp;
        }
        break;
    case Handle::TopCentre:
        if (tallerUp > 0) {
            element->top = top;
            element->height = tallerUp;
        }
        break;
    }
    Refresh();
}

void CPane::Event_MouseUp(int, int)
{
    Refresh(true);
}

void CPane::Selection_Action(std::shared_ptr<CPageElement> const& element)
{
    switch (kindOf(element->type)) {
    case ElementKind::Button:
    case ElementKind::Image:
    case ElementKind::Oval:
    case ElementKind::Rectangle:
    case ElementKind::Text: break;
    default: return;
    }
    if (!ravik::same(element->action, QStringLiteral("goToPage")) || !pageProject)
        return;
    // Every page of that name in turn, so the last of them is shown.
    for (std::shared_ptr<CPage> const& page : pageProject->pages) {
        if (page && ravik::same(page->name, element->actionParameters)) {
            selectedElementIndex = -1;
            presentPage = page;
        }
    }
}

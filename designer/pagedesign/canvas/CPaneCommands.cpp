// The commands on the present page's element list: adding an element of a
// kind, duplicating and deleting the selected one, moving it in the drawing
// order, and the keys that nudge it and walk the selection.
#include "designer/pagedesign/canvas/CPane.h"

#include "designer/json/myJasonConverter.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/ElementKind.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/JSONItem.h"
#include "ravik/ui/Keyboard.h"

#include <optional>

namespace {

using namespace PageGeometry;

// The size of a new element on screen, whatever the zoom.
struct CreationSize {
    std::int64_t width;
    std::int64_t height;
};

// A kind without a size of its own yields nullopt, and Element_Add then leaves the element's
// default width and height.
std::optional<CreationSize> creationSize(ElementKind kind)
{
    switch (kind) {
    case ElementKind::Image:
    case ElementKind::Video: return CreationSize{100, 100};
    case ElementKind::Line: return CreationSize{100, 1};
    case ElementKind::Log: return CreationSize{100, 150};
    case ElementKind::Oval:
    case ElementKind::Rectangle:
    case ElementKind::RoundRectangle: return CreationSize{50, 50};
    case ElementKind::Slider: return CreationSize{100, 15};
    case ElementKind::Button:
    case ElementKind::Text: return CreationSize{80, 20};
    case ElementKind::Other: break;
    }
    return std::nullopt;
}

namespace Key {
constexpr char16_t Tab = 9;
constexpr char16_t Return = 13;
constexpr char16_t Left = 28;
constexpr char16_t Right = 29;
constexpr char16_t Up = 30;
constexpr char16_t Down = 31;
} // namespace Key

} // namespace

// x and y are canvas coordinates, as a drop delivers them. An unknown kind is still added, under
// the given text as its type.
void CPane::Element_Add(QString const& kind, std::int64_t x, std::int64_t y)
{
    if (!presentPage)
        return;
    auto element = std::make_shared<CPageElement>();
    // Reverses the page-to-canvas mapping: with offsetLeft 20 and magnify 2, a drop at x 120 gives
    // left (120 - 20) / 2 = 50.
    element->left = cut((double(x) - double(offsetLeft)) / magnify);
    element->top = cut((double(y) - double(offsetTop)) / magnify);
    element->type = kind;
    // Taken before the append, so the count is also the new element's index. On a page with three
    // elements a "Text" gets layer 3 and the name "Text3", and index 3 is selected below.
    std::int64_t const n = std::int64_t(presentPage->arrayElements.size());
    element->layer = n;
    element->name = kind + QString::number(n);
    ElementKind const known = kindOf(kind);
    if (std::optional<CreationSize> const size = creationSize(known)) {
        // Dividing by the zoom keeps the size on screen constant: at magnify 2 a button is stored
        // as 40 by 10 page pixels and shows as 80 by 20.
        element->width = cut(double(size->width) / magnify);
        element->height = cut(double(size->height) / magnify);
    }
    if (known == ElementKind::Log)
        element->textValue = QStringLiteral("Log");
    if (known == ElementKind::Slider) {
        element->valueMax = 100;
        element->valueMin = 0;
        element->value = 0;
    }
    presentPage->arrayElements.push_back(element);
    selectedElementIndex = n;
    Refresh();
}

void CPane::Element_Duplicate()
{
    std::shared_ptr<CPageElement> const source = selectedElement();
    if (!source)
        return;
    // Through the design document's form, so the copy holds everything a
    // design file keeps, pictures included, and shares nothing.
    std::shared_ptr<ravik::JSONItem> const json = myJasonConverter().toJSONItem(source, QString());
    auto copy = std::dynamic_pointer_cast<CPageElement>(myJasonConverter().fromJSON(json));
    // Thrown before the list or the selection is touched, so a failed copy leaves the page as it
    // was.
    if (!copy)
        throw ravik::IllegalCastException(QStringLiteral("The copy of the element is no page element"));
    copy->left = add(source->left, 10);
    copy->top = add(source->top, 10);
    presentPage->arrayElements.push_back(copy);
    selectedElementIndex = std::int64_t(presentPage->arrayElements.size()) - 1;
    Refresh();
}

void CPane::Element_Delete()
{
    if (!presentPage)
        return;
    // Besides choosing the background case, this check proves that selectedElementIndex lies
    // within the list, which the erase below relies on.
    if (!selectedElement()) {
        presentPage->backImage = nullptr;
        Refresh();
        return;
    }
    presentPage->arrayElements.erase(presentPage->arrayElements.begin() + selectedElementIndex);
    selectedElementIndex = -1;
    Refresh();
}

// Both indices refer to the list before the move, and `to` is also the element's final index. A
// caller that wants the moved element to stay selected must set the selection index itself.
void CPane::Layer_Arrange(std::int64_t from, std::int64_t to)
{
    if (!presentPage)
        return;
    auto& elements = presentPage->arrayElements;
    // For an empty list this is -1, so the range check below refuses every index.
    std::int64_t const last = std::int64_t(elements.size()) - 1;
    if (from < 0 || from > last || to < 0 || to > last)
        return;
    // Held by value, because the erase destroys the list's own pointer and shifts the entries
    // after it.
    std::shared_ptr<CPageElement> const moved = elements[size_t(from)];
    elements.erase(elements.begin() + from);
    // After the erase the list is one shorter, so `to` equal to the old last index means the end,
    // a valid place to insert. Moving A in A B C D from 0 to 2 leaves B C D, then gives B C A D.
    elements.insert(elements.begin() + to, moved);
    // Everything between the two places has shifted, so the layers are numbered afresh over the
    // whole list; null entries keep their place but have no layer to set.
    for (size_t i = 0; i < elements.size(); ++i) {
        if (elements[i])
            elements[i]->layer = std::int64_t(i);
    }
    Refresh();
}

void CPane::Layer_Back()
{
    Layer_Arrange(selectedElementIndex, 0);
}

void CPane::Layer_Front()
{
    // The page is tested here because its list is read before Layer_Arrange can make its own
    // check.
    if (presentPage)
        Layer_Arrange(selectedElementIndex, std::int64_t(presentPage->arrayElements.size()) - 1);
}

void CPane::Layer_Behind()
{
    // For the element at index 0 the target is -1, which Layer_Arrange refuses, so the rearmost
    // element stays put. Without a selection the source index -1 is refused as well.
    Layer_Arrange(selectedElementIndex, subtract(selectedElementIndex, 1));
}

void CPane::Layer_Forward()
{
    // For the last element the target equals the list size and is refused, so the front element
    // does not wrap round to the back.
    Layer_Arrange(selectedElementIndex, add(selectedElementIndex, 1));
}

bool CPane::Event_KeyDown(QString const& key)
{
    // Every key is the canvas's while it has the focus; without a selection
    // none does anything.
    std::shared_ptr<CPageElement> const selected = selectedElement();
    if (!selected)
        return true;
    std::int64_t const count = std::int64_t(presentPage->arrayElements.size());
    // An empty key or one of several characters becomes 0, which matches no case and leaves the
    // selection alone.
    switch (key.size() == 1 ? key.at(0).unicode() : 0) {
    // Nudges count in page pixels, so at magnify 2 one press moves the element two canvas pixels.
    case Key::Up: selected->top = subtract(selected->top, 1); break;
    case Key::Down: selected->top = add(selected->top, 1); break;
    case Key::Left: selected->left = subtract(selected->left, 1); break;
    case Key::Right: selected->left = add(selected->left, 1); break;
    case Key::Tab:
        // The walk wraps at both ends: with three elements, Tab goes from index 2 to 0 and
        // Shift+Tab from 0 to 2. count is at least 1 here, since an element is selected.
        if (ravik::Keyboard::ShiftKey())
            selectedElementIndex = selectedElementIndex == 0 ? count - 1 : selectedElementIndex - 1;
        else
            selectedElementIndex = selectedElementIndex + 1 >= count ? 0 : selectedElementIndex + 1;
        break;
    case Key::Return: selectedElementIndex = -1; break;
    default: break;
    }
    Refresh();
    return true;
}

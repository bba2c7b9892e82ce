/*
 * Keeps a toolbar's items in three ordered lists, left, centre and right, and turns their events
 * into the pane's own. Adding an item embeds it at the pane's origin; Tools_Show then gives the
 * items their places, so it has to follow the last addition. Later changes address a button by
 * side code and position in its list, where separators and sliders count as well. Events leave the
 * pane with a caption or slider name instead of a position, which makes that text the item's
 * identity for the owner.
 */
#include "designer/ui/Ctrl_ToolPane.h"

#include "designer/ui/ToolPaneLabel.h"
#include "designer/ui/conBtn.h"
#include "designer/ui/conSep.h"
#include "designer/ui/conSlider.h"
#include "ravik/ui/DesktopMenuItem.h"

using namespace ravik;

Ctrl_ToolPane::Ctrl_ToolPane()
    : DesktopContainer(582, 46)
{
    LockLeft(true);
    LockTop(true);
    Visible(false);

    // This line belongs to the pane itself and is in none of the three lists, so Tools_Reset
    // leaves it in place.
    separator1_ = NewControl<DesktopSeparator>(QStringLiteral("Separator1"), 0, 35, 582, 20);
    separator1_->LockLeft(true);
    separator1_->LockTop(true);
    separator1_->LockRight(true);

    Opening.AddHandler([this] { Event_Opening(); });
    Resizing.AddHandler([this] { Event_Resizing(); });
    Resized.AddHandler([this] { Event_Resized(); });
}

// The caption is stored twice: in the visible text and in the tool button, where Event_Pressed and
// Event_MenuSelected read it. The position 0, 0 is provisional until Tools_Show.
void Ctrl_ToolPane::addButton(Items& items, QString const& caption, std::shared_ptr<Picture> icon,
                              std::int64_t menuStyle, std::shared_ptr<DesktopMenuItem> menu)
{
    auto item = std::make_shared<conBtn>();
    item->EmbedWithin(*this, 0, 0, item->Width(), item->Height());
    setCaptionText(*item->BtnText(), caption);
    DesktopBevelButton& tool = *item->BtnTool();
    tool.Caption(caption);
    tool.CaptionPosition(DesktopBevelButton::CaptionPositions::Below);
    tool.Icon(std::move(icon));
    // Passed without a move, because the pointer is tested on the next line to choose the branch.
    tool.Menu(menu);
    // A button reports either menu choices or presses, not both. Without a menu the menuStyle
    // argument is ignored.
    if (menu) {
        tool.MenuStyle(DesktopBevelButton::MenuStyles(menuStyle));
        tool.MenuSelected.AddHandler(
            [this](DesktopBevelButton& b, std::shared_ptr<DesktopMenuItem> chosen) { Event_MenuSelected(b, chosen); });
    } else {
        tool.MenuStyle(DesktopBevelButton::MenuStyles::None);
        tool.Pressed.AddHandler([this](DesktopBevelButton& b) { Event_Pressed(b); });
    }
    items.push_back(item);
}

void Ctrl_ToolPane::AddLeftButton(QString const& caption, std::shared_ptr<Picture> icon, std::int64_t menuStyle,
                                  std::shared_ptr<DesktopMenuItem> menu)
{
    addButton(arrayLeft, caption, std::move(icon), menuStyle, std::move(menu));
}

void Ctrl_ToolPane::AddCenterButton(QString const& caption, std::shared_ptr<Picture> icon, std::int64_t menuStyle,
                                    std::shared_ptr<DesktopMenuItem> menu)
{
    addButton(arrayCenter, caption, std::move(icon), menuStyle, std::move(menu));
}

void Ctrl_ToolPane::AddRightButton(QString const& caption, std::shared_ptr<Picture> icon, std::int64_t menuStyle,
                                   std::shared_ptr<DesktopMenuItem> menu)
{
    addButton(arrayRight, caption, std::move(icon), menuStyle, std::move(menu));
}

// A separator takes up a position in its list: after Add and a separator on the left, the next
// button there has index 2.
void Ctrl_ToolPane::addSeparator(Items& items)
{
    auto item = std::make_shared<conSep>();
    item->EmbedWithin(*this, 0, 0, item->Width(), item->Height());
    item->Top(5);
    items.push_back(item);
}

void Ctrl_ToolPane::AddLeftSeparator()
{
    addSeparator(arrayLeft);
}

void Ctrl_ToolPane::AddCenterSeparator()
{
    addSeparator(arrayCenter);
}

void Ctrl_ToolPane::AddRightSeparator()
{
    addSeparator(arrayRight);
}

void Ctrl_ToolPane::AddCenterSlider(QString const& caption, std::int64_t)
{
    auto item = std::make_shared<conSlider>();
    item->EmbedWithin(*this, 0, 0, item->Width(), item->Height());
    setCaptionText(*item->SliderText(), caption);
    DesktopSlider& slider = *item->SliderTool();
    // The name carries the caption, so Event_Slider can tell the owner which slider moved.
    slider.Name(caption);
    slider.TickMarkStyle(DesktopSlider::TickMarkStyles::TopLeft);
    slider.ValueChanged.AddHandler([this](DesktopSlider& s) { Event_Slider(s); });
    arrayCenter.push_back(item);
}

// Hides the control inside a button or separator, while the item keeps its place in the list and
// its width. Sliders are not touched here.
void Ctrl_ToolPane::Tools_Clear()
{
    for (Items const* items : {&arrayLeft, &arrayCenter, &arrayRight}) {
        for (auto const& item : *items) {
            if (auto* button = dynamic_cast<conBtn*>(item.get()))
                button->BtnTool()->Visible(false);
            else if (auto* separator = dynamic_cast<conSep*>(item.get()))
                separator->BtnSep()->Visible(false);
        }
    }
}

// Shows the item's own control at the running offset.
void Ctrl_ToolPane::place(DesktopContainer& item)
{
    // Uses the shared offset as the left edge and does not advance it; the caller adds or
    // subtracts the item's width.
    item.Left(int(offset));
    if (auto* button = dynamic_cast<conBtn*>(&item))
        button->BtnTool()->Visible(true);
    else if (auto* separator = dynamic_cast<conSep*>(&item))
        separator->BtnSep()->Visible(true);
    else if (auto* slider = dynamic_cast<conSlider*>(&item))
        slider->SliderTool()->Visible(true);
}

// Lays the groups out from the pane's present width, so the width must be right before the call.
// The groups are placed independently, and nothing here keeps them from overlapping in a narrow
// pane.
void Ctrl_ToolPane::Tools_Show()
{
    Tools_Clear();
    std::int64_t const width = Width();

    offset = margainLeft;
    for (auto const& item : arrayLeft) {
        if (!dynamic_cast<conBtn*>(item.get()) && !dynamic_cast<conSep*>(item.get()))
            continue;
        place(*item);
        offset += item->Width();
    }

    std::int64_t centreWidth = 0;
    for (auto const& item : arrayCenter)
        centreWidth += item->Width();
    // In a pane 866 wide, a centre group 100 wide starts at 433 - 50 = 383. A group wider than the
    // pane gets a negative start and runs over both edges.
    offset = std::int64_t(double(width) / 2 - double(centreWidth) / 2);
    for (auto const& item : arrayCenter) {
        place(*item);
        offset += item->Width();
    }

    offset = width - margainRight;
    // Walks from the last item to the first, taking off the width before placing, so the group
    // ends at the margin and still reads in the order added. With width 866 and margin 5, a last
    // item 60 wide spans 801 to 861.
    for (auto it = arrayRight.rbegin(); it != arrayRight.rend(); ++it) {
        if (!dynamic_cast<conBtn*>(it->get()) && !dynamic_cast<conSep*>(it->get()))
            continue;
        offset -= (*it)->Width();
        place(**it);
    }
}

void Ctrl_ToolPane::Tools_Reset()
{
    for (Items* items : {&arrayLeft, &arrayCenter, &arrayRight}) {
        while (!items->empty()) {
            // The copy keeps the item alive through Close and until it has left the list. Working
            // from the back avoids shifting the remaining items.
            std::shared_ptr<DesktopContainer> const item = items->back();
            item->Close();
            items->pop_back();
        }
    }
}

// Code 0 is left, 1 centre and 2 right. Any other code gives nullptr, which callers must check.
Ctrl_ToolPane::Items* Ctrl_ToolPane::side(std::int64_t code)
{
    switch (code) {
    case 0:
        return &arrayLeft;
    case 1:
        return &arrayCenter;
    case 2:
        return &arrayRight;
    default:
        return nullptr;
    }
}

// The cast lets const callers share the one lookup; nothing is modified. An unknown side counts as
// 0 items.
std::int64_t Ctrl_ToolPane::ItemCount(std::int64_t sideCode) const
{
    Items const* const items = const_cast<Ctrl_ToolPane*>(this)->side(sideCode);
    return items ? std::int64_t(items->size()) : 0;
}

conBtn const* Ctrl_ToolPane::ButtonAt(std::int64_t sideCode, std::int64_t index) const
{
    return const_cast<Ctrl_ToolPane*>(this)->buttonAt(sideCode, index);
}

// Gives nullptr for an unknown side, a position outside the list, and an item that is a separator
// or slider. The Change methods rely on this to do nothing in those cases.
conBtn* Ctrl_ToolPane::buttonAt(std::int64_t sideCode, std::int64_t index)
{
    Items* const items = side(sideCode);
    // The size is converted to the signed type for the comparison. In a list of two, positions 0
    // and 1 pass and 2 is refused.
    if (!items || index < 0 || index >= std::int64_t(items->size()))
        return nullptr;
    return dynamic_cast<conBtn*>((*items)[size_t(index)].get());
}

void Ctrl_ToolPane::ChangeIcon(std::int64_t side, std::int64_t index, std::shared_ptr<Picture> icon)
{
    if (conBtn* button = buttonAt(side, index))
        button->BtnTool()->Icon(std::move(icon));
}

// Changes the visible text only. Presses still report the caption the button was added with, so
// the owner's comparisons go on working.
void Ctrl_ToolPane::ChangeText(std::int64_t side, std::int64_t index, QString const& text)
{
    if (conBtn* button = buttonAt(side, index))
        setCaptionText(*button->BtnText(), text);
}

void Ctrl_ToolPane::ChangeTextColor(std::int64_t side, std::int64_t index, Color color)
{
    if (conBtn* button = buttonAt(side, index))
        button->BtnText()->TextColor(color);
}

void Ctrl_ToolPane::ChangeIconSelection(std::int64_t side, std::int64_t index, bool selected)
{
    if (conBtn* button = buttonAt(side, index))
        button->BtnTool()->Value(selected);
}

void Ctrl_ToolPane::ChangeEnabled(std::int64_t side, std::int64_t index, bool enabled)
{
    if (conBtn* button = buttonAt(side, index))
        button->BtnTool()->Enabled(enabled);
}

// Does not move the neighbours, so a hidden button leaves a gap. The next Tools_Show makes it
// visible again.
void Ctrl_ToolPane::ChangeVisible(std::int64_t side, std::int64_t index, bool visible)
{
    if (conBtn* button = buttonAt(side, index))
        button->BtnTool()->Visible(visible);
}

// Two buttons with the same caption cannot be told apart by the receiver, even on different sides.
void Ctrl_ToolPane::Event_Pressed(DesktopBevelButton& button)
{
    Pressed.Raise(*this, button.Caption());
}

// Sends the caption of the button that holds the menu along with the chosen item, so equal items
// in two menus can be distinguished.
void Ctrl_ToolPane::Event_MenuSelected(DesktopBevelButton& button, std::shared_ptr<DesktopMenuItem> item)
{
    MenuSelected.Raise(*this, button.Caption(), std::move(item));
}

void Ctrl_ToolPane::Event_Slider(DesktopSlider& slider)
{
    SliderChanged.Raise(*this, slider.Name(), slider.Value());
}

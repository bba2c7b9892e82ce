/*
 * Builds one palette tile and turns mouse events into a drag or into events for the palette. A
 * press on the icon publishes the tile in Globals::ctrlDrag and starts the drag, while a press on
 * the container raises Pressed. Double clicks on either raise the same TileDoublePressed, so a
 * listener needs one handler.
 */
#include "designer/panes/Ctrl_PlugIn.h"

#include "ravik/ui/ContextualClick.h"
#include "ravik/ui/DesktopCanvas.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DragItem.h"

Ctrl_PlugIn::Ctrl_PlugIn()
    : ravik::DesktopContainer(DesignWidth, DesignHeight)
{
    BackgroundColor(ravik::Color::RGB(255, 255, 255));
    // The label first: the icon lies in front where they overlap.
    Label1_ = NewControl<ravik::DesktopLabel>(QStringLiteral("Label1"), 2, 61, 91, 20);
    Label1_->LockLeft(true);
    Label1_->LockTop(true);
    Label1_->LockRight(true);
    Label1_->FontName(QStringLiteral("Helvetica"));
    Label1_->FontSize(10);
    Label1_->TextColor(ravik::Color::RGB(0, 0, 0));
    Label1_->TextAlignment(ravik::DesktopLabel::TextAlignments::Center);
    Label1_->Text(QStringLiteral("..."));

    picIcon_ = NewControl<ravik::DesktopCanvas>(QStringLiteral("picIcon"), 15, 0, 64, 64);
    picIcon_->LockLeft(true);
    picIcon_->LockTop(true);
    picIcon_->MouseDown.AddHandler([this](ravik::DesktopCanvas& icon, int x, int y) { return picIcon_MouseDown(icon, x, y); });

    picIcon_->DoublePressed.AddHandler([this](ravik::DesktopCanvas&, int, int) { TileDoublePressed.Raise(*this); });
    MouseDown.AddHandler([this](int x, int y) { return Event_MouseDown(x, y); });
    DoublePressed.AddHandler([this](int, int) { TileDoublePressed.Raise(*this); });
    MouseEnter.AddHandler([this] { Event_MouseEnter(); });
}

bool Ctrl_PlugIn::picIcon_MouseDown(ravik::DesktopCanvas& icon, int x, int y)
{
    if (!ravik::IsMouseButtonDown())
        return false;
    int const width = icon.Width();
    int const height = icon.Height();
    // Centres the drag rectangle on the pointer: a press at (10, 50) on a 64 by 64 icon gives left
    // -22 and top 18.
    ravik::DragItem drag(icon, int(x - width / 2.0), int(y - height / 2.0), width, height);
    drag.Picture(icon.Backdrop());
    drag.DragPicture(icon.Backdrop());
    drag.RawData(QStringLiteral("CAPS"), QByteArray());
    // Must be set before Drag(), since the raw data is empty and names no tile. shared_from_this()
    // requires the tile to be owned by a shared_ptr.
    Globals::ctrlDrag = std::static_pointer_cast<Ctrl_PlugIn>(shared_from_this());
    drag.Drag();
    return false;
}

bool Ctrl_PlugIn::Event_MouseDown(int, int)
{
    Pressed.Raise(*this);
    return false;
}

void Ctrl_PlugIn::Event_MouseEnter()
{
    Tooltip(description);
}

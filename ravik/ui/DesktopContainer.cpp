#include "ravik/ui/DesktopContainer.h"

#include <QWidget>

namespace ravik {

DesktopContainer::DesktopContainer(int width, int height)
    : DesktopUIControl(new QWidget)
{
    SetBounds(0, 0, width, height);
    setSurface(widget(), QSize(width, height));
}

void DesktopContainer::EmbedWithin(ControlParent& parent, int left, int top, int width, int height)
{
    SetBounds(left, top, width, height);
    parent.AddControl(shared_from_this());
}

void DesktopContainer::sizeChanged(QSize)
{
    resizeSurface(QSize(Width(), Height()));
    Resizing.Raise();
    Resized.Raise();
}

void DesktopContainer::open()
{
    openControls();
    Opening.Raise();
}

void DesktopContainer::close()
{
    Closing.Raise();
    closeControls();
}

} // namespace ravik

/*
 * Wraps a QGroupBox whose widget is also the surface for inner controls; they open before Opening
 * and close after Closing, and the surface follows each size change.
 */
#include "ravik/ui/DesktopGroupBox.h"

#include <QGroupBox>

namespace ravik {

DesktopGroupBox::DesktopGroupBox()
    : DesktopUIControl(new QGroupBox)
    , FontSettings(widget())
{
    // The surface starts with no valid size; sizeChanged supplies one.
    setSurface(widget(), QSize());
}

QGroupBox* DesktopGroupBox::box() const
{
    return static_cast<QGroupBox*>(widget());
}

QString DesktopGroupBox::Caption() const
{
    return box()->title();
}

void DesktopGroupBox::Caption(QString const& caption)
{
    box()->setTitle(caption);
}

void DesktopGroupBox::sizeChanged(QSize)
{
    resizeSurface(QSize(Width(), Height()));
}

void DesktopGroupBox::open()
{
    openControls();
    Opening.Raise();
}

void DesktopGroupBox::close()
{
    Closing.Raise();
    closeControls();
}

} // namespace ravik

#include "ravik/ui/DesktopGroupBox.h"

#include <QGroupBox>

namespace ravik {

DesktopGroupBox::DesktopGroupBox()
    : DesktopUIControl(new QGroupBox)
    , FontSettings(widget())
{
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

} // namespace ravik

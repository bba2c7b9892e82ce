#include "ravik/ui/DesktopColorPicker.h"

#include "ravik/ui/Dialogs.h"

#include <QWidget>

namespace ravik {

DesktopColorPicker::DesktopColorPicker()
    : DesktopUIControl(new QWidget)
{
    Visible(false);
}

void DesktopColorPicker::Show(Color initial, QString const& title)
{
    if (std::optional<Color> const chosen = ShowColorPanel(initial, title))
        ColorSelected.Raise(*this, *chosen);
}

} // namespace ravik

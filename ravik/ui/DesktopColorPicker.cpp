/*
 * Lets a control with a hidden widget ask the user for a colour: both Show overloads wait for
 * ShowColorPanel and raise ColorSelected with its result, while an empty result raises nothing.
 */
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

void DesktopColorPicker::Show(Color initial, QString const& title, int left, int top, int width, int height)
{
    if (std::optional<Color> const chosen = ShowColorPanel(initial, title, QRect(left, top, width, height)))
        ColorSelected.Raise(*this, *chosen);
}

} // namespace ravik

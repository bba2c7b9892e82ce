/*
 * Wraps a Qt push button as a framework control. The user's click and Press both arrive through
 * Qt's clicked signal, which raises Pressed behind the guard, so handlers see no difference
 * between the two.
 */
#include "ravik/ui/DesktopButton.h"

#include "ravik/core/UnhandledException.h"

#include <QPushButton>

namespace ravik {

DesktopButton::DesktopButton()
    : DesktopUIControl(new QPushButton)
    , FontSettings(widget())
{
    QObject::connect(button(), &QPushButton::clicked, button(), [this] { Guard([this] { Pressed.Raise(*this); }); });
}

QPushButton* DesktopButton::button() const
{
    return static_cast<QPushButton*>(widget());
}

QString DesktopButton::Caption() const
{
    return button()->text();
}

void DesktopButton::Caption(QString const& caption)
{
    button()->setText(caption);
}

void DesktopButton::Default(bool isDefault)
{
    default_ = isDefault;
    button()->setDefault(isDefault);
}

void DesktopButton::Press()
{
    button()->click();
}

} // namespace ravik

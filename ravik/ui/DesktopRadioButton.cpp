/*
 * Wraps a Qt radio button that holds the caption and the checked state itself, so the accessors
 * pass straight through.
 */
#include "ravik/ui/DesktopRadioButton.h"

#include "ravik/core/UnhandledException.h"

#include <QRadioButton>

namespace ravik {

DesktopRadioButton::DesktopRadioButton()
    : DesktopUIControl(new QRadioButton)
    , FontSettings(widget())
{
    // Unlike clicked, toggled also comes for changes by code and for a button that loses its
    // selection to another.
    QObject::connect(button(), &QRadioButton::toggled, button(),
                     [this] { Guard([this] { ValueChanged.Raise(*this); }); });
}

QRadioButton* DesktopRadioButton::button() const
{
    return static_cast<QRadioButton*>(widget());
}

QString DesktopRadioButton::Caption() const
{
    return button()->text();
}

void DesktopRadioButton::Caption(QString const& caption)
{
    button()->setText(caption);
}

bool DesktopRadioButton::Value() const
{
    return button()->isChecked();
}

void DesktopRadioButton::Value(bool selected)
{
    button()->setChecked(selected);
}

} // namespace ravik

/*
 * Wraps a QCheckBox as a framework control and keeps no copy of its caption or state, so the
 * widget is the one source for both. Value sets the state through VisualState, and a resulting
 * change comes back through Qt's signal as ValueChanged.
 */
#include "ravik/ui/DesktopCheckBox.h"

#include "ravik/core/UnhandledException.h"

#include <QCheckBox>

namespace ravik {

DesktopCheckBox::DesktopCheckBox()
    : DesktopUIControl(new QCheckBox)
    , FontSettings(widget())
{
    QObject::connect(box(), &QCheckBox::stateChanged, box(), [this] { Guard([this] { ValueChanged.Raise(*this); }); });
}

QCheckBox* DesktopCheckBox::box() const
{
    return static_cast<QCheckBox*>(widget());
}

QString DesktopCheckBox::Caption() const
{
    return box()->text();
}

void DesktopCheckBox::Caption(QString const& caption)
{
    box()->setText(caption);
}

// An indeterminate box reads as false here; VisualState tells it from an unchecked one.
bool DesktopCheckBox::Value() const
{
    return box()->checkState() == Qt::Checked;
}

void DesktopCheckBox::Value(bool checked)
{
    VisualState(checked ? VisualStates::Checked : VisualStates::Unchecked);
}

DesktopCheckBox::VisualStates DesktopCheckBox::VisualState() const
{
    switch (box()->checkState()) {
    case Qt::Checked:
        return VisualStates::Checked;
    case Qt::PartiallyChecked:
        return VisualStates::Indeterminate;
    default:
        return VisualStates::Unchecked;
    }
}

void DesktopCheckBox::VisualState(VisualStates state)
{
    // In tristate mode clicks also step through the indeterminate state, so setting Checked or
    // Unchecked turns that mode off and clicks just toggle again.
    box()->setTristate(state == VisualStates::Indeterminate);
    box()->setCheckState(state == VisualStates::Checked         ? Qt::Checked
                             : state == VisualStates::Indeterminate ? Qt::PartiallyChecked
                                                                    : Qt::Unchecked);
}

} // namespace ravik

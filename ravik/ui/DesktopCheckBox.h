#pragma once

#include "ravik/core/Event.h"
#include "ravik/ui/DesktopUIControl.h"
#include "ravik/ui/FontSettings.h"

class QCheckBox;

namespace ravik {

// The framework's check box. ValueChanged fires on every change of the
// state, also on changes made by code.
class DesktopCheckBox : public DesktopUIControl, public FontSettings {
public:
    enum class VisualStates { Unchecked = 0, Checked = 1, Indeterminate = 2 };

    DesktopCheckBox();

    QString Caption() const;
    void Caption(QString const& caption);
    bool Value() const;
    void Value(bool checked);
    VisualStates VisualState() const;
    void VisualState(VisualStates state);

    Event<void(DesktopCheckBox&)> ValueChanged;

private:
    QCheckBox* box() const;
};

} // namespace ravik

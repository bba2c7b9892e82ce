#pragma once

#include "ravik/core/Event.h"
#include "ravik/ui/DesktopUIControl.h"
#include "ravik/ui/FontSettings.h"

class QRadioButton;

namespace ravik {

// The framework's radio button. Buttons with the same parent exclude each
// other; ValueChanged fires on every change of the selection state.
class DesktopRadioButton : public DesktopUIControl, public FontSettings {
public:
    DesktopRadioButton();

    QString Caption() const;
    void Caption(QString const& caption);
    bool Value() const;
    void Value(bool selected);

    Event<void(DesktopRadioButton&)> ValueChanged;

private:
    QRadioButton* button() const;
};

} // namespace ravik

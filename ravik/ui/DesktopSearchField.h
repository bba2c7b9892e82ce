#pragma once

#include "ravik/ui/DesktopUIControl.h"
#include "ravik/ui/FontSettings.h"

class QLineEdit;

namespace ravik {

// The framework's search field: one line of text with a button that clears
// it. TextChanged fires for every change, also for changes made by code.
class DesktopSearchField : public DesktopUIControl, public FontSettings {
public:
    DesktopSearchField();

    QString Text() const;
    void Text(QString const& text);

    Event<void(DesktopSearchField&)> TextChanged;

private:
    QLineEdit* field() const;
};

} // namespace ravik

#pragma once

#include "ravik/ui/DesktopUIControl.h"
#include "ravik/ui/FontSettings.h"

class QGroupBox;

namespace ravik {

// The framework's group box: a captioned frame drawn behind the controls
// placed over it.
class DesktopGroupBox : public DesktopUIControl, public FontSettings {
public:
    DesktopGroupBox();

    QString Caption() const;
    void Caption(QString const& caption);

private:
    QGroupBox* box() const;
};

} // namespace ravik

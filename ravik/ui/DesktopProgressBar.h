#pragma once

#include "ravik/ui/DesktopUIControl.h"

#include <cstdint>

class QProgressBar;

namespace ravik {

// The framework's progress bar. Value and maximum are kept as given, with
// no check or clamping; the drawn bar shows the value within 0 .. maximum.
class DesktopProgressBar : public DesktopUIControl {
public:
    DesktopProgressBar();

    double Value() const { return value_; }
    void Value(double value);
    std::int64_t MaximumValue() const { return maximum_; }
    void MaximumValue(std::int64_t maximum);
    // An indeterminate bar shows that work goes on, not how far it is.
    bool Indeterminate() const { return indeterminate_; }
    void Indeterminate(bool indeterminate);

private:
    QProgressBar* bar() const;
    void draw();

    double value_ = 0;
    std::int64_t maximum_ = 0;
    bool indeterminate_ = false;
};

} // namespace ravik

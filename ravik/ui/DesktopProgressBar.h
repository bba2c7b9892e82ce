#pragma once

#include "ravik/ui/DesktopUIControl.h"

#include <cstdint>
#include <memory>

class QObject;
class QProgressBar;

namespace ravik {

class Pacer;

// The framework's progress bar. Value and maximum are kept as given, with
// no check or clamping; the drawn bar shows the value within 0 .. maximum.
class DesktopProgressBar : public DesktopUIControl {
public:
    DesktopProgressBar();
    ~DesktopProgressBar() override;

    double Value() const { return value_; }
    void Value(double value);
    std::int64_t MaximumValue() const { return maximum_; }
    void MaximumValue(std::int64_t maximum);
    // An indeterminate bar shows that work goes on, not how far it is.
    bool Indeterminate() const { return indeterminate_; }
    void Indeterminate(bool indeterminate);
    // The least time in milliseconds between two drawings of a changed bar
    // (one that moves once per chunk of a transfer); 0, the default, draws
    // every change at once. Value and maximum read back at once either way.
    // A bar coming into view (with its window, or made visible) is drawn
    // with its latest value, whatever the pace holds.
    int UpdateInterval() const;
    void UpdateInterval(int milliseconds);

private:
    QProgressBar* bar() const;
    void draw();
    void apply();
    void shown();

    double value_ = 0;
    std::int64_t maximum_ = 0;
    bool indeterminate_ = false;
    std::unique_ptr<Pacer> pacer_;
    // Watches the bar's widget for its showing; goes first when the bar
    // goes, so the widget, which lives on with its window, stops reaching
    // back here.
    std::unique_ptr<QObject> showWatch_;
};

} // namespace ravik

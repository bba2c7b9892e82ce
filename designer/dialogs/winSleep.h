#pragma once

#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopComboBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopWindow.h"

// Asks for the length of a device's deep sleep in days, hours, minutes and
// seconds. OK leaves the total in milliseconds, as decimal digits, in
// Globals_lib.dState; closing the window otherwise leaves it empty.
class winSleep : public ravik::DesktopWindow {
public:
    winSleep();

    std::shared_ptr<ravik::DesktopComboBox> const& fldDay() const { return fldDay_; }
    std::shared_ptr<ravik::DesktopComboBox> const& fldHour() const { return fldHour_; }
    std::shared_ptr<ravik::DesktopComboBox> const& fldMinute() const { return fldMinute_; }
    std::shared_ptr<ravik::DesktopComboBox> const& fldSecond() const { return fldSecond_; }
    std::shared_ptr<ravik::DesktopButton> const& btnOK() const { return btnOK_; }

    void btnOK_Pressed();

    // The whole number a field's text begins with, cut toward zero; 0 when
    // it does not begin with a number.
    static std::int64_t leadingWholeNumber(QString const& text);

private:
    std::shared_ptr<ravik::DesktopComboBox> fldDay_;
    std::shared_ptr<ravik::DesktopComboBox> fldHour_;
    std::shared_ptr<ravik::DesktopComboBox> fldMinute_;
    std::shared_ptr<ravik::DesktopComboBox> fldSecond_;
    std::shared_ptr<ravik::DesktopButton> btnOK_;
};

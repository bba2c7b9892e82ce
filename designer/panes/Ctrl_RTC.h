#pragma once

#include "designer/panes/IOPane.h"

#include <QDateTime>

#include <functional>

namespace ravik {
class DesktopButton;
class DesktopLabel;
class DesktopSeparator;
class DesktopTextField;
} // namespace ravik

// The pane of a real-time clock driver: shows the device's date and time
// and sets the clock from the desktop's, a time-of-day alarm, a countdown
// alarm, or clears the alarm; each by one message with a reply, also to
// the application's own engine.
class Ctrl_RTC : public IOPane {
public:
    Ctrl_RTC();

    std::shared_ptr<CtrlControl> Get_NewControl() override;

    // The desktop's date and time that Set Date sends; tests replace it.
    static inline std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    // What the date and time show until the device has reported its clock.
    static inline QString const NoDate = QStringLiteral("----.--.--");
    static inline QString const NoTime = QStringLiteral("--:--:--");

    std::shared_ptr<ravik::DesktopLabel> fldDate() const { return fldDate_; }
    std::shared_ptr<ravik::DesktopLabel> fldTime() const { return fldTime_; }
    std::shared_ptr<ravik::DesktopSeparator> Separator1() const { return Separator1_; }
    std::shared_ptr<ravik::DesktopLabel> Label2() const { return Label2_; }
    std::shared_ptr<ravik::DesktopLabel> Label3() const { return Label3_; }
    std::shared_ptr<ravik::DesktopTextField> fldAlarm() const { return fldAlarm_; }
    std::shared_ptr<ravik::DesktopTextField> fldCountdown() const { return fldCountdown_; }
    std::shared_ptr<ravik::DesktopButton> btnSetAlarm() const { return btnSetAlarm_; }
    std::shared_ptr<ravik::DesktopButton> btnSetCountdown() const { return btnSetCountdown_; }
    std::shared_ptr<ravik::DesktopButton> btnClearAlarm() const { return btnClearAlarm_; }
    std::shared_ptr<ravik::DesktopButton> btnSetDate() const { return btnSetDate_; }

    void btnClearAlarm_Pressed(ravik::DesktopButton& button);
    void btnSetAlarm_Pressed(ravik::DesktopButton& button);
    void btnSetDate_Pressed(ravik::DesktopButton& button);
    void btnSetCountdown_Pressed(ravik::DesktopButton& button);

    void Cmd_SetDateTime();
    void Cmd_SetAlarm(bool repeat);
    void Cmd_SetCountdown(bool repeat);
    void Cmd_ClearAlarm();
    // Shows a map of the clock's values; one whose year is 0 or missing
    // (the driver's values before its first reading) shows the
    // placeholders.
    void Control_Show(std::shared_ptr<ravik::Dictionary> const& values);
    void Control_Init();

protected:
    void InitSteps() override;
    bool KeepsKeyboard() const override;
    void ShowValues(std::shared_ptr<ravik::Dictionary> const& values) override { Control_Show(values); }

private:
    // Whether fldAlarm holds hours and minutes of one or two digits each;
    // says so when not.
    bool AlarmTyped();
    // Asks whether the alarm repeats; true for "OK".
    static bool AskRepeat(QString const& question);
    void SendCall(QString const& cmd, QString const& method, QStringList const& arguments);

    std::shared_ptr<ravik::DesktopLabel> fldDate_;
    std::shared_ptr<ravik::DesktopLabel> fldTime_;
    std::shared_ptr<ravik::DesktopSeparator> Separator1_;
    std::shared_ptr<ravik::DesktopLabel> Label2_;
    std::shared_ptr<ravik::DesktopLabel> Label3_;
    std::shared_ptr<ravik::DesktopTextField> fldAlarm_;
    std::shared_ptr<ravik::DesktopTextField> fldCountdown_;
    std::shared_ptr<ravik::DesktopButton> btnSetAlarm_;
    std::shared_ptr<ravik::DesktopButton> btnSetCountdown_;
    std::shared_ptr<ravik::DesktopButton> btnClearAlarm_;
    std::shared_ptr<ravik::DesktopButton> btnSetDate_;
};

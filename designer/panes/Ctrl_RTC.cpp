/*
 * Shows the clock a driver reports and sends it four commands: set the clock, set an alarm, set a
 * countdown and clear the alarm. Each button handler leads to a Cmd_ method, which builds the
 * argument list and hands it to SendCall, the single place where the driver name is tested and the
 * message is sent. The two repeat questions are asked in the handlers, so the Cmd_ methods can be
 * called with the answer already known. Reported values take the other way, through ShowValues to
 * Control_Show, and touch only the date and time labels.
 */
#include "designer/panes/Ctrl_RTC.h"

#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winMsg.h"
#include "designer/panes/PaneProtocol.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/DesktopButton.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopSeparator.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/Dialogs.h"

#include <QRegularExpression>

#include <cmath>

namespace {

IOPane::Geometry rtcGeometry()
{
    IOPane::Geometry g;
    g.icon = {227, 124};
    g.functions = {211, 36};
    g.functionsAnchor = IOPane::Geometry::FunctionsAnchor::RightBottom;
    // Above the visible area: it only takes the keyboard focus.
    g.list = QRect(0, -196, 195, 104);
    g.listRowHeight = 18;
    g.listInFrame = false;
    return g;
}

// A clock value with at least two digits, rounded to a whole number.
QString rtcTwoDigits(ravik::Variant const& value)
{
    // Pads with zeros to a width of 2 and does not cut longer numbers: 4.6 becomes "05" and 12
    // stays "12".
    return QStringLiteral("%1").arg(std::llround(value.DoubleValue()), 2, 10, QLatin1Char('0'));
}

// The framework's text-to-integer conversion: the leading whole number of
// the text, 0 when it starts with none.
long long rtcLeadingInteger(QString const& text)
{
    // Trailing text is ignored, so " 12abc" gives 12. A number too large for long long makes the
    // conversion fail and also counts as 0.
    static QRegularExpression const leading(QStringLiteral("^\\s*([+-]?\\d+)"));
    QRegularExpressionMatch const match = leading.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    long long const number = match.captured(1).toLongLong(&ok);
    return ok ? number : 0;
}

// An alarm part as typed: one or two digits.
bool rtcAlarmPart(QString const& part)
{
    // "7" and "07" pass; an empty part, "007" and " 7" do not.
    static QRegularExpression const digits(QStringLiteral("^[0-9]{1,2}$"));
    return digits.match(part).hasMatch();
}

} // namespace

Ctrl_RTC::Ctrl_RTC()
    : IOPane(rtcGeometry())
{
    ravik::DesktopGroupBox& frame = *GroupBox1();
    // The positions below are written in pane coordinates; controls inside the frame subtract its
    // top.
    int const top = frame.Top();
    auto label = [&](char const* name, int left, int labelTop, char const* text) {
        auto made = frame.NewControl<ravik::DesktopLabel>(QLatin1String(name), left, labelTop - top, 80, 20);
        made->Text(QLatin1String(text));
        made->TextColor(ravik::Color::RGB(0, 0, 0));
        made->LockLeft(true);
        made->LockTop(true);
        return made;
    };
    auto field = [&](char const* name, int left) {
        auto made = frame.NewControl<ravik::DesktopTextField>(QLatin1String(name), left, 75 - top, 45, 22);
        made->HasBorder(true);
        made->Hint(QStringLiteral("12:00"));
        made->LockLeft(true);
        made->LockTop(true);
        return made;
    };
    // The parent and the offset belong together: buttons in the frame pass its top, while
    // btnSetCountdown_ sits on the pane itself and passes 0.
    auto button = [&](ravik::ControlParent& parent, char const* name, int left, int buttonTop, char const* caption,
                      int offset) {
        auto made = parent.NewControl<ravik::DesktopButton>(QLatin1String(name), left, buttonTop - offset, 80, 20);
        made->Caption(QLatin1String(caption));
        made->LockLeft(true);
        made->LockTop(true);
        return made;
    };
    fldDate_ = label("fldDate", 10, 28, "");
    fldDate_->Text(NoDate);
    fldTime_ = label("fldTime", 139, 28, "");
    fldTime_->Text(NoTime);
    Separator1_ = frame.NewControl<ravik::DesktopSeparator>(QStringLiteral("Separator1"), 114, 28 - top, 20, 116);
    Label2_ = label("Label2", 10, 52, "Alarm at");
    Label3_ = label("Label3", 139, 52, "Countdown");
    fldAlarm_ = field("fldAlarm", 10);
    fldCountdown_ = field("fldCountdown", 139);
    btnSetAlarm_ = button(frame, "btnSetAlarm", 10, 100, "Set", top);
    btnSetAlarm_->Pressed.AddHandler([this](ravik::DesktopButton& b) { btnSetAlarm_Pressed(b); });
    btnSetCountdown_ = button(*this, "btnSetCountdown", 139, 100, "Set", 0);
    btnSetCountdown_->Pressed.AddHandler([this](ravik::DesktopButton& b) { btnSetCountdown_Pressed(b); });
    btnClearAlarm_ = button(frame, "btnClearAlarm", 10, 124, "Clear", top);
    btnClearAlarm_->Pressed.AddHandler([this](ravik::DesktopButton& b) { btnClearAlarm_Pressed(b); });
    btnSetDate_ = button(frame, "btnSetDate", 139, 124, "Set Date", top);
    btnSetDate_->Pressed.AddHandler([this](ravik::DesktopButton& b) { btnSetDate_Pressed(b); });
}

std::shared_ptr<CtrlControl> Ctrl_RTC::Get_NewControl()
{
    return std::make_shared<Ctrl_RTC>();
}

void Ctrl_RTC::InitSteps()
{
    Control_Init();
    MenuFunctions_Show();
}

void Ctrl_RTC::Control_Init() {}

bool Ctrl_RTC::KeepsKeyboard() const
{
    return fldAlarm_->HasFocus() || fldCountdown_->HasFocus();
}

void Ctrl_RTC::btnClearAlarm_Pressed(ravik::DesktopButton&)
{
    Cmd_ClearAlarm();
}

void Ctrl_RTC::btnSetAlarm_Pressed(ravik::DesktopButton&)
{
    // A time that cannot be sent is refused before the question.
    if (AlarmTyped())
        Cmd_SetAlarm(AskRepeat(QStringLiteral("Do you want to repeat this alarm")));
}

void Ctrl_RTC::btnSetDate_Pressed(ravik::DesktopButton&)
{
    Cmd_SetDateTime();
}

// Unlike the alarm, the countdown text is not checked before the question, because
// Cmd_SetCountdown reads any text as a number of seconds.
void Ctrl_RTC::btnSetCountdown_Pressed(ravik::DesktopButton&)
{
    Cmd_SetCountdown(AskRepeat(QStringLiteral("Do you want to repeat this countdown?")));
}

bool Ctrl_RTC::AskRepeat(QString const& question)
{
    // The answer comes back through the shared Globals_lib::dState, so it has to be read right
    // after the dialog, before another one can replace it. Any state other than "OK" means no
    // repeat.
    ravik::DesktopWindow::Implicit<winMsg>()->Cmd_OKNo(QStringLiteral("Repeat"), question);
    return ravik::same(Globals_lib::dState, QStringLiteral("OK"));
}

// cmd names the message and method is the driver's function; they can differ, as in "SetAlarm" and
// "setTimeAlarm". With an unusable driver name nothing is sent and the user is not told here.
void Ctrl_RTC::SendCall(QString const& cmd, QString const& method, QStringList const& arguments)
{
    if (DriverNameUsable())
        PaneProtocol::Send(self(), deviceName, cmd, PaneProtocol::Call(driverName, method, arguments));
}

void Ctrl_RTC::Cmd_SetDateTime()
{
    // Read once, so that date and time belong to the same instant. Two readings around midnight
    // could pair the old date with the new time.
    QDateTime const now = Now();
    QDate const date = now.date();
    QTime const time = now.time();
    // The device counts the days of the week from Sunday (1) to Saturday (7).
    int const weekday = date.dayOfWeek() % 7 + 1;
    // The arguments are positional, so this order must stay: hour, minute, second, year, month,
    // day, weekday. Qt numbers Monday 1 to Sunday 7, so the formula above turns Sunday into 7 % 7
    // + 1 = 1, Monday into 2 and Saturday into 7.
    QStringList arguments;
    for (int number : {time.hour(), time.minute(), time.second(), date.year(), date.month(), date.day(), weekday})
        arguments << PaneProtocol::NumberArgument(number);
    SendCall(QStringLiteral("SetDateTime"), QStringLiteral("setDateTime"), arguments);
}

bool Ctrl_RTC::AlarmTyped()
{
    // The parts go into the call as typed, so they must be plain digits.
    QStringList const parts = fldAlarm_->Text().split(QLatin1Char(':'));
    // value() returns an empty string for a missing part, so "12" without a colon is refused
    // instead of reading past the list. Parts after the second are not looked at.
    if (rtcAlarmPart(parts.value(0)) && rtcAlarmPart(parts.value(1)))
        return true;
    ravik::MessageBox(QStringLiteral("Please enter the alarm time as hours and minutes, such as 12:00."));
    return false;
}

void Ctrl_RTC::Cmd_SetAlarm(bool repeat)
{
    // Checked here as well because this method is public and can be reached without the button.
    // Hour and minute go into the call as text, without NumberArgument, so the check has to come
    // before they are used.
    if (!AlarmTyped())
        return;
    QStringList const parts = fldAlarm_->Text().split(QLatin1Char(':'));
    QString const hour = parts.value(0);
    QString const minute = parts.value(1);
    SendCall(QStringLiteral("SetAlarm"), QStringLiteral("setTimeAlarm"), {hour, minute, PaneProtocol::BooleanArgument(repeat)});
}

void Ctrl_RTC::Cmd_SetCountdown(bool repeat)
{
    // The field is read as minutes and seconds: "1:30" gives 90 and "12:00" gives 720. A missing
    // or non-numeric part counts as 0, so "5" gives 300.
    QStringList const parts = fldCountdown_->Text().split(QLatin1Char(':'));
    long long const seconds = rtcLeadingInteger(parts.value(0)) * 60 + rtcLeadingInteger(parts.value(1));
    SendCall(QStringLiteral("SetCountdownAlarm"), QStringLiteral("setCountdownAlarm"),
             {PaneProtocol::NumberArgument(seconds), PaneProtocol::BooleanArgument(repeat)});
}

void Ctrl_RTC::Cmd_ClearAlarm()
{
    SendCall(QStringLiteral("ClearAlarm"), QStringLiteral("clearAlarm"), {});
}

void Ctrl_RTC::Control_Show(std::shared_ptr<ravik::Dictionary> const& values)
{
    // A map without "hours" is not taken as a clock reading and leaves the labels as they are.
    if (!values || !values->HasKey(ravik::Variant(QStringLiteral("hours"))))
        return;
    auto part = [&](char const* key) { return values->Lookup(ravik::Variant(QLatin1String(key)), ravik::Variant(0)); };
    // A missing year is looked up as 0 and ends here. The negated comparison also catches a NaN,
    // which "<= 0" would let through.
    if (!(part("year").DoubleValue() > 0)) {
        fldTime_->Text(NoTime);
        fldDate_->Text(NoDate);
        return;
    }
    // Hours 9, minutes 5 and seconds 0 show as "09:05:00".
    fldTime_->Text(rtcTwoDigits(part("hours")) + QLatin1Char(':') + rtcTwoDigits(part("minutes")) + QLatin1Char(':')
                   + rtcTwoDigits(part("seconds")));
    // The year is shown as reported; only month and day are padded, so month 3 and day 7 end the
    // text with ".03.07".
    fldDate_->Text(part("year").StringValue() + QLatin1Char('.') + rtcTwoDigits(part("month")) + QLatin1Char('.')
                   + rtcTwoDigits(part("dayOfMonth")));
}

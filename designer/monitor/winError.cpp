#include "designer/monitor/winError.h"

#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/monitor/CrashMailSettings.h"
#include "designer/monitor/MonitorClock.h"
#include "ravik/core/SMTPSocket.h"
#include "ravik/ui/Dialogs.h"

#include <QCoreApplication>
#include <QEventLoop>

using ravik::Color;

namespace {

// The text areas show each carriage return as a line end; the report's
// texts break their lines with carriage returns.
QString withCarriageReturns(QString text)
{
    return text.replace(QLatin1Char('\n'), Globals_lib::cr);
}

} // namespace

winError::winError()
{
    Layout();
    CreateControls();
    Closing.AddHandler([this] { Event_Closing(); });
}

void winError::Layout()
{
    Title(QStringLiteral("ErrorReporter"));
    Type(Types::Document);
    Width(550);
    Height(504);
    MinimumWidth(64);
    MinimumHeight(64);
    MaximumWidth(32000);
    MaximumHeight(32000);
    Resizeable(true);
    HasCloseButton(true);
    HasMinimizeButton(true);
    HasMaximizeButton(true);
    HasFullScreenButton(false);
    DefaultLocation(Locations::Default);
}

void winError::CreateControls()
{
    _CreateControls0();
}

void winError::_CreateControls0()
{
    QString const cr = Globals_lib::cr;
    auto text = [](std::shared_ptr<ravik::DesktopTextArea> const& area, bool readOnly) {
        area->ReadOnly(readOnly);
        area->AllowTabs(false);
        area->HasVerticalScrollbar(true);
        area->HasHorizontalScrollbar(false);
        area->HasBorder(true);
        area->FontName(QStringLiteral("Helvetica"));
        area->FontSize(10);
        area->TextColor(Color::RGB(0, 0, 0));
        area->BackgroundColor(Color::RGB(255, 255, 255));
    };
    auto label = [](std::shared_ptr<ravik::DesktopLabel> const& field, QString const& caption, int size) {
        field->Text(caption);
        field->FontName(QStringLiteral("Helvetica"));
        field->FontSize(size);
        field->TextColor(Color::RGB(0, 0, 0));
    };

    fldErrorStack_ = NewControl<ravik::DesktopTextArea>(QStringLiteral("fldErrorStack"), 0, 52, 550, 186);
    fldErrorStack_->LockLeft(true);
    fldErrorStack_->LockTop(true);
    fldErrorStack_->LockRight(true);
    fldErrorStack_->LockBottom(true);
    text(fldErrorStack_, true);

    lblErrorName_ = NewControl<ravik::DesktopLabel>(QStringLiteral("lblErrorName"), 0, 0, 550, 40);
    lblErrorName_->LockLeft(true);
    lblErrorName_->LockTop(true);
    lblErrorName_->LockRight(true);
    label(lblErrorName_, QStringLiteral("#ErrorName#"), 16);
    lblErrorName_->TextAlignment(ravik::DesktopLabel::TextAlignments::Center);

    label2_ = NewControl<ravik::DesktopLabel>(QStringLiteral("Label2"), 14, 250, 516, 118);
    label2_->LockLeft(true);
    label2_->LockTop(false);
    label2_->LockBottom(true);
    label2_->Multiline(true);
    label(label2_,
          QStringLiteral("Please tell us about this problem.") + cr + cr
              + QStringLiteral("We have created an error report that you can send to help us improve our Programm.") + cr
              + cr
              + QStringLiteral("You can add some additional Informations below (like: what you have done before, "
                               "reproducible steps to get this error and and and..)"),
          10);

    btnSend_ = NewControl<ravik::DesktopButton>(QStringLiteral("btnSend"), 280, 468, 148, 20);
    btnSend_->LockLeft(false);
    btnSend_->LockTop(false);
    btnSend_->LockRight(true);
    btnSend_->LockBottom(true);
    btnSend_->Caption(QStringLiteral("Send Error Report"));
    btnSend_->Default(true);
    btnSend_->Pressed.AddHandler([this](ravik::DesktopButton&) { btnSend_Pressed(); });

    btnDontSend_ = NewControl<ravik::DesktopButton>(QStringLiteral("btnDontSend"), 440, 468, 90, 20);
    btnDontSend_->LockLeft(false);
    btnDontSend_->LockTop(false);
    btnDontSend_->LockRight(true);
    btnDontSend_->LockBottom(true);
    btnDontSend_->Caption(QStringLiteral("Don't Send"));
    btnDontSend_->Cancel(true);
    btnDontSend_->Pressed.AddHandler([this](ravik::DesktopButton&) { btnDontSend_Pressed(); });

    fldAdditional_ = NewControl<ravik::DesktopTextArea>(QStringLiteral("fldAdditional"), 0, 392, 550, 71);
    fldAdditional_->LockLeft(true);
    fldAdditional_->LockTop(false);
    fldAdditional_->LockRight(true);
    fldAdditional_->LockBottom(true);
    text(fldAdditional_, false);

    label3_ = NewControl<ravik::DesktopLabel>(QStringLiteral("Label3"), 2, 371, 213, 20);
    label3_->LockLeft(true);
    label3_->LockTop(false);
    label3_->LockRight(true);
    label3_->LockBottom(true);
    label(label3_, QStringLiteral("Your Additional Informations:"), 10);
}

void winError::btnSend_Pressed()
{
    Cmd_SendMail();
}

void winError::btnDontSend_Pressed()
{
    quit();
}

void winError::Event_Closing()
{
    quit();
}

void winError::quit()
{
    // The event loop ends; the program's closing follows it.
    QCoreApplication::exit(0);
}

void winError::Init(QString const& name, QString const& stack)
{
    lblErrorName_->Text(name);
    dCur = ravik::DateTime(MonitorClock::Now());
    fldErrorStack_->Text(stack + Globals_lib::cr);
}

void winError::Init(QString const& name, QStringList const& stack)
{
    lblErrorName_->Text(name);
    dCur = ravik::DateTime(MonitorClock::Now());
    for (qsizetype frame = 0; frame + 1 < stack.size(); ++frame)
        fldErrorStack_->AddText(stack[frame] + Globals_lib::cr);
}

void winError::Cmd_SendMail()
{
    if (sending_)
        return;
    Globals::dictErrorSetting = CrashMailSettings::Read();
    std::shared_ptr<ravik::Dictionary> const settings = Globals::dictErrorSetting;
    if (!settings) {
        ravik::MessageBox(QStringLiteral("ErrorReporter not configured - no mail sent!"));
        return;
    }
    auto setting = [&settings](char const* key) { return settings->Value(QString::fromLatin1(key)); };
    QString const cr = Globals_lib::cr;

    QString const subject = ravik::DateTime(MonitorClock::Now()).ToString() + setting("Subject").StringValue();
    QString body = setting("Sender").StringValue() + QStringLiteral(" reportet a Crash") + cr + cr;
    body += QStringLiteral("Exeption: ") + lblErrorName_->Text() + cr + cr;
    body += QStringLiteral("Happend: ") + (dCur ? dCur->ToString() : QString()) + cr + cr;
    body += QStringLiteral("Additional Informations:") + cr + withCarriageReturns(fldAdditional_->Text()) + cr + cr;
    body += QStringLiteral("Crash Report:") + cr + withCarriageReturns(fldErrorStack_->Text());

    auto mail = std::make_shared<ravik::EmailMessage>();
    mail->Subject = subject;
    mail->BodyPlainText = body;
    mail->FromAddress = setting("FromMail").StringValue();
    mail->AddRecipient(setting("ToMail").StringValue());

    ravik::SMTPSocket socket;
    socket.Address = setting("Server").StringValue();
    socket.Port = setting("Port").Int32Value();
    socket.Username = setting("FromMail").StringValue();
    socket.Password = setting("Pass").StringValue();
    if (socket.Port == 0)
        socket.Port = 25;
    socket.Messages.push_back(mail);

    // The outcome is awaited: each step of the delivery has its time limit.
    QEventLoop waiting;
    bool done = false;
    QString failure;
    socket.MailSent.AddHandler([&] {
        done = true;
        waiting.quit();
    });
    socket.Error.AddHandler([&](QString const& reason) {
        failure = reason;
        done = true;
        waiting.quit();
    });
    sending_ = true;
    btnSend_->Enabled(false);
    socket.SendMail();
    if (!done)
        waiting.exec();
    sending_ = false;
    btnSend_->Enabled(true);
    // The user left the window meanwhile, or the application is quitting.
    if (!done || IsClosed())
        return;
    ravik::MessageBox(failure.isEmpty()
                          ? QStringLiteral("Thanks for the report - Quiting now!")
                          : QStringLiteral("The error report could not be sent (%1) - Quiting now!").arg(failure));
    quit();
}

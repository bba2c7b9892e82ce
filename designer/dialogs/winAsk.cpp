#include "designer/dialogs/winAsk.h"

#include "designer/dialogs/WindowSettings.h"

#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "ravik/core/Exceptions.h"
#include "ravik/ui/Graphics.h"

using namespace ravik;

winAsk::winAsk()
{
    WindowSettings{QStringLiteral("Untitled"), Types::Sheet, 416, 118, 64, 64, true, true, Locations::MainScreen}.applyTo(*this);
    CreateControls();
    // Closed other than by its buttons, the question has no answer.
    Closing.AddHandler([this] {
        if (!answered_)
            Globals_lib::dState.clear();
    });
}

void winAsk::CreateControls()
{
    canvas1_ = NewControl<DesktopCanvas>(QStringLiteral("Canvas1"), 20, 24, 64, 64);
    canvas1_->Paint.AddHandler([this](DesktopCanvas& c, Graphics& g) { Canvas1_Paint(c, g); });

    fldMessage_ = NewControl<DesktopLabel>(QStringLiteral("fldMessage"), 96, 14, 300, 20);
    fldMessage_->FontName(QStringLiteral("System"));
    fldMessage_->FontSize(12);
    fldMessage_->TextColor(Color::RGB(0, 0, 0));
    fldMessage_->Multiline(false);
    fldMessage_->Selectable(false);

    btnOK_ = NewControl<DesktopButton>(QStringLiteral("btnOK"), 327, 78, 69, 20);
    btnOK_->Caption(QStringLiteral("OK"));
    btnOK_->Default(true);
    btnOK_->FontName(QStringLiteral("system"));
    btnOK_->FontSize(12);
    btnOK_->Pressed.AddHandler([this](DesktopButton& b) { btnOK_Pressed(b); });

    btnCancel_ = NewControl<DesktopButton>(QStringLiteral("btnCancel"), 246, 78, 69, 20);
    btnCancel_->Caption(QStringLiteral("Cancel"));
    btnCancel_->Cancel(true);
    btnCancel_->FontName(QStringLiteral("system"));
    btnCancel_->FontSize(12);
    btnCancel_->Pressed.AddHandler([this](DesktopButton& b) { btnCancel_Pressed(b); });

    fldAnswer_ = NewControl<DesktopTextField>(QStringLiteral("fldAnswer"), 96, 46, 300, 20);
    fldAnswer_->FontName(QStringLiteral("Geneva"));
    fldAnswer_->FontSize(10);
    fldAnswer_->TextColor(Color::RGB(0, 0, 0));
    fldAnswer_->BackgroundColor(Color::RGB(255, 255, 255));
    fldAnswer_->HasBorder(true);
    fldAnswer_->MaximumCharactersAllowed(0);
    fldAnswer_->Password(false);
    fldAnswer_->Closing.AddHandler([this] { fldAnswer_Closing(); });
}

void winAsk::Cmd_Ask(QString const& title, QString const& message, QString const& answer, bool secret)
{
    Title(title);
    fldMessage_->Text(message);
    fldAnswer_->Text(answer);
    secret_ = secret || title.contains(QStringLiteral("Password"), Qt::CaseInsensitive);
    if (secret_)
        fldAnswer_->Password(true);
    fldAnswer_->SelectAll();
    fldAnswer_->SetFocus();
    ShowModal();
}

void winAsk::btnOK_Pressed(DesktopButton&)
{
    answered_ = true;
    Globals_lib::dState = fldAnswer_->Text();
    Close();
}

void winAsk::btnCancel_Pressed(DesktopButton&)
{
    answered_ = true;
    Globals_lib::dState.clear();
    Close();
}

void winAsk::fldAnswer_Closing()
{
    if (secret_)
        return;
    if (!Globals::Prefs)
        throw NilObjectException(QStringLiteral("Globals.Prefs"));
    Globals::Prefs->SetString(QStringLiteral("winAskEdit"), fldAnswer_->Text());
}

void winAsk::Canvas1_Paint(DesktopCanvas&, Graphics& g)
{
    g.DrawNoteIcon(10, 16);
}

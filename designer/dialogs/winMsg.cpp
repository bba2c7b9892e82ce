#include "designer/dialogs/winMsg.h"

#include "designer/dialogs/WindowSettings.h"

#include "designer/core/Globals_lib.h"
#include "designer/core/Language_lib.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

#include <QRegularExpression>

#include <algorithm>

using namespace ravik;

namespace {

std::shared_ptr<DesktopButton> pushButton(winMsg& box, QString const& name, int left, QString const& caption,
                                          bool lockLeft)
{
    auto button = box.NewControl<DesktopButton>(name, left, 150, 69, 20);
    button->LockLeft(lockLeft);
    button->LockRight(!lockLeft);
    button->LockBottom(true);
    button->Caption(caption);
    button->FontName(QStringLiteral("Helvetica"));
    button->FontSize(12);
    return button;
}

} // namespace

winMsg::winMsg()
{
    // Centred on the main screen: the platform's default place is the
    // screen's corner where no window manager places windows.
    WindowSettings{QStringLiteral("Untitled"), Types::Sheet, 511, 181, 64, 64, true, true, Locations::MainScreen}.applyTo(*this);
    CreateControls();
    Opening.AddHandler([this] { Event_Opening(); });
}

void winMsg::CreateControls()
{
    iconPane_ = NewControl<DesktopCanvas>(QStringLiteral("IconPane"), 10, 10, 64, 64);
    iconPane_->Paint.AddHandler([this](DesktopCanvas& c, Graphics& g) { IconPane_Paint(c, g); });

    btnNo_ = pushButton(*this, QStringLiteral("btnNo"), 10, Language_lib::l_No(), true);
    btnNo_->Cancel(true);
    btnNo_->Pressed.AddHandler([this](DesktopButton& b) { btnNo_Pressed(b); });

    btnCancel_ = pushButton(*this, QStringLiteral("btnCancel"), 348, QStringLiteral("Cancel"), false);
    btnCancel_->Pressed.AddHandler([this](DesktopButton& b) { btnCancel_Pressed(b); });

    btnOk_ = pushButton(*this, QStringLiteral("btnOk"), 429, QStringLiteral("OK"), false);
    btnOk_->Default(true);
    btnOk_->Pressed.AddHandler([this](DesktopButton& b) { btnOk_Pressed(b); });

    fldMessage_ = NewControl<DesktopLabel>(QStringLiteral("fldMessage"), 80, 10, 418, 126);
    fldMessage_->LockLeft(true);
    fldMessage_->LockTop(true);
    fldMessage_->LockRight(true);
    fldMessage_->LockBottom(true);
    fldMessage_->Multiline(true);
    fldMessage_->Selectable(false);
    fldMessage_->TextColor(Color::RGB(0, 0, 0));
    fldMessage_->FontName(QStringLiteral("Helvetica"));
    fldMessage_->FontSize(12);
    fldMessage_->Text(QStringLiteral("Label:"));
}

void winMsg::Event_Opening()
{
    Cmd_Open();
}

void winMsg::Cmd_Open()
{
    Globals_lib::dState.clear();
}

void winMsg::fill(QString const& title, QString const& message)
{
    Title(title);
    fldMessage_->Text(message);
}

void winMsg::showBox()
{
    ShowModal();
}

void winMsg::Cmd_OK(QString const& title, QString const& message)
{
    winType = QStringLiteral("OK");
    fill(title, message);
    btnNo_->Visible(false);
    btnCancel_->Visible(false);
    SizeBox(message);
    showBox();
}

void winMsg::Cmd_OKMessage(QString const& message)
{
    Cmd_OK(QStringLiteral("Information"), message);
}

void winMsg::Cmd_OKCancel(QString const& title, QString const& message)
{
    winType = QStringLiteral("OKCancel");
    fill(title, message);
    btnNo_->Visible(false);
    SizeBox(message);
    showBox();
}

void winMsg::Cmd_OKNo(QString const& title, QString const& message)
{
    winType = QStringLiteral("OkNo");
    fill(title, message);
    btnCancel_->Visible(false);
    SizeBox(message);
    showBox();
}

void winMsg::Cmd_OKNoCancel(QString const& title, QString const& message)
{
    fill(title, message);
    SizeBox(message);
    showBox();
}

void winMsg::Cmd_OKQuit(QString const& title, QString const& message)
{
    // An OK/Quit box: OK and a Cancel button captioned "Quit".
    winType = QStringLiteral("OKQuit");
    fill(title, message);
    btnNo_->Visible(false);
    btnCancel_->Caption(QStringLiteral("Quit"));
    SizeBox(message);
    showBox();
}

void winMsg::Cmd_Delete()
{
    Cmd_Delete(QStringLiteral("Do you want to delete the selected items?"));
}

void winMsg::Cmd_Delete(QString const& message)
{
    winType = QStringLiteral("Delete");
    btnOk_->Caption(QStringLiteral("Delete"));
    fill(QStringLiteral("Delete"), message);
    btnNo_->Visible(false);
    SizeBox(message);
    showBox();
}

void winMsg::Cmd_Revert()
{
    winType = QStringLiteral("SaveDocument");
    QString const message = QStringLiteral("Revert to original document?");
    fill(QStringLiteral("Revert Document..."), message);
    btnNo_->Visible(false);
    SizeBox(message);
    showBox();
}

void winMsg::Cmd_SaveDocument()
{
    Cmd_SaveDocument(QString());
}

void winMsg::Cmd_SaveDocument(QString const& name)
{
    winType = QStringLiteral("SaveDocument");
    btnOk_->Caption(QStringLiteral("Save"));
    QString message = QStringLiteral("Save changes to the document");
    if (!name.isEmpty())
        message += QLatin1Char(' ') + name;
    message += QLatin1Char('?');
    Cmd_OKNoCancel(QStringLiteral("Save"), message);
}

void winMsg::Cmd_SaveRecord()
{
    winType = QStringLiteral("SaveRecord");
    btnOk_->Caption(QStringLiteral("Save"));
    Cmd_OKNoCancel(QStringLiteral("Save changes"), QStringLiteral("Save changes to this record?"));
}

void winMsg::Cmd_Custom(QString const& title, QString const& message, QString const& okCaption)
{
    Cmd_Custom(title, message, QString(), QStringLiteral("Cancel"), okCaption);
}

void winMsg::Cmd_Custom(QString const& title, QString const& message, QString const& noCaption,
                        QString const& cancelCaption, QString const& okCaption)
{
    Cmd_Custom(title, message, noCaption, cancelCaption, okCaption, nullptr);
}

void winMsg::Cmd_Custom(QString const& title, QString const& message, QString const& noCaption,
                        QString const& cancelCaption, QString const& okCaption, std::shared_ptr<Picture> picture)
{
    winType = QStringLiteral("Custom");
    fill(title, message);
    btnNo_->Visible(false);
    btnCancel_->Visible(false);
    if (!noCaption.isEmpty()) {
        btnNo_->Caption(noCaption);
        btnNo_->Visible(true);
    }
    if (!cancelCaption.isEmpty()) {
        btnCancel_->Caption(cancelCaption);
        btnCancel_->Visible(true);
    }
    if (!okCaption.isEmpty())
        btnOk_->Caption(okCaption);
    btnOk_->Visible(true);
    winIcon = std::move(picture);
    SizeBox(message);
    showBox();
}

void winMsg::SizeBox(QString const& message)
{
    // Lines end with a line feed, a carriage return and line feed, or a
    // carriage return alone; an empty message is one empty line.
    QStringList const lines = message.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    qsizetype const count = lines.size();
    qsizetype longest = 0;
    for (QString const& line : lines)
        longest = std::max(longest, line.size());
    if (longest > 50)
        longest = count == 1 ? 35 : 50;
    Height(int(14 * count + 80));
    Width(std::max(int(10 * longest + 80), minimumBoxWidth()));
}

// The narrowest box in which the visible buttons keep their layout's gaps
// (No on the left, Cancel and OK on the right) and the message keeps room
// for a few characters.
int winMsg::minimumBoxWidth() const
{
    constexpr int LeftMargin = 10;
    constexpr int RightMargin = 13;
    constexpr int Gap = 12;
    constexpr int ButtonWidth = 69;
    constexpr int MessageLeft = 80;
    constexpr int MessageMinimum = 64;
    int const buttons = (btnNo_->Visible() ? 1 : 0) + (btnCancel_->Visible() ? 1 : 0) + (btnOk_->Visible() ? 1 : 0);
    int const forButtons = LeftMargin + buttons * ButtonWidth + std::max(0, buttons - 1) * Gap + RightMargin;
    return std::max(forButtons, MessageLeft + MessageMinimum + RightMargin);
}

void winMsg::IconPane_Paint(DesktopCanvas&, Graphics& g)
{
    Paint(g);
}

void winMsg::Paint(Graphics& g)
{
    if (same(winType, QStringLiteral("OKCancel"))) {
        g.DrawNoteIcon(0, 0);
    } else if (same(winType, QStringLiteral("Delete"))) {
        g.DrawStopIcon(0, 0);
    } else if (same(winType, QStringLiteral("SaveDocument")) || same(winType, QStringLiteral("SaveRecord"))
               || same(winType, QStringLiteral("OKNo"))) {
        g.DrawNoteIcon(0, 0);
    } else if (!same(winType, QStringLiteral("Custom"))) {
        g.DrawCautionIcon(0, 0);
    } else if (winIcon) {
        g.DrawPicture(*winIcon, 0, 0);
    } else {
        g.DrawCautionIcon(0, 0);
    }
}

void winMsg::answer(DesktopButton& button)
{
    Globals_lib::dState = button.Caption();
    Close();
}

void winMsg::btnNo_Pressed(DesktopButton& button)
{
    answer(button);
}

void winMsg::btnCancel_Pressed(DesktopButton& button)
{
    answer(button);
}

void winMsg::btnOk_Pressed(DesktopButton& button)
{
    answer(button);
}

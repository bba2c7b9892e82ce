#include "designer/dialogs/winClipboard.h"

#include "designer/dialogs/WindowSettings.h"

#include "ravik/ui/Clipboard.h"

using namespace ravik;

namespace {

void lockAll(DesktopUIControl& control)
{
    control.LockLeft(true);
    control.LockTop(true);
    control.LockRight(true);
    control.LockBottom(true);
}

} // namespace

winClipboard::winClipboard()
    : SecondaryWindow(QStringLiteral("Clipboard"))
{
    WindowSettings{QStringLiteral("Clipboard"), Types::Document, 503, 127, 64, 64, true, true, Locations::Default}.applyTo(*this);
    CreateControls();
    Activated.AddHandler([this] { Event_Activated(); });
    AddMenuHandlers();
}

void winClipboard::CreateControls()
{
    pagePanel1_ = NewControl<PagePanel>(QStringLiteral("PagePanel1"), -1, -1, 505, 122);
    lockAll(*pagePanel1_);
    for (int page = 0; page < 3; ++page)
        pagePanel1_->AddPanel();
    pagePanel1_->SelectedPanelIndex(0);

    // Page controls sit relative to the panel, which starts at (-1, -1).
    fldPicture_ = pagePanel1_->Panel(1).NewControl<DesktopCanvas>(QStringLiteral("fldPicture"), 0, 0, 505, 110);
    lockAll(*fldPicture_);
    fldPicture_->Visible(false);

    fldText_ = pagePanel1_->Panel(0).NewControl<DesktopTextArea>(QStringLiteral("fldText"), 0, 0, 504, 110);
    lockAll(*fldText_);
    fldText_->ReadOnly(true);
    fldText_->FontName(QStringLiteral("Geneva"));
    fldText_->FontSize(10);
    fldText_->TextColor(Color::RGB(0, 0, 0));
    fldText_->BackgroundColor(Color::RGB(255, 255, 255));
    fldText_->HasBorder(true);
    fldText_->HasVerticalScrollbar(true);
    fldText_->HasHorizontalScrollbar(false);

    fldType_ = NewControl<DesktopLabel>(QStringLiteral("fldType"), 3, 112, 480, 12);
    fldType_->LockLeft(true);
    fldType_->LockRight(true);
    fldType_->LockBottom(true);
    fldType_->FontName(QStringLiteral("Geneva"));
    fldType_->FontSize(10);
    fldType_->TextColor(Color::RGB(0, 0, 0));
    fldType_->Multiline(false);
    fldType_->Selectable(false);
}

void winClipboard::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
}

bool winClipboard::_FileClose_Action()
{
    Close();
    return false;
}

void winClipboard::Event_Activated()
{
    Get_Clipboard();
}

void winClipboard::Get_Clipboard()
{
    Clipboard clipboard;
    if (clipboard.TextAvailable()) {
        fldText_->Visible(true);
        fldText_->Text(clipboard.Text());
        fldType_->Text(QStringLiteral("Type: TEXT"));
        pagePanel1_->SelectedPanelIndex(0);
    } else if (clipboard.PictureAvailable()) {
        fldPicture_->Visible(true);
        fldText_->Visible(false);
        fldPicture_->Backdrop(clipboard.Picture());
        fldType_->Text(QStringLiteral("Type: PICT"));
        pagePanel1_->SelectedPanelIndex(1);
    } else {
        fldType_->Text(QStringLiteral("Type: Unknown"));
    }
    clipboard.Close();
    Refresh();
}

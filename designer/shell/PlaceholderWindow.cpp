/*
 * Builds a small fixed window of one text label and a Close button, whose texts Init fills in
 * after construction.
 */
#include "designer/shell/PlaceholderWindow.h"

#include "ravik/ui/DesktopMenuBar.h"

PlaceholderWindow::PlaceholderWindow(QString const& placeKey, std::shared_ptr<ravik::DesktopMenuBar> bar)
    : SecondaryWindow(placeKey)
{
    Width(380);
    Height(130);
    if (bar)
        MenuBar(std::move(bar));
    lblDetail_ = NewControl<ravik::DesktopLabel>(QStringLiteral("lblDetail"), 20, 20, 340, 66);
    // The label is held to the right edge as well, so it widens with the window.
    lblDetail_->LockRight(true);
    lblDetail_->Multiline(true);
    btnClose_ = NewControl<ravik::DesktopButton>(QStringLiteral("btnClose"), 280, 96, 80, 20);
    btnClose_->Caption(QStringLiteral("Close"));
    // Default and Cancel together let both Return and Escape close the window.
    btnClose_->Default(true);
    btnClose_->Cancel(true);
    // Freed on the left and held on the right, the button moves with the right edge and keeps its
    // width.
    btnClose_->LockLeft(false);
    btnClose_->LockRight(true);
    btnClose_->Pressed.AddHandler([this](ravik::DesktopButton&) { Close(); });
    // File > Close of whichever bar the window shows.
    AddMenuHandler(QStringLiteral("FileClose"), [this] {
        Close();
        return true;
    });
}

void PlaceholderWindow::Init(QString const& title, QString const& detail)
{
    Title(title);
    lblDetail_->Text(detail);
}

QString PlaceholderWindow::Detail() const
{
    return lblDetail_->Text();
}

#include "designer/monitor/winDashboard.h"

#include "designer/core/FileTypes.h"
#include "designer/dialogs/WindowSettings.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/Dialogs.h"

winDashboard::winDashboard()
    : SecondaryWindow(QStringLiteral("Dashboard"))
{
    WindowSettings{QStringLiteral("Dashboard"), Types::Document, 642, 441, 200, 100, true, true, Locations::Default}.applyTo(*this);
    lblDesign_ = NewControl<ravik::DesktopLabel>(QStringLiteral("lblDesign"), 20, 20, 602, 40);
    lblDesign_->LockRight(true);
    lblDesign_->Multiline(true);
    lblDesign_->Text(QStringLiteral("No dashboard design"));
    lblState_ = NewControl<ravik::DesktopLabel>(QStringLiteral("lblState"), 20, 70, 602, 20);
    lblState_->LockRight(true);
    btnClose_ = NewControl<ravik::DesktopButton>(QStringLiteral("btnClose"), 542, 401, 80, 20);
    btnClose_->Caption(QStringLiteral("Close"));
    btnClose_->Cancel(true);
    btnClose_->LockLeft(false);
    btnClose_->LockTop(false);
    btnClose_->LockRight(true);
    btnClose_->LockBottom(true);
    btnClose_->Pressed.AddHandler([this](ravik::DesktopButton&) { Close(); });
    AddMenuHandler(QStringLiteral("FileClose"), [this] {
        Close();
        return true;
    });
    showCounts();
}

bool winDashboard::Cmd_DesignOpen()
{
    std::shared_ptr<ravik::FolderItem> const chosen = ravik::ShowOpenFileDialog(QVFileTypes::dash());
    if (!chosen)
        return false;
    design_ = chosen;
    lblDesign_->Text(QStringLiteral("Dashboard %1\nRunning dashboard designs comes with the page designer.")
                         .arg(chosen->NativePath()));
    return true;
}

void winDashboard::Update(std::shared_ptr<RI20::Message> const&)
{
    ++messages_;
    showCounts();
}

void winDashboard::UpdateLog(QString const&)
{
    ++logTexts_;
    showCounts();
}

void winDashboard::showCounts()
{
    lblState_->Text(QStringLiteral("%1 messages, %2 log texts").arg(messages_).arg(logTexts_));
}

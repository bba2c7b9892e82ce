#include "designer/monitor/winDashboard.h"

#include "designer/dialogs/WindowSettings.h"

winDashboard::winDashboard()
{
    WindowSettings{QStringLiteral("Dashboard"), Types::Document, 400, 200, 200, 100, true, true, Locations::Default}.applyTo(*this);
    lblState_ = NewControl<ravik::DesktopLabel>(QStringLiteral("lblState"), 20, 20, 360, 20);
    showCounts();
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

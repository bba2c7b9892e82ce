#include "designer/monitor/winRecorder.h"

#include "designer/core/PasswordMask.h"
#include "designer/dialogs/WindowSettings.h"
#include "engine/host/RI20Classes.h"

winRecorder::winRecorder()
{
    WindowSettings{QStringLiteral("Recorder"), Types::Document, 600, 400, 300, 150, true, true, Locations::Default}.applyTo(*this);
    lstMessages_ = NewControl<ravik::DesktopListBox>(QStringLiteral("lstMessages"), 0, 0, 600, 400);
    lockAllEdges(*lstMessages_);
    lstMessages_->ColumnCount(2);
    // Opened hidden by its first use; shown by the start-up or the Tools menu.
    Visible(false);
}

void winRecorder::Add(std::shared_ptr<RI20::Message> const& msg, bool sent)
{
    QString const text = QString::fromStdString(msg->toText());
    lstMessages_->AddRow({sent ? QStringLiteral("sent") : QStringLiteral("received"), MaskUserDataPasswords(text)});
}

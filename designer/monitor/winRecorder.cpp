#include "designer/monitor/winRecorder.h"

#include "designer/core/PasswordMask.h"
#include "designer/dialogs/WindowSettings.h"
#include "designer/menus/MenuBars.h"
#include "engine/host/RI20Classes.h"

namespace {

// The log window's height, which the recorder opens below.
constexpr int LogWindowHeight = 343;

} // namespace

winRecorder::winRecorder()
    : SecondaryWindow(WindowTitle)
{
    WindowSettings{WindowTitle, Types::Document, 776, 441, 300, 150, true, true, Locations::Default}.applyTo(*this);
    lstMessages_ = NewControl<ravik::DesktopListBox>(QStringLiteral("lstMessages"), 0, 0, 776, 441);
    lockAllEdges(*lstMessages_);
    lstMessages_->ColumnCount(2);
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
    AddMenuHandler(QStringLiteral("EditClearAll"), [this] { return _EditClearAll_Action(); });
    // Opened hidden by its first use; shown by the start-up or the Tools menu.
    Visible(false);
}

QPoint winRecorder::DefaultPlace() const
{
    return BesideMainWindow(LogWindowHeight + 40).value_or(OffsetFromMainWindow() + QPoint(40, 40));
}

void winRecorder::Add(std::shared_ptr<RI20::Message> const& msg, bool sent)
{
    QString const text = QString::fromStdString(msg->toText());
    lstMessages_->AddRow({sent ? QStringLiteral("sent") : QStringLiteral("received"), MaskUserDataPasswords(text)});
}

void winRecorder::Event_Closing()
{
    if (auto item = ToolsRecorder())
        item->HasCheckMark(false);
}

bool winRecorder::_FileClose_Action()
{
    Close();
    return true;
}

bool winRecorder::_EditClearAll_Action()
{
    lstMessages_->RemoveAllRows();
    return true;
}

#include "designer/monitor/winLog.h"

#include "designer/core/PasswordMask.h"
#include "designer/dialogs/WindowSettings.h"
#include "designer/menus/MenuBars.h"

winLog::winLog()
    : SecondaryWindow(WindowTitle)
{
    WindowSettings{WindowTitle, Types::Document, 654, 343, 300, 150, true, true, Locations::Default}.applyTo(*this);
    fldLog_ = NewControl<ravik::DesktopTextArea>(QStringLiteral("fldLog"), 0, 0, 654, 343);
    lockAllEdges(*fldLog_);
    fldLog_->ReadOnly(true);
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
    AddMenuHandler(QStringLiteral("EditClearAll"), [this] { return _EditClearAll_Action(); });
    // Opened hidden by its first use; shown by the start-up or the Tools menu.
    Visible(false);
}

QPoint winLog::DefaultPlace() const
{
    return BesideMainWindow(0).value_or(OffsetFromMainWindow());
}

void winLog::add(QString const& entry)
{
    entries_.append(MaskUserDataPasswords(entry));
    fldLog_->Text(entries_.join(QLatin1Char('\n')));
}

void winLog::Add_APILog(QString const& text)
{
    add(QStringLiteral("API: ") + text);
}

void winLog::Add_AppLog(QString const& text)
{
    add(QStringLiteral("App: ") + text);
}

void winLog::Add_SerialLog(QString const& text)
{
    add(QStringLiteral("Serial: ") + text);
}

void winLog::Add_SteamLog(QString const& stream, QString const& text)
{
    add(QStringLiteral("Stream ") + stream + QStringLiteral(": ") + text);
}

void winLog::Event_Closing()
{
    if (auto item = ToolsLog())
        item->HasCheckMark(false);
}

bool winLog::_FileClose_Action()
{
    Close();
    return true;
}

bool winLog::_EditClearAll_Action()
{
    entries_.clear();
    fldLog_->Text(QString());
    return true;
}

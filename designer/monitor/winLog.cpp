#include "designer/monitor/winLog.h"

#include "designer/core/PasswordMask.h"
#include "designer/dialogs/WindowSettings.h"

winLog::winLog()
{
    WindowSettings{QStringLiteral("Log"), Types::Document, 600, 400, 300, 150, true, true, Locations::Default}.applyTo(*this);
    fldLog_ = NewControl<ravik::DesktopTextArea>(QStringLiteral("fldLog"), 0, 0, 600, 400);
    lockAllEdges(*fldLog_);
    fldLog_->ReadOnly(true);
    // Opened hidden by its first use; shown by the start-up or the Tools menu.
    Visible(false);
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

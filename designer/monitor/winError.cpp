#include "designer/monitor/winError.h"

#include "designer/dialogs/WindowSettings.h"

winError::winError()
{
    WindowSettings{QStringLiteral("Error Report"), Types::Document, 500, 300, 300, 150, true, false, Locations::MainScreen}.applyTo(*this);
    fldReport_ = NewControl<ravik::DesktopTextArea>(QStringLiteral("fldReport"), 0, 0, 500, 300);
    lockAllEdges(*fldReport_);
    fldReport_->ReadOnly(true);
}

void winError::Init(QString const& typeName, QString const& stack)
{
    fldReport_->Text(typeName + QLatin1Char('\n') + stack);
}

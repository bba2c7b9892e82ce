#include "designer/prefs/winPreferences.h"

#include "designer/core/Globals.h"
#include "designer/dialogs/WindowSettings.h"
#include "designer/prefs/CPrefs.h"

winPreferences::winPreferences()
{
    WindowSettings{QStringLiteral("Preferences"), Types::Document, 500, 300, 300, 150, true, false, Locations::MainScreen}.applyTo(*this);
    lstEntries_ = NewControl<ravik::DesktopListBox>(QStringLiteral("lstEntries"), 0, 0, 500, 300);
    lockAllEdges(*lstEntries_);
    lstEntries_->ColumnCount(4);
}

void winPreferences::Init()
{
    lstEntries_->RemoveAllRows();
    auto prefs = std::dynamic_pointer_cast<CPrefs>(Globals::Prefs);
    if (!prefs)
        return;
    for (CPrefs::DialogEntry const& e : prefs->DialogEntries())
        lstEntries_->AddRow({e.module, e.group, e.key, e.text});
}

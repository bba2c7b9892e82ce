/*
 * Saves the preferences only when Globals::Prefs holds a CPrefs; otherwise does nothing.
 */
#include "designer/pagedesign/PreferencesFile.h"

#include "designer/core/Globals.h"
#include "designer/prefs/CPrefs.h"

void writePreferences()
{
    if (auto prefs = std::dynamic_pointer_cast<CPrefs>(Globals::Prefs))
        prefs->Write();
}

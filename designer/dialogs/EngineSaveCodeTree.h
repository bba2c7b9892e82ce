#pragma once

#include "designer/dialogs/SaveCodeTree.h"

// The save-code dialog's view of the application's own engine: folders are
// the maps of the global value tree (Globals::qvGlobals), and the home data
// is written by the engine's "saveHome".
class EngineSaveCodeTree : public SaveCodeTree {
public:
    std::vector<Entry> entries(QString const& path) const override;
    void makeFolder(QString const& path) override;
    void saveHome() override;
};

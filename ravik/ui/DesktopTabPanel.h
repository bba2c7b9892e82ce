#pragma once

#include "ravik/core/Event.h"
#include "ravik/ui/DesktopUIControl.h"
#include "ravik/ui/FontSettings.h"

class QTabWidget;

namespace ravik {

// The framework's tab panel: a row of tabs over one page per tab.
// PanelChanged fires when another tab is chosen.
class DesktopTabPanel : public DesktopUIControl, public FontSettings {
public:
    DesktopTabPanel();

    // Appends a tab with an empty page.
    void AddTab(QString const& caption);
    int TabCount() const;
    QString Caption(int tab) const;
    int SelectedPanelIndex() const;
    void SelectedPanelIndex(int tab);
    // Small tabs: the tab row drawn with the small system font size.
    void SmallTabs(bool small);
    bool SmallTabs() const { return smallTabs_; }

    Event<void(DesktopTabPanel&)> PanelChanged;

private:
    QTabWidget* tabs() const;
    bool smallTabs_ = false;
};

} // namespace ravik

#pragma once

#include "ravik/core/Event.h"
#include "ravik/ui/ControlParent.h"
#include "ravik/ui/DesktopUIControl.h"
#include "ravik/ui/FontSettings.h"

#include <memory>
#include <vector>

class QTabWidget;

namespace ravik {

class DesktopTabPanel;

// The page of one tab. Its controls sit relative to the panel's top left
// corner, as the panel's tabs take no room of their own, and follow their
// anchors when the panel changes size.
class TabPanelPage : public ControlParent {
public:
    TabPanelPage(DesktopTabPanel& panel, QWidget* page);
    ~TabPanelPage() override;

    DesktopWindow* ParentWindow() const override;

private:
    friend class DesktopTabPanel;
    DesktopTabPanel& panel_;
};

// The framework's tab panel: a row of tabs over one page per tab.
// PanelChanged fires when another tab is chosen.
class DesktopTabPanel : public DesktopUIControl, public FontSettings {
public:
    DesktopTabPanel();
    ~DesktopTabPanel() override;

    // Appends a tab with an empty page.
    void AddTab(QString const& caption);
    int TabCount() const;
    QString Caption(int tab) const;
    int SelectedPanelIndex() const;
    void SelectedPanelIndex(int tab);
    // Small tabs: the tab row drawn with the small system font size.
    void SmallTabs(bool small);
    bool SmallTabs() const { return smallTabs_; }
    // The page of a tab, which holds that tab's controls;
    // OutOfBoundsException for a tab that does not exist.
    TabPanelPage& Panel(int tab);

    Event<void(DesktopTabPanel&)> PanelChanged;

protected:
    void sizeChanged(QSize oldSize) override;
    void open() override;
    void close() override;
    std::vector<ControlParent*> innerParents() override;

private:
    QTabWidget* tabs() const;
    // Where the pages start inside the panel: the controls' origin is moved
    // by as much, so their coordinates stay those of the panel.
    void placePages();

    std::vector<std::unique_ptr<TabPanelPage>> pages_;
    std::unique_ptr<QObject> pageWatch_;
    bool smallTabs_ = false;
};

} // namespace ravik

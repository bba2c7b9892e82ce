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

// One page of a tab panel. Its controls are placed relative to the panel's
// top-left corner, as those of a page panel are, wherever the tab row puts
// the page, and follow their anchors when the panel changes size.
class TabPanelPage : public ControlParent {
public:
    TabPanelPage(DesktopTabPanel& panel, QWidget* page);
    ~TabPanelPage() override;

    DesktopWindow* ParentWindow() const override;

private:
    friend class DesktopTabPanel;
    // The page now sits at `offset` in the panel, which has `size`.
    void place(QPoint offset, QSize size);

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
    // The page of a tab; OutOfBoundsException for a tab that does not exist.
    TabPanelPage& Panel(int tab);
    // Small tabs: the tab row drawn with the small system font size.
    void SmallTabs(bool small);
    bool SmallTabs() const { return smallTabs_; }

    Event<void(DesktopTabPanel&)> PanelChanged;

    // The tab row laid the pages out anew.
    void placePages();

protected:
    void sizeChanged(QSize oldSize) override;
    void open() override;
    void close() override;
    std::vector<ControlParent*> innerParents() override;

private:
    QTabWidget* tabs() const;
    bool smallTabs_ = false;
    std::vector<std::unique_ptr<TabPanelPage>> pages_;
};

} // namespace ravik

#pragma once

#include "ravik/ui/ControlParent.h"
#include "ravik/ui/DesktopUIControl.h"

#include <memory>
#include <vector>

namespace ravik {

class PagePanel;

// One page of a page panel: its controls sit relative to the panel and
// follow their anchors when the panel changes size.
class PagePanelPage : public ControlParent {
public:
    explicit PagePanelPage(PagePanel& panel);
    ~PagePanelPage() override;

    DesktopWindow* ParentWindow() const override;

private:
    friend class PagePanel;
    PagePanel& panel_;
};

// The framework's page panel without tabs: pages counted from 0, of which
// only the selected one shows. Every selection made through
// SelectedPanelIndex raises PanelChanged, also one of the page shown already.
class PagePanel : public DesktopUIControl {
public:
    PagePanel();

    int PanelCount() const { return int(pages_.size()); }
    void AddPanel();
    // The selected page; -1 while there is none.
    int SelectedPanelIndex() const { return selected_; }
    // OutOfBoundsException for a page that does not exist.
    void SelectedPanelIndex(int index);
    // OutOfBoundsException for a page that does not exist.
    PagePanelPage& Panel(int index);

    Event<void(PagePanel&)> PanelChanged;

protected:
    void sizeChanged(QSize oldSize) override;
    void open() override;
    void close() override;
    std::vector<ControlParent*> innerParents() override;

private:
    void checkIndex(int index) const;

    std::vector<std::unique_ptr<PagePanelPage>> pages_;
    int selected_ = -1;
};

} // namespace ravik

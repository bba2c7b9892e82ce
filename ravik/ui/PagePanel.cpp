/*
 * Stacks pages on one widget and shows one at a time. Each page has a surface of its own, created
 * hidden; selecting a page switches the surfaces' visibility. Size changes, opening and closing
 * reach every page, hidden ones included.
 */
#include "ravik/ui/PagePanel.h"

#include "ravik/core/Exceptions.h"

#include <QWidget>

namespace ravik {

PagePanelPage::PagePanelPage(PagePanel& panel)
    : panel_(panel)
{
    auto* surface = new QWidget(panel.widget());
    // A panel width of -5 gives the widget 0, while setSurface still receives -5.
    surface->setGeometry(0, 0, std::max(0, panel.Width()), std::max(0, panel.Height()));
    surface->hide();
    setSurface(surface, QSize(panel.Width(), panel.Height()));
}

PagePanelPage::~PagePanelPage() = default;

DesktopWindow* PagePanelPage::ParentWindow() const
{
    return panel_.Window();
}

PagePanel::PagePanel()
    : DesktopUIControl(new QWidget)
{
}

void PagePanel::AddPanel()
{
    pages_.push_back(std::make_unique<PagePanelPage>(*this));
    // Only the first page finds -1 here, so adding it also raises PanelChanged; later pages stay
    // hidden until selected.
    if (selected_ < 0)
        SelectedPanelIndex(0);
}

void PagePanel::checkIndex(int index) const
{
    if (index < 0 || index >= PanelCount())
        throw OutOfBoundsException(QStringLiteral("page %1 of %2").arg(index).arg(PanelCount()));
}

void PagePanel::SelectedPanelIndex(int index)
{
    // Checked first, so a bad index changes nothing and raises no event.
    checkIndex(index);
    selected_ = index;
    for (int i = 0; i < PanelCount(); ++i)
        pages_[size_t(i)]->surface()->setVisible(i == index);
    PanelChanged.Raise(*this);
}

PagePanelPage& PagePanel::Panel(int index)
{
    checkIndex(index);
    return *pages_[size_t(index)];
}

void PagePanel::sizeChanged(QSize)
{
    for (auto const& page : pages_) {
        page->surface()->setGeometry(0, 0, std::max(0, Width()), std::max(0, Height()));
        page->resizeSurface(QSize(Width(), Height()));
    }
}

void PagePanel::open()
{
    for (auto const& page : pages_)
        page->openControls();
    Opening.Raise();
}

void PagePanel::close()
{
    // Closing handlers still find the pages' controls open, the mirror of open, which raises
    // Opening last.
    Closing.Raise();
    for (auto const& page : pages_)
        page->closeControls();
}

std::vector<ControlParent*> PagePanel::innerParents()
{
    std::vector<ControlParent*> parents;
    for (auto const& page : pages_)
        parents.push_back(page.get());
    return parents;
}

} // namespace ravik

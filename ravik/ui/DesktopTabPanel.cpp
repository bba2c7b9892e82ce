/*
 * Wraps a QTabWidget as a control whose pages hold other controls at panel-relative positions.
 * When the tab widget is resized or shown, a tab is added or the panel changes size, placePages()
 * reads where each page sits and gives its surface the opposite offset, so the controls stay put
 * on the panel. Tabs and page objects are appended in step, so one index serves both.
 */
#include "ravik/ui/DesktopTabPanel.h"

#include "ravik/core/Exceptions.h"
#include "ravik/core/UnhandledException.h"

#include <QFont>
#include <QPointer>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

namespace ravik {

namespace {

// The Qt tab widget of a panel: it tells the panel whenever it has laid its
// pages out, so that their controls keep their places on the panel.
class PanelTabs : public QTabWidget {
public:
    void setOwner(DesktopTabPanel* owner) { owner_ = owner; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The base class lays the pages out, so it has to run before placed() reads their
        // positions.
        QTabWidget::resizeEvent(event);
        placed();
    }
    void showEvent(QShowEvent* event) override
    {
        QTabWidget::showEvent(event);
        placed();
    }

private:
    void placed()
    {
        if (owner_)
            Guard([this] { owner_->placePages(); });
    }

    DesktopTabPanel* owner_ = nullptr;
};

} // namespace

TabPanelPage::TabPanelPage(DesktopTabPanel& panel, QWidget* page)
    : panel_(panel)
{
    setSurface(page, QSize(panel.Width(), panel.Height()));
}

TabPanelPage::~TabPanelPage() = default;

DesktopWindow* TabPanelPage::ParentWindow() const
{
    return panel_.Window();
}

void TabPanelPage::place(QPoint offset, QSize size)
{
    // The negated offset cancels the page's own position: with the page at (2, 30), a control at
    // left 10, top 50 goes to (8, 20) on the page, which is (10, 50) on the panel.
    setSurfaceOrigin(-offset);
    resizeSurface(size);
}

DesktopTabPanel::DesktopTabPanel()
    : DesktopUIControl(new PanelTabs)
    , FontSettings(widget())
{
    static_cast<PanelTabs*>(tabs())->setOwner(this);
    QObject::connect(tabs(), &QTabWidget::currentChanged, tabs(),
                     [this] { Guard([this] { PanelChanged.Raise(*this); }); });
}

DesktopTabPanel::~DesktopTabPanel()
{
    // The widget outlives this object, since the base destructor leaves its deletion to the event
    // loop, so it must forget its owner first. tabs() is null when Qt has already deleted the
    // widget.
    if (tabs())
        static_cast<PanelTabs*>(tabs())->setOwner(nullptr);
}

QTabWidget* DesktopTabPanel::tabs() const
{
    return static_cast<QTabWidget*>(widget());
}

void DesktopTabPanel::AddTab(QString const& caption)
{
    auto* page = new QWidget;
    tabs()->addTab(page, caption);
    pages_.push_back(std::make_unique<TabPanelPage>(*this, page));
    placePages();
}

int DesktopTabPanel::TabCount() const
{
    return tabs()->count();
}

QString DesktopTabPanel::Caption(int tab) const
{
    return tabs()->tabText(tab);
}

int DesktopTabPanel::SelectedPanelIndex() const
{
    return tabs()->currentIndex();
}

void DesktopTabPanel::SelectedPanelIndex(int tab)
{
    if (tab >= 0 && tab < tabs()->count())
        tabs()->setCurrentIndex(tab);
}

TabPanelPage& DesktopTabPanel::Panel(int tab)
{
    if (tab < 0 || tab >= int(pages_.size()))
        throw OutOfBoundsException(QStringLiteral("tab %1 of %2").arg(tab).arg(pages_.size()));
    return *pages_[size_t(tab)];
}

void DesktopTabPanel::SmallTabs(bool small)
{
    smallTabs_ = small;
    QFont font = tabs()->tabBar()->font();
    // Scaling the application's default font, not the current one, keeps repeated calls from
    // shrinking the tabs further: 10 points give 8.5. A default font sized in pixels reports no
    // point size, hence the fallback.
    double const normal = QFont().pointSizeF() > 0 ? QFont().pointSizeF() : 10.0;
    font.setPointSizeF(small ? normal * 0.85 : normal);
    tabs()->tabBar()->setFont(font);
}

void DesktopTabPanel::placePages()
{
    for (auto const& page : pages_) {
        QWidget* surface = page->surface();
        page->place(surface ? surface->mapTo(tabs(), QPoint(0, 0)) : QPoint(), QSize(Width(), Height()));
    }
}

void DesktopTabPanel::sizeChanged(QSize)
{
    placePages();
}

void DesktopTabPanel::open()
{
    // The controls open before the panel raises Opening; close() runs the other way round.
    for (auto const& page : pages_)
        page->openControls();
    Opening.Raise();
}

void DesktopTabPanel::close()
{
    Closing.Raise();
    for (auto const& page : pages_)
        page->closeControls();
}

std::vector<ControlParent*> DesktopTabPanel::innerParents()
{
    std::vector<ControlParent*> parents;
    for (auto const& page : pages_)
        parents.push_back(page.get());
    return parents;
}

} // namespace ravik

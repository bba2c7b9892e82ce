#include "ravik/ui/DesktopTabPanel.h"

#include "ravik/core/Exceptions.h"
#include "ravik/core/UnhandledException.h"

#include <QEvent>
#include <QFont>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

namespace ravik {

namespace {

// Tells the panel when the area of its pages moves or changes size.
class PageWatch : public QObject {
public:
    explicit PageWatch(std::function<void()> moved) : moved_(std::move(moved)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)
            moved_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> moved_;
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

DesktopTabPanel::DesktopTabPanel()
    : DesktopUIControl(new QTabWidget)
    , FontSettings(widget())
    , pageWatch_(std::make_unique<PageWatch>([this] { placePages(); }))
{
    QObject::connect(tabs(), &QTabWidget::currentChanged, tabs(),
                     [this] { Guard([this] { PanelChanged.Raise(*this); }); });
}

DesktopTabPanel::~DesktopTabPanel() = default;

QTabWidget* DesktopTabPanel::tabs() const
{
    return static_cast<QTabWidget*>(widget());
}

void DesktopTabPanel::AddTab(QString const& caption)
{
    auto* page = new QWidget;
    tabs()->addTab(page, caption);
    page->installEventFilter(pageWatch_.get());
    if (QWidget* stack = page->parentWidget())
        stack->installEventFilter(pageWatch_.get());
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

void DesktopTabPanel::SmallTabs(bool small)
{
    smallTabs_ = small;
    QFont font = tabs()->tabBar()->font();
    double const normal = QFont().pointSizeF() > 0 ? QFont().pointSizeF() : 10.0;
    font.setPointSizeF(small ? normal * 0.85 : normal);
    tabs()->tabBar()->setFont(font);
}

TabPanelPage& DesktopTabPanel::Panel(int tab)
{
    if (tab < 0 || tab >= int(pages_.size()))
        throw OutOfBoundsException(QStringLiteral("tab %1 of %2").arg(tab).arg(pages_.size()));
    return *pages_[size_t(tab)];
}

void DesktopTabPanel::placePages()
{
    for (auto const& page : pages_)
        page->setSurfaceOrigin(-page->surface()->mapTo(tabs(), QPoint(0, 0)));
}

void DesktopTabPanel::sizeChanged(QSize)
{
    for (auto const& page : pages_)
        page->resizeSurface(QSize(Width(), Height()));
}

void DesktopTabPanel::open()
{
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

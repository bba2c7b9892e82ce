#include "ravik/ui/DesktopTabPanel.h"

#include "ravik/core/UnhandledException.h"

#include <QFont>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

namespace ravik {

DesktopTabPanel::DesktopTabPanel()
    : DesktopUIControl(new QTabWidget)
    , FontSettings(widget())
{
    QObject::connect(tabs(), &QTabWidget::currentChanged, tabs(),
                     [this] { Guard([this] { PanelChanged.Raise(*this); }); });
}

QTabWidget* DesktopTabPanel::tabs() const
{
    return static_cast<QTabWidget*>(widget());
}

void DesktopTabPanel::AddTab(QString const& caption)
{
    tabs()->addTab(new QWidget, caption);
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

} // namespace ravik

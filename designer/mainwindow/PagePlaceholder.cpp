/*
 * Stands in for a page with a label made in the constructor, which each call that sets the name
 * then rewrites.
 */
#include "designer/mainwindow/PagePlaceholder.h"

PagePlaceholder::PagePlaceholder()
    : ravik::DesktopContainer(684, 691)
{
    lblPage_ = NewControl<ravik::DesktopLabel>(QStringLiteral("lblPage"), 20, 20, 400, 24);
    lblPage_->FontSize(16);
}

QString PagePlaceholder::PageName() const
{
    return pageName_;
}

void PagePlaceholder::PageName(QString const& name)
{
    pageName_ = name;
    lblPage_->Text(QStringLiteral("%1 page").arg(name));
}

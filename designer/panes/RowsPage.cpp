#include "designer/panes/RowsPage.h"

#include "designer/core/Globals_lib.h"
#include "ravik/ui/DesktopGroupBox.h"
#include "ravik/ui/DesktopScrollbar.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

#include <algorithm>

namespace {

void rowsPageLock(ravik::DesktopUIControl& control, bool left, bool top, bool right, bool bottom)
{
    control.LockLeft(left);
    control.LockTop(top);
    control.LockRight(right);
    control.LockBottom(bottom);
}

} // namespace

RowsPage::RowsPage(int width, int height)
    : ravik::DesktopContainer(width, height)
{
    GroupBox1_ = NewControl<ravik::DesktopGroupBox>(QStringLiteral("GroupBox1"), 6, 0, width - 11, height);
    rowsPageLock(*GroupBox1_, true, true, true, true);
    ScrollBar1_ = NewControl<ravik::DesktopScrollbar>(QStringLiteral("ScrollBar1"), width - 15, 0, 15, height);
    rowsPageLock(*ScrollBar1_, false, true, true, true);
    ScrollBar1_->MinimumValue(0);
    ScrollBar1_->MaximumValue(0);
    ScrollBar1_->Value(0);
    ScrollBar1_->LineStep(1);
    ScrollBar1_->PageStep(1);
    ScrollBar1_->AllowLiveScrolling(true);
    ScrollBar1_->ValueChanged.AddHandler([this](ravik::DesktopScrollbar&) { ScrollBar1_ValueChanged(); });
    MouseWheel.AddHandler([this](int x, int y, int dx, int dy) { return Event_MouseWheel(x, y, dx, dy); });
    Resizing.AddHandler([this] { Event_Resizing(); });
    Opening.AddHandler([this] { Event_Opening(); });
}

void RowsPage::ScrollBar1_ValueChanged()
{
    if (!quiet_)
        runLayout();
}

bool RowsPage::Event_MouseWheel(int, int, int, int deltaY)
{
    if (deltaY > 0)
        ScrollBar1_->Value(ScrollBar1_->Value() + 1);
    else if (deltaY < 0)
        ScrollBar1_->Value(ScrollBar1_->Value() - 1);
    return true;
}

void RowsPage::Event_Resizing()
{
    runLayout();
}

void RowsPage::Event_Opening()
{
    Show_Logo(true);
}

void RowsPage::runLayout()
{
    if (laying_) {
        layoutAsked_ = true;
        return;
    }
    laying_ = true;
    do {
        layoutAsked_ = false;
        Layout();
    } while (layoutAsked_);
    laying_ = false;
}

void RowsPage::setOverflow(int overflow)
{
    if (overflow > 0) {
        ScrollBar1_->MaximumValue(overflow);
        ScrollBar1_->Enabled(true);
    } else {
        ScrollBar1_->Enabled(false);
    }
}

void RowsPage::clearScrollBar()
{
    quiet_ = true;
    ScrollBar1_->Enabled(false);
    ScrollBar1_->MaximumValue(0);
    ScrollBar1_->MinimumValue(0);
    ScrollBar1_->Value(0);
    quiet_ = false;
}

void RowsPage::Show_Logo(bool show)
{
    int const width = std::max(1, Width());
    int const height = std::max(1, Height());
    auto const fits = [&](std::shared_ptr<ravik::Picture> const& picture) {
        return picture && picture->Width() == width && picture->Height() == height;
    };
    if (show) {
        std::shared_ptr<ravik::Picture> const& logo = Globals_lib::progIcon;
        if (!fits(logoPicture_) || logoDrawn_.lock() != logo) {
            logoPicture_ = std::make_shared<ravik::Picture>(width, height);
            if (logo) {
                int const x = int(Width() / 2.0 - logo->Width() / 2.0);
                int const y = int(Height() / 2.0 - logo->Height() / 2.0);
                logoPicture_->Graphics().DrawPicture(*logo, x, y);
            }
            logoDrawn_ = logo;
        }
        GroupBox1_->Visible(false);
        Backdrop(logoPicture_);
    } else {
        if (!fits(plainPicture_))
            plainPicture_ = std::make_shared<ravik::Picture>(width, height);
        GroupBox1_->Visible(true);
        Backdrop(plainPicture_);
    }
}

#pragma once

#include "ravik/ui/DesktopContainer.h"

#include <memory>

namespace ravik {
class DesktopGroupBox;
class DesktopScrollbar;
class Picture;
} // namespace ravik

// What the Control page and the driver palette share: a page that lays out
// a varying number of embedded items in rows itself. The frame GroupBox1
// holds the items and fills the page but for 6 pixels on the left and 5 on
// the right; the vertical scroll bar ScrollBar1, counted in rows, lies over
// the frame's right edge; the wheel moves it one row per event, whatever
// the wheel's amount and whether or not it is enabled; while the page holds
// no item it shows the program logo, centred, in place of the frame.
//
// Every change of the scroll bar's value and every resize lays the page
// out again (Layout). Setting the scroll bar's range may change its value;
// the layout it then asks for runs once the current one has finished.
class RowsPage : public ravik::DesktopContainer {
public:
    RowsPage(int width, int height);

    std::shared_ptr<ravik::DesktopGroupBox> GroupBox1() const { return GroupBox1_; }
    std::shared_ptr<ravik::DesktopScrollbar> ScrollBar1() const { return ScrollBar1_; }

    // True shows the logo and hides the frame with its items; false shows
    // the frame. Either way the backdrop becomes a transparent picture of
    // the page's size, with the logo drawn in it when shown. The page keeps
    // the two pictures and shows them again while its size and the logo
    // stay the same: a picture of the page's size takes megabytes, and each
    // new one is filled page by page (a layout or a reset would otherwise
    // make one each time). Nothing draws into the page's backdrop.
    void Show_Logo(bool show);

    void ScrollBar1_ValueChanged();
    bool Event_MouseWheel(int x, int y, int deltaX, int deltaY);
    void Event_Resizing();
    void Event_Opening();

protected:
    // Places the items from the scroll bar's value and the frame's size.
    virtual void Layout() = 0;
    void runLayout();
    // Rows beyond those visible: a positive overflow becomes the scroll
    // bar's maximum and enables it; otherwise the scroll bar is disabled
    // and keeps its maximum and value.
    void setOverflow(int overflow);
    // Disables the scroll bar and sets its range and value to 0 without
    // laying the page out.
    void clearScrollBar();

private:
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox1_;
    std::shared_ptr<ravik::DesktopScrollbar> ScrollBar1_;
    // The pictures Show_Logo shows, and the logo drawn in the first.
    std::shared_ptr<ravik::Picture> logoPicture_;
    std::weak_ptr<ravik::Picture> logoDrawn_;
    std::shared_ptr<ravik::Picture> plainPicture_;
    bool laying_ = false;
    bool layoutAsked_ = false;
    bool quiet_ = false;
};

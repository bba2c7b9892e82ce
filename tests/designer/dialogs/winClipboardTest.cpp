/*
 * Checks what the clipboard viewer shows for text, pictures, raw data and an empty clipboard. Each
 * step changes the clipboard, activates the viewer and compares a snapshot of its controls. The
 * steps build on one another, since the viewer keeps its last page and content when it finds
 * nothing it can show.
 */
#include "designer/dialogs/winClipboard.h"
#include "ravik/ui/Clipboard.h"
#include "ravik/ui/Picture.h"

#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/Screenshot.h"

using namespace ravik;

class winClipboardTest : public qvtest::QtTest {
protected:
    // The clipboard is shared beyond a single test, so it is emptied on both sides to keep content
    // from leaking in or out.
    winClipboardTest() { clipboard.Clear(); }
    ~winClipboardTest() override { clipboard.Clear(); }

    static std::shared_ptr<Picture> picture(int width, int height, QColor color)
    {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(color);
        return std::make_shared<Picture>(image);
    }

    // What the viewer shows after it has been activated.
    struct View {
        QString type;
        int page;
        QString text;
        bool textVisible;
        bool pictureVisible;
    };
    View activate()
    {
        // The event is called directly, so the viewer refreshes without having to be shown or
        // brought to the front.
        viewer->Event_Activated();
        return {viewer->fldType()->Text(), viewer->PagePanel1()->SelectedPanelIndex(), viewer->fldText()->Text(),
                viewer->fldText()->Visible(), viewer->fldPicture()->Visible()};
    }

    Clipboard clipboard;
    std::shared_ptr<winClipboard> viewer = DesktopWindow::Implicit<winClipboard>();
};

TEST_F(winClipboardTest, ShowsTextBeforeAPictureAndNothingOfRawData)
{
    View v = activate();
    EXPECT_EQ(v.type, "Type: Unknown");
    EXPECT_EQ(v.page, 0);

    // Raw data is present, as the next line confirms, yet the viewer still reports an unknown
    // type.
    clipboard.AddRawData("\x01\x02", "QVM");
    EXPECT_TRUE(clipboard.RawDataAvailable("QVM"));
    EXPECT_EQ(activate().type, "Type: Unknown");

    clipboard.Text("line 1\nline 2");
    v = activate();
    EXPECT_EQ(v.type, "Type: TEXT");
    EXPECT_EQ(v.text, "line 1\nline 2");
    EXPECT_TRUE(viewer->fldText()->ReadOnly());
    viewer->Show();
    qvtest::screenshot(viewer->widget(), "winClipboard_Text");

    clipboard.Clear();
    // Only the type line changes. Page 0 and its text remain as they were.
    v = activate(); // the old text stays
    EXPECT_EQ(v.type, "Type: Unknown");
    EXPECT_EQ(v.page, 0);
    EXPECT_EQ(v.text, "line 1\nline 2");

    auto red = picture(600, 200, Qt::red);
    clipboard.Picture(*red);
    v = activate();
    EXPECT_EQ(v.type, "Type: PICT");
    // Page 0 holds the text and page 1 the picture. Visible follows the page, so the text field
    // counts as hidden here.
    EXPECT_EQ(v.page, 1);
    EXPECT_FALSE(v.textVisible);
    EXPECT_TRUE(v.pictureVisible);
    ASSERT_TRUE(viewer->fldPicture()->Backdrop());
    // The picture is 600 wide and must keep that width whatever room the field has.
    EXPECT_EQ(viewer->fldPicture()->Backdrop()->Width(), 600); // not scaled
    qvtest::screenshot(viewer->widget(), "winClipboard_Picture");

    clipboard.Clear();
    v = activate(); // the old picture stays
    EXPECT_EQ(v.type, "Type: Unknown");
    EXPECT_EQ(v.page, 1);

    // Starting from page 1, this shows that text brings the viewer back to page 0.
    clipboard.Text("back to text");
    v = activate();
    EXPECT_EQ(v.page, 0);
    EXPECT_TRUE(v.textVisible);
    EXPECT_EQ(v.text, "back to text");
}

TEST_F(winClipboardTest, ControlsFollowTheWindowAndFileCloseClosesIt)
{
    // The controls are laid out without the window being shown. At 703 by 227 the panel measures
    // 703 + 2 by 227 - 5, the text field 703 + 1 by 227 - 17, and the type line starts at 227 -
    // 15.
    viewer->Width(703);
    viewer->Height(227);
    auto rect = [](DesktopUIControl const& c) { return QRect(c.Left(), c.Top(), c.Width(), c.Height()); };
    EXPECT_EQ(rect(*viewer->PagePanel1()), QRect(-1, -1, 705, 222));
    EXPECT_EQ(rect(*viewer->fldText()), QRect(0, 0, 704, 210));
    EXPECT_EQ(rect(*viewer->fldPicture()), QRect(0, 0, 705, 210));
    EXPECT_EQ(rect(*viewer->fldType()), QRect(3, 212, 680, 12));

    // The menu action closes the viewer although it returns false.
    EXPECT_FALSE(viewer->MenuAction("FileClose"));
    EXPECT_TRUE(viewer->IsClosed());
}

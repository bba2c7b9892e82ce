/*
 * Checks how a Ctrl_ToolPane lays out its left, centre and right groups, changes items by position
 * and reports what the user does. ToolWindow embeds a pane and turns its three events into lines
 * of text in `events`, which the tests compare in order. Tests add items first and then call
 * Tools_Show, which places them and makes them visible; a later change of the window's width runs
 * the layout again. In the Change calls side 0 is left, 1 centre and 2 right, and the index counts
 * from 0 within that side.
 */
#include "designer/ui/Ctrl_ToolPane.h"
#include "designer/ui/IconSet.h"
#include "designer/ui/conBtn.h"
#include "designer/ui/conSep.h"
#include "designer/ui/conSlider.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Picture.h"

#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/Screenshot.h"

#include <QApplication>

using namespace ravik;

namespace {

// A window that embeds a tool pane along its top edge as the application's
// windows do, and records what the pane reports.
class ToolWindow : public DesktopWindow {
public:
    ToolWindow()
    {
        Width(1024);
        Height(300);
        pane = std::make_shared<Ctrl_ToolPane>();
        // Locked to both side edges, the pane takes on each new width of the window, and the
        // resize tests depend on that.
        pane->LockLeft(true);
        pane->LockTop(true);
        pane->LockRight(true);
        pane->EmbedWithin(*this, 0, 0, 1024, 46);
        // The handlers capture this window, so the pane must not be kept and used after the window
        // is gone.
        pane->Pressed.AddHandler([this](Ctrl_ToolPane&, QString const& caption) { events << "pressed " + caption; });
        pane->MenuSelected.AddHandler([this](Ctrl_ToolPane&, QString const& caption, auto item) {
            events << "menu " + caption + " " + item->Text();
        });
        pane->SliderChanged.AddHandler([this](Ctrl_ToolPane&, QString const& name, std::int64_t value) {
            events << QStringLiteral("slider %1 %2").arg(name).arg(value);
        });
    }

    // The main window's toolbar.
    void buildMainToolbar()
    {
        pane->Width(Width());
        pane->Visible(true);
        // Set before Tools_Show, which uses the margins to place the outer groups: the first left
        // button starts at 5 and the last right one ends 5 short of the pane's width. Without them
        // both margins are 0.
        pane->margainLeft = 5;
        pane->margainRight = 5;
        pane->AddLeftButton("Scan", scan_x16(), 0, nullptr);
        pane->AddCenterButton("Library", navlibrary0_x16(), 0, nullptr);
        pane->AddCenterButton("Control", navcontrol0_x16(), 0, nullptr);
        pane->AddCenterButton("Event", navevent0_x16(), 0, nullptr);
        pane->AddCenterButton("Message", messages_x16(), 0, nullptr);
        pane->AddCenterButton("Macro", navmacros0_x16(), 0, nullptr);
        pane->AddCenterButton("Script", navmacros1_x16(), 0, nullptr);
        pane->AddCenterButton("Config", configuration_x16(), 0, nullptr);
        pane->AddRightButton("Log", log_x16(), 0, nullptr);
        pane->AddRightButton("Info", info_x16(), 0, nullptr);
        pane->AddRightButton("Help", help_x16(), 0, nullptr);
        pane->AddRightButton("Prefs", settings_x16(), 0, nullptr);
        pane->Tools_Show();
    }

    // Gives the items in the order they were added, not by group: a centre slider added before a
    // left separator comes first. The pane's own Separator1 is not a DesktopContainer and so drops
    // out.
    std::vector<std::shared_ptr<DesktopContainer>> items() const
    {
        std::vector<std::shared_ptr<DesktopContainer>> found;
        for (auto const& c : pane->Controls()) {
            if (auto item = std::dynamic_pointer_cast<DesktopContainer>(c))
                found.push_back(item);
        }
        return found;
    }

    // Searches by the caption given when the button was added. ChangeText alters only the text
    // line below, so a button renamed from "Run" to "Running" is still found as "Run". Of several
    // with one caption the first is returned, and nullptr if there is none.
    std::shared_ptr<conBtn> button(QString const& caption) const
    {
        for (auto const& item : items()) {
            auto b = std::dynamic_pointer_cast<conBtn>(item);
            if (b && b->BtnTool()->Caption() == caption)
                return b;
        }
        return nullptr;
    }

    std::shared_ptr<Ctrl_ToolPane> pane;
    // One line for each report, oldest first, such as "pressed Run", "menu Mode Mobile" or "slider
    // Zoom 42".
    QStringList events;
};

// Makes a new Picture on every call, so a test can tell by pointer that the pane kept exactly the
// one it was given.
std::shared_ptr<Picture> swatch(QColor color)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return std::make_shared<Picture>(image);
}

class ToolPaneTest : public qvtest::QtTest {
protected:
    std::shared_ptr<ToolWindow> window = DesktopWindow::Implicit<ToolWindow>();
};

TEST_F(ToolPaneTest, LaysTheThreeGroupsOutAsTheMainWindowDoes)
{
    window->buildMainToolbar();
    QStringList const captions = {"Scan",  "Library", "Control", "Event", "Message", "Macro",
                                  "Script", "Config", "Log",     "Info",  "Help",    "Prefs"};
    // Buttons are 40 wide. The seven centre buttons take 280, so they start at (1024 - 280) / 2 =
    // 372; the four on the right take 160 and start at 1024 - 5 - 160 = 859.
    int const lefts[] = {5, 372, 412, 452, 492, 532, 572, 612, 859, 899, 939, 979};
    for (int i = 0; i < captions.size(); ++i) {
        auto b = window->button(captions[i]);
        ASSERT_TRUE(b) << captions[i].toStdString();
        EXPECT_EQ(b->Left(), lefts[i]) << captions[i].toStdString();
        EXPECT_EQ(b->Top(), 0);
        EXPECT_TRUE(b->BtnTool()->Visible());
        EXPECT_EQ(b->BtnText()->Text(), captions[i]);
    }

    // Resizing the window resizes the anchored pane, which lays itself out
    // again; the centre start truncates toward zero.
    window->Width(1023);
    EXPECT_EQ(window->pane->Width(), 1023);
    // (1023 - 280) / 2 is 371.5 and becomes 371, while the right group moves by the full pixel, to
    // 1023 - 5 - 40 = 978.
    EXPECT_EQ(window->button("Library")->Left(), 371);
    EXPECT_EQ(window->button("Prefs")->Left(), 978);
    EXPECT_EQ(window->pane->Separator1()->Width(), 1023);

    window->Width(200); // narrower than the groups: they overlap
    // (200 - 280) / 2 = -40: the start of the centre group is not held at 0.
    EXPECT_EQ(window->button("Library")->Left(), -40);

    window->Width(1024);
    // Colours and selects "Library", the first centre button, for the screenshot only; nothing
    // below checks it.
    window->pane->ChangeTextColor(1, 0, Color::RGB(0, 0, 255));
    window->pane->ChangeIconSelection(1, 0, true);
    window->Show();
    qvtest::screenshot(window->widget(), "ToolPane_MainWindow");
}

TEST_F(ToolPaneTest, SlidersAndSeparatorsCountInTheCentreAndSeparatorsSitLower)
{
    // With 968 the slider, 150 wide, starts at (968 - 150) / 2 = 409. The separator belongs to the
    // left group and takes no part in that sum.
    window->pane->Width(968);
    window->pane->AddCenterSlider("Zoom", 77);
    window->pane->AddLeftSeparator();
    window->pane->Tools_Show();
    auto items = window->items();
    ASSERT_EQ(items.size(), 2u);
    auto slider = std::dynamic_pointer_cast<conSlider>(items[0]);
    auto separator = std::dynamic_pointer_cast<conSep>(items[1]);
    EXPECT_EQ(slider->Left(), 409);
    EXPECT_EQ(slider->SliderTool()->Value(), 0); // the second argument is not applied
    EXPECT_EQ(slider->SliderText()->Text(), "Zoom");
    EXPECT_EQ(separator->Left(), 0);
    // Buttons have their top at 0; a separator sits 5 pixels lower.
    EXPECT_EQ(separator->Top(), 5);
    EXPECT_TRUE(separator->BtnSep()->Visible());
}

TEST_F(ToolPaneTest, ChangeOperationsActOnlyOnButtonItemsByCountedPosition)
{
    // The separator takes index 0 on the right, which makes "Run" index 1: every kind of item is
    // counted, though only buttons can be changed.
    window->pane->AddRightSeparator();
    window->pane->AddRightButton("Run", nullptr, 0, nullptr);
    window->pane->AddCenterSlider("Speed", 0);
    window->pane->Tools_Show();
    auto run = window->button("Run")->BtnTool();

    struct Case {
        std::int64_t side, index;
    };
    // In turn: two sides that don't exist, an index past the end, a negative index, the separator,
    // the slider, and a left group with nothing in it. Each call must return quietly and leave
    // "Run" as it was.
    for (Case c : {Case{3, 1}, Case{-1, 1}, Case{2, 2}, Case{2, -1}, Case{2, 0}, Case{1, 0}, Case{0, 0}}) {
        window->pane->ChangeEnabled(c.side, c.index, false);
        window->pane->ChangeText(c.side, c.index, "changed");
        EXPECT_TRUE(run->Enabled()) << c.side << "," << c.index;
        EXPECT_EQ(window->button("Run")->BtnText()->Text(), "Run");
    }

    window->pane->ChangeEnabled(2, 1, false);
    EXPECT_FALSE(run->Enabled());
    window->pane->ChangeIconSelection(2, 1, true);
    // The selection of the icon is the Value of the bevel button.
    EXPECT_TRUE(run->Value());
    auto icon = swatch(Qt::red);
    window->pane->ChangeIcon(2, 1, icon);
    EXPECT_EQ(run->Icon(), icon);
    window->pane->ChangeTextColor(2, 1, Color::RGB(0, 0, 255));
    EXPECT_EQ(window->button("Run")->BtnText()->TextColor(), Color::RGB(0, 0, 255));

    // The caption line changes; the press still reports the added caption.
    window->pane->ChangeEnabled(2, 1, true);
    window->pane->ChangeText(2, 1, "Running");
    EXPECT_EQ(window->button("Run")->BtnText()->Text(), "Running");
    run->Press();
    EXPECT_EQ(window->events, QStringList({"pressed Run"}));

    // Hidden by ChangeVisible, shown again by the next layout, here the one
    // a resize of the window runs.
    window->pane->ChangeVisible(2, 1, false);
    // Only the bevel button is hidden; the text line below it stays in view.
    EXPECT_FALSE(run->Visible());
    EXPECT_TRUE(window->button("Run")->BtnText()->Visible());
    window->Width(900);
    // The layout does not remember the hiding, so an item that should stay hidden has to be hidden
    // again after each resize or Tools_Show.
    EXPECT_TRUE(run->Visible());
    EXPECT_EQ(window->button("Run")->Left(), 900 - 40);
}

TEST_F(ToolPaneTest, ButtonsWithAMenuReportTheEntryChosenAndNeverAPress)
{
    auto menu = std::make_shared<DesktopMenuItem>("Modes");
    menu->AddMenu(std::make_shared<DesktopMenuItem>("Display"));
    menu->AddMenu(std::make_shared<DesktopMenuItem>("Mobile"));
    window->pane->AddLeftButton("Mode", nullptr, 1, menu);
    // Asks for a menu style but brings no menu. The button then gets style None and reports an
    // ordinary press, like the one after it.
    window->pane->AddLeftButton("Plain", nullptr, 1, nullptr);
    window->pane->AddLeftButton("Plain", nullptr, 0, nullptr);
    window->pane->AddCenterSlider("Zoom", 0);
    window->pane->Tools_Show();
    auto items = window->items();
    // Taken by position because two buttons share the caption "Plain", and button() would return
    // the first of them both times.
    auto mode = std::dynamic_pointer_cast<conBtn>(items[0])->BtnTool();
    auto plainA = std::dynamic_pointer_cast<conBtn>(items[1])->BtnTool();
    auto plainB = std::dynamic_pointer_cast<conBtn>(items[2])->BtnTool();
    EXPECT_EQ(mode->MenuStyle(), DesktopBevelButton::MenuStyles::Normal);
    EXPECT_EQ(plainA->MenuStyle(), DesktopBevelButton::MenuStyles::None);

    // The answer has to be queued before the press, since the press opens the menu and uses the
    // answer up.
    Dialogs::QueueChoice("Mobile");
    mode->Press();
    Dialogs::QueueChoice(""); // the menu dismissed
    mode->Press();
    plainA->Press();
    plainB->Press();
    std::dynamic_pointer_cast<conSlider>(items[3])->SliderTool()->Value(42);
    // Four lines from five actions: the dismissed menu reports neither an entry nor a press.
    EXPECT_EQ(window->events, QStringList({"menu Mode Mobile", "pressed Plain", "pressed Plain", "slider Zoom 42"}));
}

TEST_F(ToolPaneTest, ResetClosesEveryItemAndTheToolbarCanBeRebuilt)
{
    window->buildMainToolbar();
    // Held weakly, so that the test itself doesn't keep the button alive and expired() can show
    // that the pane let go of it.
    std::weak_ptr<conBtn> scan = window->button("Scan");
    window->pane->Tools_Reset();
    EXPECT_TRUE(window->items().empty());
    EXPECT_EQ(window->pane->Controls().size(), 1u); // Separator1 stays
    window->pane->ChangeEnabled(0, 0, false);      // nothing to act on
    // The release of closed items may wait for the event loop, so the check comes after it has
    // run.
    qvtest::flushEvents();
    EXPECT_TRUE(scan.expired());

    window->pane->AddLeftButton("Add", nullptr, 0, nullptr);
    window->pane->Tools_Show();
    // Tools_Reset removes the items but keeps the margins, hence 5 and not 0.
    EXPECT_EQ(window->button("Add")->Left(), 5);
}

TEST_F(ToolPaneTest, AButtonMayRebuildTheToolbarFromItsOwnPress)
{
    window->pane->AddLeftButton("Switch", nullptr, 0, nullptr);
    window->pane->Tools_Show();
    // Runs in addition to the handler from the ToolWindow constructor, and removes the very button
    // whose press is being reported. The pane must therefore cope with losing its items in the
    // middle of the event.
    window->pane->Pressed.AddHandler([](Ctrl_ToolPane& pane, QString const&) {
        pane.Tools_Reset();
        pane.AddLeftButton("Switched", nullptr, 0, nullptr);
        pane.Tools_Show();
    });
    window->button("Switch")->BtnTool()->Press();
    qvtest::flushEvents();
    EXPECT_TRUE(window->button("Switched"));
    EXPECT_FALSE(window->button("Switch"));
}

TEST_F(ToolPaneTest, ItemsHaveTheirDesignSizesAndControls)
{
    auto pane = std::make_shared<Ctrl_ToolPane>();
    EXPECT_FALSE(pane->Visible());
    EXPECT_EQ(QSize(pane->Width(), pane->Height()), QSize(582, 46));

    conBtn button;
    EXPECT_EQ(QSize(button.Width(), button.Height()), QSize(40, 45));
    EXPECT_FALSE(button.BtnTool()->Visible());
    EXPECT_TRUE(button.BtnText()->Visible());
    EXPECT_EQ(button.BtnText()->Text(), "Untitled");
    button.Width(60);
    // The icon button stays where it sits in a button of the design width, (40 - 24) / 2 = 8, and
    // is not centred anew in 60. Only the text line takes the new width.
    EXPECT_EQ(QRect(button.BtnTool()->Left(), button.BtnTool()->Top(), button.BtnTool()->Width(),
                    button.BtnTool()->Height()),
              QRect(8, 3, 24, 24));
    EXPECT_EQ(button.BtnText()->Width(), 60);

    conSep separator;
    EXPECT_FALSE(separator.BtnSep()->Visible());
    separator.Height(40);
    EXPECT_EQ(separator.BtnSep()->Height(), 40);

    conSlider slider;
    EXPECT_EQ(QSize(slider.Width(), slider.Height()), QSize(150, 45));
    // The slider is visible from the start, whereas the bevel button and the separator line stay
    // hidden until Tools_Show.
    EXPECT_TRUE(slider.SliderTool()->Visible());
    EXPECT_EQ(slider.SliderTool()->MinimumValue(), 0);
    EXPECT_EQ(slider.SliderTool()->MaximumValue(), 100);
    EXPECT_EQ(slider.SliderTool()->LineStep(), 1);
    EXPECT_EQ(slider.SliderTool()->PageStep(), 20);
    EXPECT_TRUE(slider.SliderTool()->AllowLiveScrolling());
}

TEST_F(ToolPaneTest, CaptionsFitTheWidthOfTheirItems)
{
    window->buildMainToolbar();
    window->pane->AddCenterSlider("Brightness of the display", 0);
    window->pane->Tools_Show();
    window->pane->ChangeText(2, 0, "Messages"); // "Log"
    window->pane->ChangeText(1, 1, "Go");       // "Control": short again
    std::vector<std::shared_ptr<DesktopLabel>> labels;
    // Separators have no caption and are passed over.
    for (auto const& item : window->items()) {
        if (auto b = std::dynamic_pointer_cast<conBtn>(item))
            labels.push_back(b->BtnText());
        else if (auto s = std::dynamic_pointer_cast<conSlider>(item))
            labels.push_back(s->SliderText());
    }
    ASSERT_FALSE(labels.empty());
    for (auto const& label : labels) {
        QWidget const* widget = label->widget();
        // Measured with the label's own font, so a caption passes if its font was made small
        // enough for the width; the next check keeps the size from going above 10.
        EXPECT_LE(widget->fontMetrics().horizontalAdvance(label->Text()), widget->width()) << label->Text().toStdString();
        EXPECT_LE(widget->font().pixelSize(), 10) << label->Text().toStdString();
    }
    // Captions that fit keep the design size.
    EXPECT_EQ(window->button("Log")->BtnText()->Text(), "Messages");
    // "Go" must be back at 10 pixels: a smaller size chosen for an earlier, longer caption may not
    // stick.
    EXPECT_EQ(window->button("Control")->BtnText()->widget()->font().pixelSize(), 10);
    EXPECT_EQ(window->button("Scan")->BtnText()->widget()->font().pixelSize(), 10);
    window->Show();
    qvtest::screenshot(window->widget(), "ToolPane_Captions");
}

} // namespace

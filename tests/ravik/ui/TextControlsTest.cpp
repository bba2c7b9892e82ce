// The combo box's text event, the text area's context menu and appending,
// the text field's alignment and loss of focus,
// and controls on the pages of a tab panel.

#include "ravik/core/Exceptions.h"
#include "ravik/ui/DesktopComboBox.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopTabPanel.h"
#include "ravik/ui/DesktopTextArea.h"
#include "ravik/ui/DesktopTextField.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/Dialogs.h"

#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/RealInput.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QPlainTextEdit>

using namespace ravik;

class TextControlsTest : public qvtest::QtTest {};

TEST_F(TextControlsTest, ComboBoxTextChangedFiresForTypingChoosingAndCodeButNotForRowChanges)
{
    auto window = DesktopWindow::Implicit<DesktopWindow>();
    auto box = window->NewControl<DesktopComboBox>("Box", 0, 0, 120, 20);
    QStringList seen;
    // Records the text as the handler sees it, so the list shows both how often the event fires
    // and that the new text is already in place by then.
    box->TextChanged.AddHandler([&](DesktopComboBox& b) { seen << b.Text(); });

    box->Text("typed");
    // A QComboBox by itself makes the first row put into an empty list the current one, which
    // would overwrite the typed text.
    box->AddRow("anna");
    box->AddRow("ben");
    EXPECT_EQ(box->Text(), "typed");
    box->RemoveAllRows();
    EXPECT_EQ(box->Text(), "typed");
    EXPECT_EQ(box->RowCount(), 0);
    EXPECT_EQ(seen, QStringList({"typed"}));

    box->AddRow("anna");
    box->SelectedRowIndex(0);
    EXPECT_EQ(seen.last(), "anna");
    box->Text("anna"); // no change, no event
    // The two events so far are "typed" and "anna"; adding the rows, removing them and setting an
    // equal text contributed none.
    EXPECT_EQ(seen.size(), 2);

    // Typing letter by letter: one event per letter, and no completion from
    // the rows (typing "a" stays "a").
    box->Text({});
    // Emptied only after the text was reset, so that an event from the reset cannot count as
    // typing.
    seen.clear();
    QLineEdit* edit = static_cast<QComboBox*>(box->widget())->lineEdit();
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "an");
    EXPECT_EQ(seen, QStringList({"a", "an"}));
}

TEST_F(TextControlsTest, TextAreaContextMenuIsTheHandlersAndAddTextAppendsBehindASelection)
{
    auto window = DesktopWindow::Implicit<DesktopWindow>();
    auto area = window->NewControl<DesktopTextArea>("Area", 0, 0, 200, 100);
    area->Text("first line\n");
    // Selects "first", so the test can tell appending at the end from replacing the selection or
    // writing at the cursor.
    area->SelectionStart(0);
    area->SelectionLength(5);

    QStringList chosen;
    area->ConstructContextualMenu.AddHandler([](DesktopTextArea&, DesktopMenuItem& base, int, int) {
        auto sub = std::make_shared<DesktopMenuItem>("led");
        sub->AddMenu(std::make_shared<DesktopMenuItem>("toggle()"));
        base.AddMenu(sub);
        return true;
    });
    area->ContextualMenuItemSelected.AddHandler([&](DesktopTextArea& a, DesktopMenuItem& item) {
        chosen << item.Text();
        a.AddText("call " + item.Text() + "\n");
        return true;
    });
    // The answer must be queued before the click: sendEvent returns only after the event was
    // handled, so the menu is asked and answered within that call.
    Dialogs::QueueChoice("toggle()");
    // A right click in the area reaches the handlers.
    QWidget* viewport = static_cast<QPlainTextEdit*>(area->widget())->viewport();
    // Goes to the viewport, since that is the widget under the mouse in a scroll area.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(viewport, &click);

    EXPECT_EQ(chosen, QStringList({"toggle()"}));
    // The request lists only the top level, although the entry chosen sits in the submenu of
    // "led".
    EXPECT_EQ(Dialogs::Requests().back().choices, QStringList({"led"}));
    EXPECT_EQ(area->Text(), "first line\ncall toggle()\n");
    EXPECT_EQ(area->SelectedText(), "first");

    // Without entries nothing pops up.
    area->ConstructContextualMenu.AddHandler([](DesktopTextArea&, DesktopMenuItem&, int, int) { return true; });
    std::size_t const asked = Dialogs::Requests().size();
    // The handler added last has to take the place of the first one; if that still ran, its "led"
    // entry would bring up a menu.
    EXPECT_FALSE(area->ShowContextualMenu(0, 0));
    EXPECT_EQ(Dialogs::Requests().size(), asked);

    area->AllowTabs(false);
    EXPECT_FALSE(area->AllowTabs());
    // The two settings are opposites: when tabs aren't allowed as text, the Tab key moves the
    // focus on.
    EXPECT_TRUE(static_cast<QPlainTextEdit*>(area->widget())->tabChangesFocus());
}

TEST_F(TextControlsTest, ATextFieldSaysWhenTheFocusLeavesIt)
{
    auto window = DesktopWindow::Implicit<DesktopWindow>();
    auto first = window->NewControl<DesktopTextField>("First", 10, 10, 100, 22);
    auto second = window->NewControl<DesktopTextField>("Second", 10, 40, 100, 22);
    first->TextAlignment(DesktopTextField::TextAlignments::Right);
    // The mask drops the vertical part of the alignment, which isn't under test.
    EXPECT_EQ(static_cast<QLineEdit*>(first->widget())->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QStringList lost;
    first->FocusLost.AddHandler([&](DesktopTextField& field) { lost << field.Text(); });
    // Keyboard focus needs an active window, so the test stops here if it cannot be had; the
    // clicks and keys below would lead nowhere.
    ASSERT_TRUE(qvtest::activate(window->widget()));
    qvtest::click(first->widget(), QPoint(5, 5));
    qvtest::pressKeys(QKeySequence(Qt::Key_7));
    EXPECT_TRUE(lost.isEmpty());
    // Tab moves on to the second field. The handler still reads "7" from the first, so losing the
    // focus doesn't touch its text.
    qvtest::pressKeys(QKeySequence(Qt::Key_Tab));
    EXPECT_EQ(lost, QStringList{"7"});
    EXPECT_TRUE(second->HasFocus());
}

TEST_F(TextControlsTest, TabPanelPageControlsSitRelativeToThePanelAndShowWithTheirTab)
{
    auto window = DesktopWindow::Implicit<DesktopWindow>();
    window->Width(400);
    window->Height(300);
    auto panel = window->NewControl<DesktopTabPanel>("Panel", 20, 30, 300, 200);
    panel->AddTab("one");
    panel->AddTab("two");
    auto first = std::make_shared<DesktopTextField>();
    // Bounds are set before the field has a parent and must hold once it is added to the page.
    first->SetBounds(10, 60, 100, 22);
    panel->Panel(0).AddControl(first);
    auto second = std::make_shared<DesktopTextField>();
    second->SetBounds(15, 70, 100, 22);
    panel->Panel(1).AddControl(second);
    window->Show();
    qvtest::flushEvents();

    // Mapped through whatever widgets lie between field and panel: the bounds count from the
    // panel's own corner, not from the page below the tabs.
    QPoint const firstAt = first->widget()->mapTo(panel->widget(), QPoint(0, 0));
    EXPECT_EQ(firstAt, QPoint(10, 60));
    EXPECT_TRUE(first->widget()->isVisible());
    EXPECT_FALSE(second->widget()->isVisible());
    panel->SelectedPanelIndex(1);
    // Showing and hiding are checked only after pending events have run.
    qvtest::flushEvents();
    EXPECT_EQ(second->widget()->mapTo(panel->widget(), QPoint(0, 0)), QPoint(15, 70));
    EXPECT_TRUE(second->widget()->isVisible());
    EXPECT_FALSE(first->widget()->isVisible());

    // A larger panel moves nothing that is anchored to its top left.
    panel->SetBounds(20, 30, 360, 260);
    qvtest::flushEvents();
    EXPECT_EQ(second->widget()->mapTo(panel->widget(), QPoint(0, 0)), QPoint(15, 70));

    // The window reaches the controls on the pages.
    int controls = 0;
    window->ForEachControl([&](DesktopUIControl&) { ++controls; });
    // The panel itself and one field on each page, including the page that is hidden at this
    // moment.
    EXPECT_EQ(controls, 3);
    // Two tabs give the indexes 0 and 1, so 2 is the first one out of range.
    EXPECT_THROW(panel->Panel(2), OutOfBoundsException);
}

// The controls the monitoring windows brought along: the text area's
// appending, line cap and deferred selection, the tab panel's pages, and a
// list row expanded while another is being filled.

#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopTabPanel.h"
#include "ravik/ui/DesktopTextArea.h"
#include "ravik/ui/DesktopWindow.h"

#include "tests/support/qt/QtTest.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

using namespace ravik;

class MonitorControlsTest : public qvtest::QtTest {
protected:
    // Initialized after the QtTest base is constructed, and once for each test, as GoogleTest
    // makes a new fixture object every time.
    std::shared_ptr<DesktopWindow> window = DesktopWindow::Implicit<DesktopWindow>();
};

TEST_F(MonitorControlsTest, AddedTextIsPlainWhateverPrecedesItAndTheLineCapDropsTheOldestLines)
{
    auto area = window->NewControl<DesktopTextArea>("Area", 0, 0, 300, 100);
    area->AddText("bold");
    area->SelectionStart(0);
    area->SelectionLength(4);
    area->SelectionBold(true);
    area->AddText(" plain\n");
    EXPECT_EQ(area->Text(), "bold plain\n");
    // Appending has left the selection on the first four characters, so this reads "bold"; the
    // next one covers the six characters of " plain".
    EXPECT_TRUE(area->SelectionBold());
    area->SelectionStart(4);
    area->SelectionLength(6);
    EXPECT_FALSE(area->SelectionBold());

    area->MaximumLineCount(3);
    for (char const* line : {"one\n", "two\n", "three\n", "four\n"})
        area->AddText(QString::fromLatin1(line));
    // The empty line after the last newline counts towards the cap of 3, so two lines with text
    // remain.
    EXPECT_EQ(area->Text(), "three\nfour\n");
    EXPECT_EQ(area->TextLength(), 11);
}

TEST_F(MonitorControlsTest, TheCharacterCapDropsWholeLinesFromTheStartAndKeepsTheEndOfALongerLine)
{
    struct Case {
        char const* name;
        QStringList added;
        QString kept;
    } const cases[] = {
        {"under the cap", {"ab\n", "cd\n"}, "ab\ncd\n"},
        {"whole lines go", {"first\n", "second\n", "third\n"}, "third\n"},
        {"a line longer than the cap keeps its end", {"x\n", "0123456789abcdef"}, "6789abcdef"},
        {"one text longer than the cap", {"0123456789abcdefghij"}, "abcdefghij"},
        {"the last line alone is over", {"ab\ncdefghijklmno"}, "fghijklmno"},
    };
    // With a cap of 10, "first" and "second" with their newlines make 13 characters, so "first"
    // goes; "third" brings the remaining 7 to 13 again, and "second" goes. A line is cut inside
    // when it alone is over: "cdefghijklmno" has 13 characters and loses its first three.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto area = window->NewControl<DesktopTextArea>("Area", 0, 0, 300, 100);
        area->MaximumCharacterCount(10);
        for (QString const& text : c.added)
            area->AddText(text);
        EXPECT_EQ(area->Text(), c.kept);
        // Without a newline lastIndexOf gives -1 and the formula the whole length; with a newline
        // at the end it gives 0.
        EXPECT_EQ(area->LastLineLength(), int(c.kept.size() - c.kept.lastIndexOf(QLatin1Char('\n')) - 1));
        area->Close();
    }
    // Text set whole is held alike, and so is what is there when the cap
    // comes.
    auto area = window->NewControl<DesktopTextArea>("Area", 0, 0, 300, 100);
    area->AddText("one\ntwo\nthree\n");
    // The text has 14 characters. Dropping "one" leaves 10, still over 8, so "two" goes as well
    // and 6 remain.
    area->MaximumCharacterCount(8);
    EXPECT_EQ(area->Text(), "three\n");
    area->Text("0123456789");
    EXPECT_EQ(area->Text(), "23456789");
}

TEST_F(MonitorControlsTest, ASelectionSetByCodeReachesTheWidgetFromTheEventLoopWithoutScrolling)
{
    auto area = window->NewControl<DesktopTextArea>("Area", 0, 0, 300, 100);
    window->Show();
    for (int line = 0; line < 200; ++line)
        area->AddText(QStringLiteral("line %1\n").arg(line));
    qvtest::flushEvents();
    auto* widget = static_cast<QPlainTextEdit*>(area->widget());
    area->VerticalScrollPosition(150);
    EXPECT_EQ(area->VerticalScrollPosition(), 150);
    // Each of the 200 lines ends in a newline, so the end of the text is on the empty line after
    // them, number 200 counted from 0.
    EXPECT_EQ(area->LineNumber(area->TextLength()), 200);

    int const before = widget->textCursor().selectionStart();
    area->SelectionStart(7);
    area->SelectionLength(5);
    EXPECT_EQ(area->SelectedText(), "line ");
    EXPECT_EQ(widget->textCursor().selectionStart(), before); // not yet
    qvtest::flushEvents();
    EXPECT_EQ(widget->textCursor().selectionStart(), 7);
    EXPECT_EQ(widget->textCursor().selectedText(), "line ");
    // The selected line lies far above the view, which has to stay where it was.
    EXPECT_EQ(area->VerticalScrollPosition(), 150);
}

TEST_F(MonitorControlsTest, ControlsOnATabPageSitAtPanelCoordinatesAndFollowTheirAnchors)
{
    auto tabs = window->NewControl<DesktopTabPanel>("Tabs", 0, 2, 300, 200);
    tabs->LockLeft(true);
    tabs->LockTop(true);
    tabs->LockRight(true);
    tabs->LockBottom(true);
    tabs->AddTab("First");
    tabs->AddTab("Second");
    // The position counts from the corner of the tab panel, as the mapping to the panel's widget
    // shows below.
    auto field = tabs->Panel(1).NewControl<DesktopTextArea>("Field", 10, 60, 280, 130);
    field->LockLeft(true);
    field->LockTop(true);
    field->LockRight(true);
    field->LockBottom(true);
    window->Show();
    tabs->SelectedPanelIndex(1);
    qvtest::flushEvents();
    EXPECT_EQ(field->widget()->mapTo(tabs->widget(), QPoint(0, 0)), QPoint(10, 60));
    EXPECT_EQ(window->Control("Tabs"), tabs);
    std::vector<QString> names;
    window->ForEachControl([&](DesktopUIControl& control) { names.push_back(control.Name()); });
    // ForEachControl goes into the tab pages too, and names the panel before what is on it.
    EXPECT_EQ(names, (std::vector<QString>{"Tabs", "Field"}));

    window->Width(window->Width() + 40);
    window->Height(window->Height() + 20);
    qvtest::flushEvents();
    // The window's growth passes through the panel to the field: 280 + 40 wide and 130 + 20 high,
    // with the left and top edges unmoved.
    EXPECT_EQ(QSize(field->Width(), field->Height()), QSize(320, 150));
    EXPECT_EQ(field->widget()->mapTo(tabs->widget(), QPoint(0, 0)), QPoint(10, 60));
    EXPECT_THROW(tabs->Panel(2), OutOfBoundsException);
}

TEST_F(MonitorControlsTest, RowsAddedAfterARowExpandedWithinAnExpansionFollowItsChildren)
{
    auto list = window->NewControl<DesktopListBox>("List", 0, 0, 200, 200);
    // Runs again within itself: expanding "inner" calls it a second time before the first call
    // adds "after inner". That row has to land behind "inner child" and back at the depth of
    // "inner".
    list->RowExpanded.AddHandler([](DesktopListBox& box, int row) {
        QString const name = box.CellTextAt(row, 0);
        if (name == "outer") {
            box.AddExpandableRow("inner");
            // The index has to be read before the expansion, which adds a row of its own.
            box.RowExpandedAt(box.LastAddedRowIndex(), true);
            box.AddRow({"after inner"});
        } else if (name == "inner") {
            box.AddRow({"inner child"});
        }
    });
    list->AddExpandableRow("outer");
    list->RowExpandedAt(0, true);
    list->AddRow({"last"});
    QStringList rows;
    for (int row = 0; row < list->RowCount(); ++row)
        rows.append(QString::number(list->RowDepthAt(row)) + list->CellTextAt(row, 0));
    // The leading digit is the row's depth; "last" was added outside any expansion and is back at
    // 0.
    EXPECT_EQ(rows, (QStringList{"0outer", "1inner", "2inner child", "1after inner", "0last"}));
}

/*
 * Exercises the shared interface helpers on real controls: the message box with its reminders, row
 * search in menus and lists, text marking, clearing of check marks and the display of a
 * dictionary. Each test builds its own controls, calls the helper directly and reads the result
 * back from the control. The message box is answered by a choice queued beforehand; its result
 * arrives in Globals_lib::dState and its reminder in the memory preferences.
 */
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/core/UIHelpers.h"
#include "ravik/ui/DesktopComboBox.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopWindow.h"
#include "ravik/ui/DesktopMenuItem.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopTextArea.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/core/Dictionary.h"

#include <QLocale>

#include "tests/designer/dialogs/DialogTestSupport.h"
#include "tests/support/qt/QtTest.h"

using namespace ravik;

class UIHelpersTest : public qvtest::QtTest {
protected:
    // A new store for each test, so a reminder set by one test cannot silence a message box in
    // another.
    InstalledPrefs prefs;
};

TEST_F(UIHelpersTest, MsgBoxAnswersAndRemembersDontShowAgain)
{
    // The choice has to be queued before MsgBox runs, since the box is answered while the call is
    // in progress.
    Dialogs::QueueChoice("Don't show me again");
    Globals::MsgBox(1, "Alert: User change", "The device changes its user.", "Alert");
    // The "don't show" choice counts as agreement: the state is OK, and the reminder is stored
    // under the number passed as first argument.
    EXPECT_EQ(Globals_lib::dState, "OK");
    EXPECT_EQ(prefs.store->values["reminder1"], "True");
    DialogRequest const& shown = Dialogs::Requests().back();
    EXPECT_EQ(shown.text, "Alert: User change");
    EXPECT_EQ(shown.choices, QStringList({"OK", "Don't show me again", "Cancel"}));

    Dialogs::QueueChoice("Cancel");
    Globals::MsgBox(2, "You are about to enter the Quorvel Shell", "", "Alert");
    EXPECT_EQ(Globals_lib::dState, "");
    // Asked with contains, because operator[] on the map would insert the missing key. A cancelled
    // box leaves no reminder.
    EXPECT_FALSE(prefs.store->values.contains("reminder2"));
    Dialogs::QueueChoice("OK");
    Globals::MsgBox(2, "You are about to enter the Quorvel Shell", "", "Alert");
    EXPECT_EQ(Globals_lib::dState, "OK");
}

TEST_F(UIHelpersTest, FindAndSelectRowsIgnoringLetterCase)
{
    DesktopPopupMenu popup;
    for (char const* row : {"Display", "Mobile", "Dashboard"})
        popup.AddRow(row);
    EXPECT_EQ(Pop_Find(popup, "mobile"), 1);
    EXPECT_EQ(Pop_Find(popup, "Pixel"), -1);
    Pop_Select(&popup, "DASHBOARD");
    EXPECT_EQ(popup.SelectedRowIndex(), 2);
    // An unknown text clears the selection instead of keeping row 2.
    Pop_Select(&popup, "Pixel");
    EXPECT_EQ(popup.SelectedRowIndex(), -1);
    // A null menu is accepted and ignored.
    Pop_Select(nullptr, "Display");

    DesktopComboBox combo;
    combo.AddRow("12");
    combo.AddRow("16");
    EXPECT_EQ(Combo_Find(combo, "16"), 1);
    EXPECT_EQ(Combo_Find(combo, "20"), -1);
}

TEST_F(UIHelpersTest, TextAreaSearchMarksEveryOccurrenceOverlappingOnesToo)
{
    DesktopTextArea area;
    area.Text("aaaaa Abc abc");
    // Style is read through the selection, so each call moves the selection to the span it asks
    // about.
    auto marked = [&](int start, int length) {
        area.SelectionStart(start);
        area.SelectionLength(length);
        return area.SelectionBold() && area.SelectionUnderline() && area.SelectionTextColor() == Color::RGB(0, 0, 255);
    };
    // The hits at 0, 1 and 2 are three characters long and together cover 0 to 4. A search that
    // jumped past each hit would mark only 0 to 2.
    TextAreaSearch(area, "aaa");
    EXPECT_TRUE(marked(0, 5)); // at 0, 1 and 2
    EXPECT_FALSE(marked(5, 1));

    TextAreaSearch(area, "ab"); // too short: the marks stay
    EXPECT_TRUE(marked(0, 5));

    // A search that is long enough first removes the earlier marks. Abc at 6 and abc at 10 both
    // match ABC.
    TextAreaSearch(area, "ABC");
    EXPECT_FALSE(marked(0, 1));
    EXPECT_TRUE(marked(6, 3));
    EXPECT_TRUE(marked(10, 3));
    EXPECT_EQ(area.SelectionStart(), 10); // left on the last occurrence
}

// Every item directly in the menu loses its mark, also the one without a text. The descent into a
// submenu depends on the text of the item that owns it, so Left is cleared and Right keeps its
// mark.
TEST_F(UIHelpersTest, UnCheckAllClearsSubmenusOfItemsWithAText)
{
    auto menu = std::make_shared<DesktopMenuItem>("View");
    auto log = std::make_shared<DesktopMenuItem>("Log");
    auto named = std::make_shared<DesktopMenuItem>("Panels");
    auto unnamed = std::make_shared<DesktopMenuItem>("");
    for (auto const& item : {log, named, unnamed}) {
        item->HasCheckMark(true);
        menu->AddMenu(item);
    }
    auto inNamed = std::make_shared<DesktopMenuItem>("Left");
    auto inUnnamed = std::make_shared<DesktopMenuItem>("Right");
    inNamed->HasCheckMark(true);
    inUnnamed->HasCheckMark(true);
    named->AddMenu(inNamed);
    unnamed->AddMenu(inUnnamed);

    Globals::MenuItem_UnCheckAll(*menu);
    EXPECT_FALSE(log->HasCheckMark());
    EXPECT_FALSE(unnamed->HasCheckMark());
    EXPECT_FALSE(inNamed->HasCheckMark());
    EXPECT_TRUE(inUnnamed->HasCheckMark());
}

TEST_F(UIHelpersTest, ListBoxRowFinders)
{
    auto window = DesktopWindow::Implicit<DesktopWindow>();
    auto list = window->NewControl<DesktopListBox>("List", 0, 0, 200, 200);
    list->ColumnCount(2);
    list->AddExpandableRow("root");
    // Rows added inside the handler become children of the row being expanded. Opening root adds
    // child and leaf; opening child then puts grandchild between them, which moves leaf from row 2
    // to row 3.
    list->RowExpanded.AddHandler([](DesktopListBox& box, int row) {
        if (box.CellTextAt(row, 0) == "root") {
            box.AddExpandableRow("child");
            box.AddRow({"leaf", "Two"});
        } else {
            box.AddRow({"grandchild"});
        }
    });
    list->RowExpandedAt(0, true);
    list->RowExpandedAt(1, true); // depths 0, 1, 2, 1

    // The second argument acts as the column, with -1 for any column. "Two" stands in column 1 of
    // row 3, so it is found with -1 but not with 0.
    EXPECT_EQ(FindRow(*list, -1, "two"), 3);
    EXPECT_EQ(FindRow(*list, 0, "two"), -1);
    EXPECT_EQ(FindRow(*list, 0, "GRANDCHILD"), 2);

    // Top-level rows and negative row numbers have no parent.
    EXPECT_EQ(ParentRow(*list, 0), -1);
    EXPECT_EQ(ParentRow(*list, -3), -1);
    EXPECT_EQ(ParentRow(*list, 2), 1);
    // The nearest row above of smaller depth is the parent: from row 3 at depth 1, rows 2 and 1
    // are passed over and row 0 is taken.
    EXPECT_EQ(ParentRow(*list, 3), 0);
    EXPECT_EQ(ListBox_ParentRow(*list, 1), 0);

    list->RemoveAllRows();
    EXPECT_EQ(FindRow(*list, -1, "root"), -1);
}

TEST_F(UIHelpersTest, BoxShowGivesEachValueTypeItsRow)
{
    DesktopListBox list;
    list.ColumnCount(2);
    list.AddRow({"stale"});
    // A null dictionary still empties the list, so the stale row goes.
    Globals::Box_Show(&list, nullptr);
    EXPECT_EQ(list.RowCount(), 0);

    auto nested = std::make_shared<Dictionary>();
    nested->Value("inner", 1);
    auto dict = std::make_shared<Dictionary>();
    dict->Value("on", true);
    dict->Value("off", false);
    dict->Value("count", 42);
    dict->Value("pi", 3.14159);
    dict->Value("half", 0.5);
    dict->Value("name", "esp1");
    dict->Value("tree", nested);
    // A device's text that reads like script stays the text it is.
    dict->Value("script", ":drv.sys.reset()");
    // This handler only counts and adds no rows, which keeps the row count at the eight entries of
    // the dictionary.
    int expanded = 0;
    list.RowExpanded.AddHandler([&](DesktopListBox&, int) { ++expanded; });
    Globals::Box_Show(&list, dict);

    ASSERT_EQ(list.RowCount(), 8); // the expanded map adds no children
    QStringList names;
    for (int row = 0; row < list.RowCount(); ++row)
        names.append(list.CellTextAt(row, 0));
    // Rows follow the order in which the entries were put into the dictionary.
    EXPECT_EQ(names, (QStringList{"on", "off", "count", "pi", "half", "name", "tree", "script"}));
    EXPECT_EQ(list.CellTextAt(7, 1), ":drv.sys.reset()");
    EXPECT_TRUE(list.CellIsCheckBox(0, 1));
    EXPECT_TRUE(list.CellCheckBoxValueAt(0, 1));
    EXPECT_FALSE(list.CellCheckBoxValueAt(1, 1));
    EXPECT_EQ(list.CellTextAt(2, 1), "42");
    // Fractions are rounded to four places and lose trailing zeros: 3.14159 gives 3.1416 and 0.5
    // stays 0.5. The expected text is built with QLocale because the decimal sign depends on the
    // user's settings.
    EXPECT_EQ(list.CellTextAt(3, 1), QLocale().toString(3.1416, 'f', 4));
    EXPECT_EQ(list.CellTextAt(4, 1), QLocale().toString(0.5, 'f', 1));
    EXPECT_EQ(list.CellTextAt(5, 1), "esp1");
    EXPECT_TRUE(list.RowExpandableAt(6));
    EXPECT_TRUE(list.RowExpandedAt(6));
    // Showing the nested map raises RowExpanded once, which is where a caller would add the inner
    // rows.
    EXPECT_EQ(expanded, 1);
    // The row tag carries the value itself, so the number can be read without parsing the cell
    // text.
    EXPECT_EQ(list.RowTagAt(2).Int64Value(), 42);
    Globals::Box_Show(nullptr, dict); // no list: nothing to do
}
